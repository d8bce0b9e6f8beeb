/*
 * Turns the text of a level into a Level holding its terrain rows, placed entities and scene JSON,
 * and throws a LevelError with a position at the first fault. A first pass sorts the lines into
 * header values, map rows, raw JSON blocks, entity changes and connections, while legend lines
 * take effect at once. After that the header is checked, the map is resolved against the finished
 * legend, entities are placed and named, and the scene is assembled. The order matters: positions
 * need the origin from the header, names need the final entity order, and connections and node
 * paths need the names.
 */
#include "level_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrin::levels {

std::string Where::str() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// The position is put in front of the message and also kept on its own, so a caller can print
// what() as it stands or use the place.
LevelError::LevelError(const Where& where, const std::string& what)
    : std::runtime_error(where.str() + ": " + what), where_(where) {}

// Gives the stored value itself, or null when the glyph has no such property.
const Json* Glyph::prop(const std::string& key) const {
    for (const auto& [k, v] : props)
        if (k == key) return &v;
    return nullptr;
}

// A key that is already there is overwritten in its place, so keys stay unique and a later word on
// a statement wins over an earlier or inherited one.
void Glyph::set_prop(const std::string& key, Json value) {
    for (auto& [k, v] : props)
        if (k == key) {
            v = std::move(value);
            return;
        }
    props.emplace_back(key, std::move(value));
}

namespace {

using Words = std::vector<std::pair<std::string, int>>;

// Splits a statement into words with their columns; double quotes keep spaces together.
Words split(const std::string& line, const Where& at) {
    Words out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // "# " starts a comment, except as the glyph of a statement (ground is '#').
        bool glyph_word = out.size() == 1 && (out[0].first == "tile" || out[0].first == "entity" || out[0].first == "place");
        // The mark counts as a comment only at the start of a word and with a blank or the line's
        // end after it. A colour such as #rrggbb therefore survives as a value.
        if (line[i] == '#' && !glyph_word && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t'))
            break;
        size_t start = i;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"') quoted = !quoted;
            // The quotes stay in the word, which lets parse_value tell quoted text from a number
            // or a truth value.
            word += line[i++];
        }
        if (quoted) throw LevelError({at.file, at.line, int(start) + 1}, "unterminated quoted text");
        out.emplace_back(word, int(start) + 1);
    }
    return out;
}

// Reads a whole word as a plain decimal number. The character set shuts out forms strtod would
// take, such as "inf", "0x10" and "1e5", which then remain text. out may be written even when the
// result is false.
bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out) &&
           s.find_first_not_of("+-.0123456789") == std::string::npos;
}

// Whole values become JSON integers, so "3" and "3.0" both pass the whole-number checks of the
// header, while "2.5" stays a fraction. The limit keeps the cast within the range of long long.
Json num(double v) {
    if (v == std::floor(v) && std::abs(v) < 1e15) return Json(static_cast<long long>(v));
    return Json(v);
}

// Reads "x,y" into two numbers.
bool pair_of(const std::string& s, double& a, double& b) {
    // Exactly one comma is required, so "1,2,3" is refused here and left to the list case of
    // parse_value. a may be changed although the pair as a whole fails.
    size_t comma = s.find(',');
    return comma != std::string::npos && s.find(',', comma + 1) == std::string::npos &&
           number(s.substr(0, comma), a) && number(s.substr(comma + 1), b);
}

Where col(const Where& at, int column) { return {at.file, at.line, column}; }

// The message for an unknown flag in apply_key spells this list out again, so a new flag has to be
// added in both places.
const std::set<std::string> kFlags = {"solid", "start", "goal", "castle", "checkpoint", "unique", "overlap", "platform"};
const std::set<std::string> kAnchors = {"center", "bottom", "top", "topleft", "topright", "bottomleft", "bottomright"};

// Applies one KEY=VALUE or FLAG word of an entity statement (or of an at/place statement).
void apply_key(Glyph& g, const std::string& word, const Where& at, const Legend& legend) {
    // Changes one glyph by one word. Flags can be added but not taken away, and words work from
    // left to right, so a repeated key keeps its last value. The legend is needed for on= alone.
    size_t eq = word.find('=');
    if (eq == std::string::npos) {
        if (!kFlags.count(word)) throw LevelError(at, "unknown flag '" + word + "' (expected KEY=VALUE or one of solid, start, goal, castle, checkpoint, unique, overlap, platform)");
        g.flags.insert(word);
        return;
    }
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key.empty()) throw LevelError(at, "missing key before '='");
    if (value.empty()) throw LevelError(at, "missing value after '" + key + "='");
    if (key == "scene") {
        // A node is either an instance of a scene or a plain type, so setting one clears the
        // other. That lets an entity made with like= switch from the kind it inherited.
        g.scene = value;
        g.type.clear();
    } else if (key == "type") {
        g.type = value;
        g.scene.clear();
    } else if (key == "anchor") {
        if (!kAnchors.count(value)) throw LevelError(at, "unknown anchor '" + value + "'");
        g.anchor = value;
    } else if (key == "offset") {
        if (!pair_of(value, g.off_x, g.off_y)) throw LevelError(at, "offset must be DX,DY, not '" + value + "'");
    } else if (key == "on") {
        if (value == "none") {
            // Zero means air under the entity; none is there to undo a tile inherited through
            // like=.
            g.on = 0;
        } else {
            // The tile must already be in the legend, so an entity line with on= has to stand
            // below the tile it names.
            auto it = legend.glyphs.find(value[0]);
            if (value.size() != 1 || it == legend.glyphs.end() || !it->second.tile)
                throw LevelError(at, "on= needs a tile glyph, not '" + value + "'");
            g.on = value[0];
        }
    } else if (key == "parent") {
        g.parent = value;
    } else if (key == "name") {
        g.node_name = value;
    } else if (key == "challenge") {
        if (value != "only" && value != "remove") throw LevelError(at, "challenge= is 'only' or 'remove', not '" + value + "'");
        g.challenge = value;
    } else if (key == "like") {
        // Legend::add consumes like= directly after the name, where it can still replace the whole
        // glyph. Coming later it would wipe out the words before it.
        throw LevelError(at, "like= must come right after the entity's name");
    } else {
        // A key not handled above becomes a property of the node, typed by the look of its value.
        g.set_prop(key, parse_value(value));
    }
}

}  // namespace

// Offset of the anchor within a 16-pixel cell. "center" gives 8,8 and "topright" 16,0; "bottom",
// like a name not listed here, gives the middle of the lower edge, 8,16.
void anchor_point(const std::string& anchor, double& x, double& y) {
    x = anchor == "topleft" || anchor == "bottomleft" ? 0 : anchor == "topright" || anchor == "bottomright" ? 16 : 8;
    y = anchor == "top" || anchor == "topleft" || anchor == "topright" ? 0 : anchor == "center" ? 8 : 16;
}

// Guesses the type from the shape of the text, trying the cases in order until one fits. "3" is a
// number, "1,2" is [1,2], "1,2,3" is [1,2,3], "1,2;3,4" is [[1,2],[3,4]] and "res:a/b" is an
// object with the path under $res. What fits none of them stays text, so this function does not
// fail.
Json parse_value(const std::string& text) {
    // Quotes come first, so that "12" in quotes stays text instead of becoming a number.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return Json(text.substr(1, text.size() - 2));
    if (text == "true") return Json(true);
    if (text == "false") return Json(false);
    double v = 0, a = 0, b = 0;
    if (number(text, v)) return num(v);
    if (text.rfind("res:", 0) == 0) return Json{{"$res", text.substr(4)}};
    if (pair_of(text, a, b)) return Json::array({num(a), num(b)});
    // Three or more numbers: a list (a warp zone's worlds, left to right).
    if (std::count(text.begin(), text.end(), ',') >= 2 && text.find(';') == std::string::npos) {
        Json list = Json::array();
        for (size_t start = 0;;) {
            size_t comma = text.find(',', start);
            // One piece that is no number makes the whole value text. That includes the empty
            // piece after a trailing comma.
            if (!number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v)) return Json(text);
            list.push_back(num(v));
            if (comma == std::string::npos) return list;
            start = comma + 1;
        }
    }
    if (text.find(';') != std::string::npos) {
        Json points = Json::array();
        size_t start = 0;
        // start may equal the length after a trailing semicolon; the empty part then fails pair_of
        // and the value is kept as text.
        while (start <= text.size()) {
            size_t semi = text.find(';', start);
            std::string part = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            if (!pair_of(part, a, b)) return Json(text);  // not a point list: plain text
            points.push_back(Json::array({num(a), num(b)}));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        return points;
    }
    return Json(text);
}

// Defines one glyph from a statement already split into words. The caller has checked that the
// first word is tile or entity. Nothing is stored until the end, so a statement that throws leaves
// the legend as it was.
void Legend::add(const Words& w, const Where& at) {
    const std::string& kind = w[0].first;
    if (w.size() < 3) throw LevelError(col(at, w[0].second), kind + " needs a glyph and " + (kind == "tile" ? "an atlas cell" : "a name"));
    const std::string& g = w[1].first;
    // The range from '!' to '~' leaves out the space, which stands for air in the map, and control
    // characters such as a tab.
    if (g.size() != 1 || g[0] <= ' ' || g[0] > '~') throw LevelError(col(at, w[1].second), "a glyph is one printable character, not '" + g + "'");
    char ch = g[0];
    if (ch == '.') throw LevelError(col(at, w[1].second), "'.' is air and cannot be a glyph");
    Glyph glyph;
    glyph.ch = ch;
    glyph.defined = col(at, w[1].second);
    if (kind == "tile") {
        double ax = 0, ay = 0;
        if (!pair_of(w[2].first, ax, ay) || ax < 0 || ay < 0 || ax > 255 || ay > 255 || ax != std::floor(ax) || ay != std::floor(ay))
            throw LevelError(col(at, w[2].second), "atlas cell must be X,Y (whole numbers 0-255), not '" + w[2].first + "'");
        glyph.tile = true;
        glyph.atlas_x = int(ax);
        glyph.atlas_y = int(ay);
        // Without a fourth word the tile is solid, which passes the test below, so w[3] is read
        // for the message only when it exists.
        glyph.collision = w.size() > 3 ? w[3].first : "solid";
        if (glyph.collision != "solid" && glyph.collision != "oneway" && glyph.collision != "none")
            throw LevelError(col(at, w[3].second), "tile collision is solid, oneway or none, not '" + glyph.collision + "'");
        if (w.size() > 4) throw LevelError(col(at, w[4].second), "unexpected '" + w[4].first + "' after the tile's collision");
    } else {
        glyph.name = w[2].first;
        size_t i = 3;
        if (i < w.size() && w[i].first.rfind("like=", 0) == 0) {
            std::string base = w[i].first.substr(5);
            // An empty name is looked up as the zero character, which avoids reading base[0]; the
            // size test then turns it into an error.
            auto it = glyphs.find(base.empty() ? '\0' : base[0]);
            if (base.size() != 1 || it == glyphs.end() || it->second.tile)
                throw LevelError(col(at, w[i].second), "like= needs an entity glyph defined before, not '" + base + "'");
            // Copies everything the other entity has so far: scene or type, anchor, offset,
            // properties and flags. The words after like= then change the copy, and later changes
            // to the original do not reach it.
            glyph = it->second;
            glyph.ch = ch;
            glyph.name = w[2].first;
            // A fixed node name and the unique flag are not inherited, because two kinds of entity
            // sharing either would collide when compile_level hands out names.
            glyph.node_name.clear();
            glyph.flags.erase("unique");
            glyph.defined = col(at, w[1].second);
            ++i;
        }
        for (; i < w.size(); ++i) apply_key(glyph, w[i].first, col(at, w[i].second), *this);
        if (glyph.scene.empty() && glyph.type.empty())
            throw LevelError(col(at, w[2].second), "entity '" + glyph.name + "' needs scene= or type=");
    }
    // Records the order of first definition, which is the order the tiles are written to the
    // scene. Defining a tile glyph again does not list it twice.
    if (glyph.tile && std::find(tile_order.begin(), tile_order.end(), ch) == tile_order.end()) tile_order.push_back(ch);
    // A second definition replaces the first, which is how a level overrides a glyph of the shared
    // legend.
    glyphs[ch] = std::move(glyph);
}

// Reads a legend file of tile and entity lines, with blank and comment lines between them. Order
// counts, since like= and on= look back at glyphs already added.
Legend Legend::parse(const std::string& file, const std::string& text) {
    Legend legend;
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        Where at{file, number, 1};
        Words w = split(line, at);
        if (w.empty()) continue;
        if (w[0].first != "tile" && w[0].first != "entity")
            throw LevelError(col(at, w[0].second), "expected 'tile' or 'entity', not '" + w[0].first + "'");
        legend.add(w, at);
    }
    return legend;
}

// Takes level cells, not text positions: with the origin at 0,-13, cell 2,-12 is column 2 of the
// second row. Outside the map, and past the end of a short row, the answer is a blank, so callers
// need no bounds checks.
char Level::tile_char(int x, int y) const {
    int r = y - origin_y, c = x - origin_x;
    if (r < 0 || r >= int(rows.size()) || c < 0 || c >= int(rows[size_t(r)].size())) return ' ';
    return rows[size_t(r)][size_t(c)];
}

// Blanks are no glyphs of the legend and so report "none", as do cells outside the map.
std::string Level::tile_collision(int x, int y) const {
    auto it = legend.glyphs.find(tile_char(x, y));
    return it != legend.glyphs.end() && it->second.tile ? it->second.collision : "none";
}

// Rows may differ in length; the longest one counts, and a map without rows has width 0.
int Level::width() const {
    size_t w = 0;
    for (const auto& r : rows) w = std::max(w, r.size());
    return int(w);
}

namespace {

// Two positions are kept so that an unknown key is reported at the key and a bad value at the
// value.
struct Header {
    Json value;
    Where at;   // the value
    Where key;  // the key
};

// A JSON block kept as text; at is the line that opens it, one above the first line of the body.
struct Raw {
    std::string name;
    Where at;
    std::string body;
};

Json parse_raw(const Raw& raw) {
    try {
        return Json::parse(raw.body);
    } catch (const Json::parse_error& e) {
        // Point at the line of the block that holds the byte the parser stopped at.
        size_t byte = std::min(e.byte == 0 ? size_t(0) : e.byte - 1, raw.body.size());
        int line = raw.at.line + 1 + int(std::count(raw.body.begin(), raw.body.begin() + long(byte), '\n'));
        size_t nl = raw.body.rfind('\n', byte == 0 ? 0 : byte - 1);
        int column = int(byte - (nl == std::string::npos ? 0 : nl + 1)) + 1;
        std::string what = e.what();
        // The parser's message begins with a line and column counted within the block. The text
        // from "last read" on is kept and that first part dropped, so it does not contradict the
        // position worked out here.
        size_t cut = what.find("; last read");
        if (cut != std::string::npos) what = what.substr(cut + 2);
        throw LevelError({raw.at.file, line, column}, "bad JSON in '" + raw.name + "': " + what);
    }
}

}  // namespace

namespace {

// A level without a `music` line plays its theme's track (a coin heaven its own), so no level
// is silent by omission. A theme without a track of its own plays the overworld's.
std::string default_music(const Level& lv) {
    // An entry has to equal both a theme name and the name of a track file, since the theme is
    // looked up here and then put into the path.
    static const std::set<std::string> kTracks = {"Airship",  "Autumn",   "Beach", "Castle",     "Desert",
                                                  "Garden",   "GhostHouse", "Jungle", "Mountain", "Overworld",
                                                  "Pipeland", "Sky",      "Snow",  "Space",      "Underground",
                                                  "Underwater", "Volcano"};
    if (lv.root_class == "CoinHeaven") return "Assets/Audio/BGM/CoinHeaven.json";
    return "Assets/Audio/BGM/" + (kTracks.count(lv.theme) ? lv.theme : std::string("Overworld")) + ".json";
}

// The race of a race level: the handler (countdown, laugh timer, win) with the rival on its
// path. The race's index among the eight comes from the file's name, Wispel<w>-<l>.
Json race_node(const std::string& scene, const Header* times, const Header* path) {
    // At least one of the two must be given, which the caller makes sure of; with neither, this
    // line would follow a null pointer.
    const Where& at = times ? times->key : path->key;
    if (!times || !path) throw LevelError(at, "a race needs both race_times and race_path");
    const std::string base = scene.substr(scene.rfind('/') + 1);
    int w = 0, l = 0;
    // tail catches a character after the numbers, so a count of exactly 2 means the name ends
    // there: "Wispel1-1b" gives 3 and is refused.
    char tail = 0;
    if (std::sscanf(base.c_str(), "Wispel%d-%d%c", &w, &l, &tail) != 2 || w < 1 || w > 2 || l < 1 || l > 4)
        throw LevelError(at, "a race level is named Wispel1-1 to Wispel2-4, not '" + base + "'");
    // Runs from 0 to 7: Wispel2-3 gives (2 - 1) * 4 + 2 = 6.
    const int index = (w - 1) * 4 + (l - 1);

    // Seconds by colour from White on, each faster than the one before.
    Json needed = Json::array();
    // One time arrives from parse_value as a number. Several with blanks between them, as in 100
    // 90 80 or 100, 90, 80, arrive as text and are taken apart here, with commas treated like
    // blanks.
    if (times->value.is_number()) {
        needed.push_back(times->value);
    } else if (times->value.is_string()) {
        std::string text = times->value.get<std::string>();
        for (char& ch : text)
            if (ch == ',') ch = ' ';
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find(' ', pos);
            std::string word = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? text.size() : end + 1;
            if (word.empty()) continue;
            Json v = parse_value(word);
            if (!v.is_number()) throw LevelError(times->at, "race_times are seconds, not '" + word + "'");
            needed.push_back(v);
        }
    }
    // A value that is neither number nor text leaves the list empty and is refused here too.
    if (needed.empty() || needed.size() > 5) throw LevelError(times->at, "race_times gives 1 to 5 times, White's first");
    // The times must fall strictly: 100 90 80 passes, while 100 100 is refused at the second.
    for (size_t k = 0; k < needed.size(); ++k) {
        double t = needed[k].get<double>();
        if (!(t > 0 && t < 1000)) throw LevelError(times->at, "race time " + std::to_string(k + 1) + " is not between 0 and 1000 s");
        if (k > 0 && !(t < needed[k - 1].get<double>()))
            throw LevelError(times->at, "race time " + std::to_string(k + 1) + " is not faster than the one before");
    }

    // The rival's path through cell centres.
    if (!path->value.is_array() || path->value.size() < 2 || !path->value[0].is_array())
        throw LevelError(path->at, "race_path is a list of cells X,Y;X,Y;... with at least two");
    Json points = Json::array();
    // parse_value makes a list of lists only from well-formed pairs, so once the first element is
    // a list, each cell is known to hold two numbers.
    for (const auto& cell : path->value) {
        double x = cell[0].get<double>(), y = cell[1].get<double>();
        if (x != std::floor(x) || y != std::floor(y) || std::abs(x) > 100000 || std::abs(y) > 100000)
            throw LevelError(path->at, "race_path cells are whole numbers in range");
        // The centre of a cell is 8 pixels in from its corner: cell 3,-2 becomes the point 56,-24.
        points.push_back({{"$vec2", Json::array({num(x * 16 + 8), num(y * 16 + 8)})}});
    }
    // The race is one instance of a packaged scene. Its inner nodes are changed through override,
    // whose keys are node paths below the instance.
    return {{"name", "WispelRace"},
            {"instance", "Scenes/Prefabs/WispelRace"},
            {"properties", {{"level_id", index}}},
            {"override", {{"RacePath", {{"properties", {{"points", points}}}}},
                          {"RacePath/RaceWispel", {{"properties", {{"time_needed", needed}}}}}}}};
}

}  // namespace

Level compile_level(const std::string& file, const std::string& scene, const std::string& text, const Legend& shared) {
    Level lv;
    lv.file = file;
    lv.scene = scene;
    // A copy, so glyphs a level defines for itself do not reach the other levels compiled with the
    // same shared legend.
    lv.legend = shared;
    std::map<std::string, Header> header;
    // An entity statement tied to a cell. The words are kept unparsed until the legend is complete
    // and carry their columns for messages.
    struct At {
        int x, y;
        Words words;
        Where at;
    };
    std::vector<At> ats;
    std::vector<At> places;  // words[0] is the glyph
    std::vector<Raw> raw_nodes, raw_resources;
    std::vector<std::pair<Words, Where>> connections;
    std::vector<std::string> map_rows;
    // File line of the first map row, counted from 1; errors in the map add the row to it.
    int map_line = 0;
    bool have_map = false;

    // Split into lines, keeping the map and raw blocks as they are.
    std::vector<std::string> lines;
    {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string l = text.substr(pos, end - pos);
            while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
            lines.push_back(l);
            pos = end + 1;
        }
    }
    // Only the front needs trimming, since blanks at the end and carriage returns were cut off
    // when the lines were split.
    auto trimmed = [](const std::string& s) {
        size_t a = s.find_first_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a);
    };
    // Statements can come in nearly any order, because most are only collected here. The
    // exceptions are legend lines, which may look back at earlier ones through like= and on=.
    for (size_t i = 0; i < lines.size(); ++i) {
        Where at{file, int(i) + 1, 1};
        const std::string& line = lines[i];
        std::string t = trimmed(line);
        if (t.empty() || t[0] == '#') continue;
        Words w = split(line, at);
        if (w.empty()) continue;
        const std::string& head = w[0].first;
        // Takes the lines up to end exactly as written, so # and quotes inside a map or JSON block
        // have no special meaning. rows_out receives the single lines when the caller needs them.
        auto block = [&](std::vector<std::string>* rows_out) {
            size_t j = i + 1;
            std::string body;
            for (; j < lines.size(); ++j) {
                if (trimmed(lines[j]) == "end") break;
                if (rows_out) rows_out->push_back(lines[j]);
                body += lines[j] + "\n";
            }
            // at still holds the opening line, which is the useful place to point to when the
            // search has run to the end of the file.
            if (j == lines.size()) throw LevelError(col(at, w[0].second), "'" + head + "' has no closing 'end' line");
            // Moves the outer loop onto the end line, and its own step then goes past it.
            i = j;
            return body;
        };
        if (head == "map") {
            if (have_map) throw LevelError(col(at, w[0].second), "a second map (a level has one)");
            if (w.size() > 1) throw LevelError(col(at, w[1].second), "unexpected '" + w[1].first + "' after 'map'");
            have_map = true;
            map_line = int(i) + 2;
            block(&map_rows);
        } else if (head == "node" || head == "resource") {
            if (w.size() != 2) throw LevelError(col(at, w[0].second), head + " needs exactly one name");
            Raw r{w[1].first, at, ""};
            r.body = block(nullptr);
            (head == "node" ? raw_nodes : raw_resources).push_back(std::move(r));
        } else if (head == "tile" || head == "entity") {
            lv.legend.add(w, at);
        } else if (head == "at" || head == "place") {
            // The cell is the second word after at and the third after place, where the glyph
            // comes between.
            size_t ci = head == "at" ? 1 : 2;
            if (w.size() <= ci) throw LevelError(col(at, w[0].second), head == "at" ? "at needs a cell X,Y" : "place needs a glyph and a cell X,Y");
            double x = 0, y = 0;
            if (!pair_of(w[ci].first, x, y) || x != std::floor(x) || y != std::floor(y) || std::abs(x) > 100000 || std::abs(y) > 100000)
                throw LevelError(col(at, w[ci].second), "a cell is X,Y in whole numbers, not '" + w[ci].first + "'");
            At a{int(x), int(y), {}, at};
            // The glyph leads the list for place, so the words from index 1 on are the changes to
            // apply.
            if (head == "place") a.words.push_back(w[1]);
            for (size_t k = ci + 1; k < w.size(); ++k) a.words.push_back(w[k]);
            (head == "at" ? ats : places).push_back(std::move(a));
        } else if (head == "connect") {
            if (w.size() != 5) throw LevelError(col(at, w[0].second), "connect needs FROM SIGNAL TO METHOD");
            connections.emplace_back(w, at);
        } else if (w.size() >= 2 && w[1].first == "=") {
            if (w.size() < 3) throw LevelError(col(at, w[1].second), "missing value after '" + head + " ='");
            // The value is the rest of the line (after the comment is cut off).
            std::string value;
            // The words are joined again with one blank, so wider gaps shrink unless they stand
            // inside quotes.
            for (size_t k = 2; k < w.size(); ++k) value += (k > 2 ? " " : "") + w[k].first;
            if (header.count(head)) throw LevelError(col(at, w[0].second), "'" + head + "' is set twice");
            header[head] = {parse_value(value), col(at, w[2].second), col(at, w[0].second)};
        } else {
            throw LevelError(col(at, w[0].second), "unknown statement '" + head + "'");
        }
    }
    if (!have_map) throw LevelError({file, 1, 1}, "the level has no map");

    // Header.
    auto get = [&](const std::string& key) -> const Header* {
        // Null for a key that is not set. The pointer stays good because header is not changed
        // after the reading loop.
        auto it = header.find(key);
        return it == header.end() ? nullptr : &it->second;
    };
    static const std::set<std::string> kKeys = {"name", "class", "campaign", "world_id", "level_id", "theme", "theme_time", "own_theme", "music", "time_limit", "vertical_height", "can_backscroll", "auto_set_theme", "all_coins_check", "sky", "origin", "race_times", "race_path"};
    for (const auto& [k, h] : header)
        if (!kKeys.count(k) && k.rfind("background.", 0) != 0) throw LevelError(h.key, "unknown header key '" + k + "'");
    // This and the two helpers below leave out untouched when the key is absent, so what the
    // variable held before is the default.
    auto text_of = [&](const std::string& key, std::string& out) {
        if (const Header* h = get(key)) {
            if (!h->value.is_string()) throw LevelError(h->at, key + " must be text");
            out = h->value.get<std::string>();
        }
    };
    auto int_of = [&](const std::string& key, int& out) {
        if (const Header* h = get(key)) {
            if (!h->value.is_number_integer()) throw LevelError(h->at, key + " must be a whole number");
            out = h->value.get<int>();
        }
    };
    auto bool_of = [&](const std::string& key, bool& out) {
        if (const Header* h = get(key)) {
            if (!h->value.is_boolean()) throw LevelError(h->at, key + " must be true or false");
            out = h->value.get<bool>();
        }
    };
    // The node is called after the last part of the scene path unless the header names it.
    std::string name = scene.substr(scene.rfind('/') + 1);
    text_of("name", name);
    text_of("class", lv.root_class);
    // The position comes from the header entry, which is null when the key is absent. The default
    // in Level must therefore pass the test itself; the same holds for the campaign, level_id,
    // theme and theme_time checks below.
    if (lv.root_class != "Level" && lv.root_class != "CoinHeaven") throw LevelError(get("class")->at, "class is Level or CoinHeaven, not '" + lv.root_class + "'");
    text_of("campaign", lv.campaign);
    static const std::set<std::string> kCampaigns = {"KTR1", "KTRVX", "KTRQ", "KTRNOX"};
    if (!kCampaigns.count(lv.campaign)) throw LevelError(get("campaign")->at, "unknown campaign '" + lv.campaign + "'");
    int_of("world_id", lv.world_id);
    int_of("level_id", lv.level_id);
    if (lv.level_id < 1 || lv.level_id > 4) throw LevelError(get("level_id")->at, "level_id is 1 to 4");
    text_of("theme", lv.theme);
    static const std::set<std::string> kThemes = {"Overworld", "Underground", "Desert", "Snow", "Jungle", "Beach", "Garden", "Mountain", "Skyland", "Autumn", "Pipeland", "Space", "Underwater", "Volcano", "Castle", "CastleWater", "Airship", "Bonus"};
    if (!kThemes.count(lv.theme)) throw LevelError(get("theme")->at, "unknown theme '" + lv.theme + "'");
    // The lint reports a wrong theme later and needs a place even when the level relies on the
    // default.
    lv.theme_where = get("theme") ? get("theme")->at : Where{file, 1, 1};
    text_of("theme_time", lv.theme_time);
    if (lv.theme_time != "Day" && lv.theme_time != "Night") throw LevelError(get("theme_time")->at, "theme_time is Day or Night, not '" + lv.theme_time + "'");
    bool_of("own_theme", lv.own_theme);
    int time_limit = 400;
    int_of("time_limit", time_limit);
    if (time_limit < 0 || time_limit > 999) throw LevelError(get("time_limit")->at, "time_limit is 0 to 999");
    int_of("vertical_height", lv.vertical_height);
    // y grows downwards, so a top above the zero line is negative.
    if (lv.vertical_height > 0) throw LevelError(get("vertical_height")->at, "vertical_height is the top of the level: 0 or less");
    bool backscroll = false, auto_theme = false;
    bool_of("can_backscroll", backscroll);
    bool_of("auto_set_theme", auto_theme);
    lv.origin_x = 0;
    // Rounded down, so that the first row covers the whole height: -200 gives -12.5 and so row
    // -13. An origin line overrides both numbers.
    lv.origin_y = int(std::floor(lv.vertical_height / 16.0));
    if (const Header* h = get("origin")) {
        if (!h->value.is_array() || !h->value[0].is_number_integer() || !h->value[1].is_number_integer())
            throw LevelError(h->at, "origin is a cell X,Y in whole numbers");
        lv.origin_x = h->value[0].get<int>();
        lv.origin_y = h->value[1].get<int>();
        if (std::abs(lv.origin_x) > 100000 || std::abs(lv.origin_y) > 100000) throw LevelError(h->at, "origin is out of range");
    }

    // The map: tiles stay, entities are taken out and placed.
    constexpr size_t kMaxColumns = 4096, kMaxRows = 256;
    // The checks on rows and columns come before the grid is built, and each points at the first
    // row or column too many.
    if (map_rows.size() > kMaxRows) throw LevelError({file, map_line + int(kMaxRows), 1}, "the map has more than 256 rows");
    std::map<std::string, int> counters;
    // The glyphs are pointers into lv.legend, so the legend must stay unchanged until the entities
    // are placed.
    std::vector<std::pair<const Glyph*, std::pair<int, int>>> in_map;  // glyph, (column, row) of text
    lv.rows.assign(map_rows.size(), "");
    size_t width = 0;
    for (const auto& r : map_rows) width = std::max(width, r.size());
    if (width > kMaxColumns) throw LevelError({file, map_line, int(kMaxColumns) + 1}, "the map is wider than 4096 cells");
    for (size_t r = 0; r < map_rows.size(); ++r) {
        std::string& out = lv.rows[r];
        // Starts as blanks; only tiles are written in. An entity thus leaves air behind it, or the
        // tile its on= names.
        out.assign(map_rows[r].size(), ' ');
        for (size_t c = 0; c < map_rows[r].size(); ++c) {
            char ch = map_rows[r][c];
            if (ch == ' ' || ch == '.') continue;
            auto it = lv.legend.glyphs.find(ch);
            Where at{file, map_line + int(r), int(c) + 1};
            // Tested before the unknown-glyph error, so that a tab, which is easily overlooked in
            // a map, gets a message of its own.
            if (ch == '\t') throw LevelError(at, "a tab in the map (use spaces or '.')");
            if (it == lv.legend.glyphs.end()) throw LevelError(at, std::string("unknown glyph '") + ch + "'");
            if (it->second.tile) {
                out[c] = ch;
            } else {
                if (it->second.on) out[c] = it->second.on;
                in_map.push_back({&it->second, {int(c), int(r)}});
            }
        }
    }
    // Column by column from the left, each column from the top.
    std::stable_sort(in_map.begin(), in_map.end(), [](const auto& a, const auto& b) {
        // The order decides the numbers in the names below: of two Coin entities the one further
        // left becomes Coin1, even if it stands in a lower row.
        return a.second.first != b.second.first ? a.second.first < b.second.first : a.second.second < b.second.second;
    });
    // Marks the at lines that found their entity, so that the rest can be reported as pointing at
    // nothing.
    std::vector<bool> at_used(ats.size(), false);
    // Builds one entity from a private copy of its glyph, so the words applied to it do not change
    // the legend. extra is null for entities drawn in the map, which take their changes from at
    // lines; entities from place lines bring their own words and ignore at lines.
    auto place = [&](const Glyph& g, int cx, int cy, const Where& where, const Words* extra, const Where& extra_at) {
        Placed p;
        p.glyph = g;
        p.cell_x = cx;
        p.cell_y = cy;
        p.where = where;
        if (extra)
            for (const auto& [word, column] : *extra) apply_key(p.glyph, word, col(extra_at, column), lv.legend);
        for (size_t k = 0; k < ats.size(); ++k)
            if (ats[k].x == cx && ats[k].y == cy && !at_used[k] && !extra) {
                // Several at lines may name the same cell; their words apply in file order and the
                // last value wins.
                at_used[k] = true;
                for (const auto& [word, column] : ats[k].words) apply_key(p.glyph, word, col(ats[k].at, column), lv.legend);
            }
        // The anchor is read after the words above, since they may change it. Cell 3,-2 with the
        // bottom anchor and an offset of 0,-4 ends at 56,-20.
        double ax = 0, ay = 0;
        anchor_point(p.glyph.anchor, ax, ay);
        p.x = cx * 16 + ax + p.glyph.off_x;
        p.y = cy * 16 + ay + p.glyph.off_y;
        lv.entities.push_back(std::move(p));
    };
    for (const auto& [g, cr] : in_map) {
        // Messages use the place in the text, counted from 1, while the entity gets its cell in
        // the level, which includes the origin.
        Where at{file, map_line + cr.second, cr.first + 1};
        place(*g, lv.origin_x + cr.first, lv.origin_y + cr.second, at, nullptr, at);
    }
    for (size_t k = 0; k < ats.size(); ++k)
        if (!at_used[k])
            throw LevelError(ats[k].at, "no entity at cell " + std::to_string(ats[k].x) + "," + std::to_string(ats[k].y));
    // These come after the map's entities and in file order, so their numbered names continue the
    // counts from the map.
    for (const auto& pl : places) {
        const std::string& g = pl.words[0].first;
        auto it = lv.legend.glyphs.find(g.empty() ? '\0' : g[0]);
        if (g.size() != 1 || it == lv.legend.glyphs.end() || it->second.tile)
            throw LevelError(col(pl.at, pl.words[0].second), "place needs an entity glyph, not '" + g + "'");
        Words extra(pl.words.begin() + 1, pl.words.end());
        place(it->second, pl.x, pl.y, pl.at, &extra, pl.at);
    }

    // Names.
    // Node names are unique among the children of one parent.
    std::set<std::string> names = {"/Sky", "/LevelBG", "/DropShadow", "/Terrain", "/TerrainTexture", "/TerrainResolver", "/ChallengeNodes"};
    // A name= wins, then the bare glyph name for unique entities, then the glyph name with a
    // number from 1 up. The counter belongs to the glyph name and runs across parents.
    for (auto& p : lv.entities) {
        if (!p.glyph.node_name.empty())
            p.name = p.glyph.node_name;
        else if (p.glyph.has("unique"))
            p.name = p.glyph.name;
        else
            p.name = p.glyph.name + std::to_string(++counters[p.glyph.name]);
        // The name is checked under the parent the node will really have, so equal names under
        // different parents are fine. Direct children of the root have an empty parent, hence the
        // leading slash in the set.
        std::string parent = p.glyph.challenge == "only" ? "ChallengeNodes" : p.glyph.parent;
        if (!names.insert(parent + "/" + p.name).second)
            throw LevelError(p.where, p.glyph.has("unique") && p.glyph.node_name.empty()
                                          ? "a second '" + p.name + "' (there is one per level)"
                                          : "a second node named '" + p.name + "'");
    }

    // The scene.
    Json root;
    root["name"] = name;
    root["type"] = lv.root_class;
    Json props = Json::object();
    props["theme"] = lv.theme;
    props["theme_time"] = lv.theme_time;
    props["time_limit"] = time_limit;
    props["campaign"] = lv.campaign;
    props["world_id"] = lv.world_id;
    props["level_id"] = lv.level_id;
    props["vertical_height"] = lv.vertical_height;
    props["can_backscroll"] = backscroll;
    // Written only when true; the other settings are written whatever their value.
    if (auto_theme) props["auto_set_theme"] = true;
    // A value such as res:path is already an object and goes in unchanged, while a plain path is
    // wrapped here. Without a music line the choice falls to default_music.
    if (const Header* h = get("music")) props["music"] = h->value.is_object() ? h->value : Json{{"$res", h->value}};
    else if (std::string track = default_music(lv); !track.empty()) props["music"] = Json{{"$res", track}};
    if (const Header* h = get("all_coins_check")) props["all_coins_check"] = h->value;
    root["properties"] = props;
    Json children = Json::array();
    if (const Header* h = get("sky")) {
        // The unquoted colour reaches this point because split takes # as a comment only before a
        // blank or the line's end.
        if (!h->value.is_string() || h->value.get<std::string>().rfind('#', 0) != 0) throw LevelError(h->at, "sky is a colour #rrggbb");
        children.push_back({{"name", "Sky"}, {"type", "CanvasLayer"}, {"properties", {{"layer", -1}}},
                            {"children", Json::array({{{"name", "Colour"}, {"type", "ColorRect"},
                                                       {"properties", {{"anchor_right", 1}, {"anchor_bottom", 1}, {"color", h->value}}}}})}});
    }
    // The keys lose the 11 characters of "background." and are stored first, so the defaults below
    // fill in just what the header left out.
    Json bg = Json::object();
    for (const auto& [k, h] : header)
        if (k.rfind("background.", 0) == 0) bg[k.substr(11)] = h.value;
    // Every level gets the background of its theme: what the header leaves out is worked out
    // from the theme, the world and the time of day. A coin heaven is up in the sky: no
    // scenery standing on the ground below it.
    if (!bg.contains("primary_layer")) bg["primary_layer"] = lv.root_class == "CoinHeaven" ? 2 : 3;
    if (!bg.contains("time_of_day")) bg["time_of_day"] = 2;
    if (!bg.contains("particles")) bg["particles"] = 4;
    children.push_back({{"name", "LevelBG"}, {"instance", "Scenes/Prefabs/LevelBG"}, {"properties", bg}});
    // The level's silhouette behind it, when the drop-shadow setting is on.
    children.push_back({{"name", "DropShadow"}, {"instance", "Scenes/Prefabs/DropShadow"}});

    Json tile_legend = Json::object();
    // Glyphs still standing in the terrain rows, including tiles put there by on=; entity glyphs
    // have been taken out by now.
    std::set<char> used;
    for (const auto& r : lv.rows)
        for (char ch : r)
            if (ch != ' ') used.insert(ch);
    Json tiles = Json::array();
    // Two lists come from one walk in definition order. The legend in the scene names just the
    // tiles this map uses, while the tile set gets a collision entry for every tile glyph that has
    // collision, used or not.
    for (char ch : lv.legend.tile_order) {
        const Glyph& g = lv.legend.glyphs.at(ch);
        // The leading 0 matches the id of the single tile source written to the Terrain resource
        // below.
        if (used.count(ch)) tile_legend[std::string(1, ch)] = Json::array({0, g.atlas_x, g.atlas_y});
        if (g.collision != "none")
            tiles.push_back({{"at", Json::array({g.atlas_x, g.atlas_y})}, {"collision", g.collision == "solid" ? "full" : "full_one_way"}});
    }
    Json rows_json = Json::array();
    // r is a copy: blanks at the end are dropped from the scene only, and lv.rows keeps its
    // lengths.
    for (auto r : lv.rows) {
        while (!r.empty() && r.back() == ' ') r.pop_back();
        rows_json.push_back(r);
    }
    children.push_back({{"name", "Terrain"}, {"type", "TileMapLayer"},
                        {"properties", {{"tile_set", {{"$sub", "Terrain"}}},
                                        {"tile_data", {{"origin", Json::array({lv.origin_x, lv.origin_y})}, {"legend", tile_legend}, {"rows", rows_json}}}}}});
    children.push_back({{"name", "TerrainTexture"}, {"type", "TilesetTextureSetter"}, {"properties", {{"tile_map", "../Terrain"}, {"atlas_id", 0}}}});
    children.push_back({{"name", "TerrainResolver"}, {"type", "ResourceSetterNew"},
                        {"properties", {{"node_to_affect", "../TerrainTexture"}, {"property_name", "texture"}, {"mode", 1},
                                        {"resource_json", {{"$res", "Assets/Sprites/Tilesets/Terrain.json"}}}}}});

    // An index rather than a pointer, because children grows as entities are added and may move
    // its elements.
    std::map<std::string, size_t> containers;  // parent name -> index in children
    // Paths of the nodes a challenge run takes out, seen from the ChallengeNodes node, hence
    // "../Coin3" or "../Group/Coin3".
    Json removed = Json::array();
    auto node_of = [](const Placed& p) {
        Json n;
        n["name"] = p.name;
        if (!p.glyph.scene.empty())
            n["instance"] = p.glyph.scene;
        else
            n["type"] = p.glyph.type;
        Json pr = Json::object();
        pr["position"] = Json::array({num(p.x), num(p.y)});
        // The glyph's properties are written after the computed position, so a property of the
        // same name replaces it.
        for (const auto& [k, v] : p.glyph.props) pr[k] = v;
        n["properties"] = pr;
        return n;
    };
    for (const auto& p : lv.entities) {
        Json n = node_of(p);
        std::string parent = p.glyph.challenge == "only" ? "ChallengeNodes" : p.glyph.parent;
        if (p.glyph.challenge == "only" && !p.glyph.parent.empty())
            throw LevelError(p.where, "a challenge-only entity cannot also have a parent=");
        // An entity marked remove is still placed in the level as usual; it is merely listed for
        // deletion as well.
        if (p.glyph.challenge == "remove") removed.push_back("../" + (p.glyph.parent.empty() ? "" : p.glyph.parent + "/") + p.name);
        if (parent.empty()) {
            children.push_back(std::move(n));
            continue;
        }
        auto it = containers.find(parent);
        // The container is made when its first entity turns up, so it sits among the children at
        // that point and gathers later entities of the same parent.
        if (it == containers.end()) {
            Json c{{"name", parent}, {"type", parent == "ChallengeNodes" ? "ChallengeNodes" : "Node2D"}, {"properties", Json::object()}, {"children", Json::array()}};
            children.push_back(std::move(c));
            it = containers.emplace(parent, children.size() - 1).first;
        }
        children[it->second]["children"].push_back(std::move(n));
    }
    if (!removed.empty()) {
        // The node may already exist because of challenge-only entities. Otherwise it is added
        // just to carry the list.
        auto it = containers.find("ChallengeNodes");
        if (it == containers.end()) {
            children.push_back({{"name", "ChallengeNodes"}, {"type", "ChallengeNodes"}, {"properties", Json::object()}, {"children", Json::array()}});
            it = containers.emplace("ChallengeNodes", children.size() - 1).first;
        }
        children[it->second]["properties"]["nodes_to_delete"] = removed;
    }
    // Stays null for a level without a race, which the connections step at the end tests.
    Json race_link;
    if (get("race_times") || get("race_path")) {
        children.push_back(race_node(scene, get("race_times"), get("race_path")));
        lv.race = true;
        // Takes the name, so a raw node called WispelRace is refused further down.
        names.insert("/WispelRace");
        // With several flagpoles the last one counts. It must be a direct child of the root,
        // because the connection below finds it by its bare name.
        const Placed* pole = nullptr;
        for (const auto& p : lv.entities)
            if (p.glyph.has("goal") && p.glyph.scene == "Scenes/Prefabs/LevelEnd/EndFlagpole" && p.glyph.parent.empty()) pole = &p;
        if (!pole) throw LevelError(get("race_times") ? get("race_times")->key : get("race_path")->key, "a race ends at a flagpole (F): the level has none");
        race_link = {{"from", pole->name}, {"signal", "player_reached"}, {"to", "WispelRace"}, {"method", "player_win_race"}};
    }
    for (const auto& raw : raw_nodes) {
        Json n = parse_raw(raw);
        if (!n.is_object()) throw LevelError(raw.at, "node '" + raw.name + "' must be a JSON object");
        // The object is built anew so that the name from the statement is entered first and a name
        // inside the block is ignored.
        Json named;
        named["name"] = raw.name;
        for (auto& [k, v] : n.items())
            if (k != "name") named[k] = v;
        // Raw nodes hang directly below the root and share the name set with the entities and
        // built-in nodes placed there.
        if (!names.insert("/" + raw.name).second) throw LevelError(raw.at, "a second node named '" + raw.name + "'");
        children.push_back(std::move(named));
    }
    root["children"] = children;

    // The Terrain tile set goes in first, so a resource block of that name is reported as a second
    // one instead of replacing it.
    Json resources = Json::object();
    resources["Terrain"] = {{"type", "TileSet"},
                            {"properties", {{"tile_size", Json::array({16, 16})},
                                            {"physics_layers", Json::array({{{"collision_layer", 1}, {"collision_mask", 0}}})},
                                            {"sources", Json::array({{{"id", 0}, {"texture", "Assets/Sprites/Tilesets/Terrain.png"}, {"region_size", Json::array({16, 16})}, {"tiles", tiles}}})}}}};
    for (const auto& raw : raw_resources) {
        if (resources.contains(raw.name)) throw LevelError(raw.at, "a second resource named '" + raw.name + "'");
        Json r = parse_raw(raw);
        if (!r.is_object()) throw LevelError(raw.at, "resource '" + raw.name + "' must be a JSON object");
        resources[raw.name] = r;
    }
    lv.scene_json["resources"] = resources;
    lv.scene_json["root"] = root;
    // The key is left out when there is nothing to connect. The race's own link follows those
    // written in the level.
    if (!connections.empty() || !race_link.is_null()) {
        Json cs = Json::array();
        for (const auto& [w, at] : connections)
            cs.push_back({{"from", w[1].first}, {"signal", w[2].first}, {"to", w[3].first}, {"method", w[4].first}});
        if (!race_link.is_null()) cs.push_back(race_link);
        lv.scene_json["connections"] = cs;
    }
    return lv;
}

}  // namespace kestrin::levels
