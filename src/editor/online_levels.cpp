/*
 * Lets the player browse levels on a level-sharing service, download one and start it. The free
 * functions build the service's addresses and turn reply bodies into plain structs with an error
 * text, so network input is checked before a node uses it. LssBrowser requests a page of the list
 * and makes one OnlineLevelContainer per entry; choosing a container comes back through its signal
 * and leaves as the browser's own. LssLevelInfo then shows that entry, fetches its description,
 * stores its code under the user folder and hands the parsed file to LevelEditor's static fields.
 * Downloaded pictures go through the static cached_thumbnails, which list entries fill and the
 * detail view reads. In the two views _ready must run before a request, because it makes the
 * request nodes and connects their replies.
 */
#include "editor/online_levels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "core/global.h"
#include "editor/custom_level_menu.h"
#include "editor/level_document.h"
#include "editor/level_editor.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/http_request.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/platform/os.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/picture_rects.h"

namespace kestrin {

ENG_REGISTER(OnlineLevelContainer)
ENG_REGISTER(LssBrowser)
ENG_REGISTER(LssLevelInfo)

namespace {

// Anything but a dictionary yields a null variant, so calls can be nested: member(member(l,
// "author"), "username") gives null when "author" is missing or is a number, and no step needs its
// own check.
eng::Variant member(const eng::Variant& v, const char* key) {
    if (!v.is(eng::VariantType::DICTIONARY)) return {};
    return v.as_dictionary().get(key, eng::Variant());
}

// Numbers and nulls become "" rather than being converted, so a reply whose "_id" is a number ends
// up with an empty id, which valid_level_id refuses.
std::string text_of(const eng::Variant& v) {
    return v.is(eng::VariantType::STRING) ? v.as_string() : std::string();
}

// At most n bytes of a text, never cutting a UTF-8 character in two.
std::string cut(const std::string& text, size_t n) {
    // The loop looks at text[n], the first byte left out, and steps back while that is a
    // continuation byte. For "aé" (61 C3 A9) and n = 2, text[2] is A9, so n becomes 1; text[1] is
    // C3, a lead byte, and the result is "a".
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// A missing node or an unknown property is passed over silently, so a scene may leave out labels
// or use another control type. The price is that a misspelled name gives no warning.
void set_if(eng::Node* n, const char* property, const eng::Variant& v) {
    if (n && n->has_property(property)) n->set(property, v);
}

// Accepts a null parent, which lets a lookup inside another lookup's result fail quietly, as
// show_thumbnail_state does with the icon's children.
eng::Node* part(const eng::Node* n, const char* name) {
    return n ? n->find_child(name, true, false) : nullptr;
}

std::string sanitized(const std::string& text) {
    Global* g = Global::get();
    return g ? g->sanitize_string(text) : text;
}

// Finds a child request object by name, making it when the scene has none.
eng::HttpRequest* request_named(eng::Node* owner, const char* name, int64_t limit) {
    // Repeated calls give the same node, since the name set on creation is what the next call
    // searches for; thumbnail_request relies on this. The new node belongs to the owner through
    // add_child. The limit is set on a node from the scene too, so the code's limit replaces
    // whatever the scene holds.
    auto* http = dynamic_cast<eng::HttpRequest*>(owner->find_child(name, false, false));
    if (!http) {
        http = owner->add_child(new eng::HttpRequest());
        http->set_name(name);
    }
    http->set_body_size_limit(limit);
    return http;
}

constexpr const char* kEntryScene = "Scenes/Prefabs/Editor/OnlineLevelContainer";

}  // namespace

std::string lss_root() {
    return Global::service_setting("level_sharing_root");
}

// The whole setting must read as a decimal number, otherwise the built-in id is used. "12" gives
// 12, while "12a" stops at 'a' and falls back; the empty test is needed because strtol on "" also
// leaves end at the terminating zero.
int lss_game_id() {
    const std::string v = Global::service_setting("level_sharing_game_id");
    char* end = nullptr;
    const long id = std::strtol(v.c_str(), &end, 10);
    return end && *end == '\0' && !v.empty() ? int(id) : Global::LSS_GAME_ID;
}

// The kinds already end in '?', so "game=" is the first query parameter and the rest follow with
// '&'. Filter 2, page 3, order -1 and game 7 end in
// "get?game=7&authors=1&sort=plays&page=3&sortType=-1". A filter outside 0..3 is treated as 0, the
// featured list. The order of both tables must match the items put in the "Sort" button.
std::string lss_list_url(const std::string& root, int filter, int page, int order, int game_id) {
    static const char* kinds[] = {"featured?", "get?", "get?", "get?"};
    static const char* sorts[] = {"", "", "&sort=plays", "&sort=rating"};
    const int f = filter >= 0 && filter < 4 ? filter : 0;
    return root + "/api/levels/filter/" + kinds[f] + "game=" + std::to_string(game_id) + "&authors=1" + sorts[f] +
           "&page=" + std::to_string(page) + "&sortType=" + std::to_string(order);
}

std::string lss_description_url(const std::string& root, const std::string& id) {
    return root + "/api/levels/" + id;
}

std::string lss_code_url(const std::string& root, const std::string& id) {
    return root + "/api/levels/" + id + "/code";
}

std::string lss_page_url(const std::string& root, const std::string& id) {
    return root + "/levels/" + id;
}

// Ids are pasted unescaped into request addresses and file names, so this check must come before
// either use. Dots, slashes, spaces and '%' are refused, as are empty ids and those over 64 bytes.
// The cast matters because isalnum is undefined for a negative char.
bool valid_level_id(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Three outcomes exist: error set, overloaded set, or neither, with the levels filled in. Callers
// must look at the first two before trusting an empty list to mean that there are no levels.
OnlineLevelListReply parse_level_list(int status, const std::string& body) {
    OnlineLevelListReply out;
    if (status != 200) {
        out.error = "the level list answered with status " + std::to_string(status);
        return out;
    }
    // The overload notice is compared with the whole body before JSON parsing, so it is reported
    // as its own state and not as a malformed reply.
    if (body == kOverloadText) {
        out.overloaded = true;
        return out;
    }
    eng::JsonReadOptions opts;
    opts.max_depth = 32;
    const eng::JsonParse parsed = eng::json_parse(body, opts);
    if (!parsed.ok() || !parsed.value.is(eng::VariantType::DICTIONARY)) {
        out.error = "the level list reply is not a JSON object" + (parsed.ok() ? "" : ": " + parsed.error);
        return out;
    }
    // The value is clamped while still a double, since converting a double outside int's range is
    // undefined; NaN is kept out beforehand because clamp would let it through. A reply of 1e12
    // therefore becomes kMaxPages, and a missing count leaves the struct's default.
    const eng::Variant pages = member(parsed.value, "numberOfPages");
    if (pages.is_num() && std::isfinite(pages.as_float()))
        out.number_of_pages = int(std::clamp(pages.as_float(), -1.0, double(kMaxPages)));
    const eng::Variant levels = member(parsed.value, "levels");
    // An object without a "levels" array counts as a good reply with no entries, keeping the page
    // count already read.
    if (!levels.is(eng::VariantType::ARRAY)) return out;
    for (const eng::Variant& l : levels.as_array()) {
        // Counts accepted entries, so skipped ones without a usable id do not use up the limit.
        if (out.levels.size() >= kMaxOnlineEntries) break;
        OnlineLevelEntry e;
        e.id = text_of(member(l, "_id"));
        if (!valid_level_id(e.id)) {
            eng::push_warning("LssBrowser: a listed level has no usable id; skipped");
            continue;
        }
        e.name = cut(text_of(member(l, "name")), 128);
        e.featured = text_of(member(l, "status")) == "Featured";
        e.author = cut(text_of(member(member(l, "author"), "username")), 64);
        const std::string d = cut(text_of(member(l, "difficulty")), 16);
        // An absent or non-text difficulty keeps the default that OnlineLevelEntry starts with.
        if (!d.empty()) e.difficulty = d;
        // Ratings that are not finite numbers are dropped one by one, because a single NaN would
        // spoil the average taken in rating_star_x.
        const eng::Variant rates = member(l, "rates");
        if (rates.is(eng::VariantType::ARRAY))
            for (const eng::Variant& r : rates.as_array())
                if (r.is_num() && std::isfinite(r.as_float()) && e.ratings.size() < 10000)
                    e.ratings.push_back(r.as_float());
        // Only a web address is asked for; anything else shows the error mark.
        const std::string thumb = text_of(member(l, "thumbnail"));
        if (thumb.size() <= 2048 && (thumb.rfind("http://", 0) == 0 || thumb.rfind("https://", 0) == 0))
            e.thumbnail_url = thumb;
        out.levels.push_back(std::move(e));
    }
    return out;
}

// member copes with the null value of a failed parse, so the text can be looked up first and both
// failures reported by one test. An empty description is still a text and is accepted; a missing
// one is an error.
DescriptionReply parse_description(int status, const std::string& body) {
    DescriptionReply out;
    if (status != 200) {
        out.error = "the level description answered with status " + std::to_string(status);
        return out;
    }
    eng::JsonReadOptions opts;
    opts.max_depth = 32;
    const eng::JsonParse parsed = eng::json_parse(body, opts);
    const eng::Variant text = member(member(parsed.value, "level"), "description");
    if (!parsed.ok() || !text.is(eng::VariantType::STRING)) {
        out.error = "the level description reply has no \"level\" \"description\" text";
        return out;
    }
    out.description = cut(text.as_string(), kMaxDescriptionChars);
    return out;
}

// The result is the index of the difficulty star handed to star_region_x. Names are compared
// exactly, so "hard" in lower case, like an unknown name, gives 0.
int difficulty_star_index(const std::string& name) {
    if (name == "Medium") return 2;
    if (name == "Hard") return 3;
    if (name == "Extreme") return 4;
    return 0;
}

int rating_star_x(int star, const std::vector<double>& ratings) {
    if (ratings.empty()) return 16;
    const double r = std::accumulate(ratings.begin(), ratings.end(), 0.0) / double(ratings.size());
    if (star > r) return 16;
    if (std::abs(star - r) >= 0.5) return 0;
    return 8;
}

// "levelData" may be an object whose "data" is an array of byte values, or a plain string. The
// array is tried first; member returns null on a string, so the string form falls through to the
// second branch. The string's size is not tested here but in store_downloaded_level.
LevelCodeReply level_text_from_code_reply(const std::string& body) {
    LevelCodeReply out;
    eng::JsonReadOptions opts;
    opts.max_depth = 64;
    const eng::JsonParse parsed = eng::json_parse(body, opts);
    if (!parsed.ok()) {
        out.error = "the level code reply is not JSON: " + parsed.error;
        return out;
    }
    const eng::Variant data = member(parsed.value, "levelData");
    const eng::Variant bytes = member(data, "data");
    if (bytes.is(eng::VariantType::ARRAY)) {
        const eng::Array& a = bytes.as_array();
        // Tested before reserve, so an oversized array causes no second allocation of that size.
        if (a.size() > kMaxLevelFileBytes) {
            out.error = "the level code is larger than a level file may be";
            return out;
        }
        out.text.reserve(a.size());
        for (const eng::Variant& b : a) {
            // The range test comes before the conversion to int and char. The array [123, 125]
            // becomes "{}"; a single 256 or a text element rejects the whole level, and the
            // partial text is cleared so that it cannot be taken for a result.
            if (!b.is_num() || b.as_float() < 0 || b.as_float() > 255) {
                out.error = "the level code holds a value that is no byte";
                out.text.clear();
                return out;
            }
            out.text += char(int(b.as_float()));
        }
    } else if (data.is(eng::VariantType::STRING)) {
        out.text = data.as_string();
    } else {
        out.error = "the level code reply has no \"levelData\"";
    }
    return out;
}

// Everything is checked before the disk is touched: the id, the size, the parse and the presence
// of "Info" and "Levels". What is written is the parsed document serialised again, not the
// received text, so the file's bytes may differ from the download. error is written only on
// failure and may be null.
bool store_downloaded_level(const std::string& id, const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const std::string path = LssLevelInfo::downloaded_path(id);
    // The id is shortened for the message because one that was refused for its length could be
    // very long.
    if (path.empty()) return fail("the level id \"" + id.substr(0, 80) + "\" cannot name a file");
    if (text.size() > kMaxLevelFileBytes) return fail("downloaded level " + id + " is too large");
    const LevelFileParse parsed = parse_level_file(text, "downloaded level " + id);
    if (!parsed.ok()) return fail(parsed.error);
    const eng::Variant levels = member(parsed.document, "Levels");
    if (!member(parsed.document, "Info").is(eng::VariantType::DICTIONARY) || !levels.is(eng::VariantType::ARRAY))
        return fail("downloaded level " + id + " is no level: it lacks \"Info\" or \"Levels\"");
    std::string write_error;
    if (!eng::fs::make_dirs(path.substr(0, path.find_last_of('/'))) ||
        !eng::fs::write_file_atomic(path, eng::json_sorted(parsed.document), &write_error))
        return fail("cannot write " + path + ": " + write_error);
    return true;
}

// ---------------------------------------------------------------------------------------------
// OnlineLevelContainer

void OnlineLevelContainer::bind(eng::ClassBuilder<OnlineLevelContainer>& b) {
    // These strings are the names the engine knows the members by, so renaming a C++ member does
    // not rename its property. ratings is not registered; it travels through set_entry and entry.
    b.property("level_name", &OnlineLevelContainer::level_name);
    b.property("level_author", &OnlineLevelContainer::level_author);
    b.property("level_id", &OnlineLevelContainer::level_id);
    b.property("thumbnail_url", &OnlineLevelContainer::thumbnail_url);
    b.property("difficulty", &OnlineLevelContainer::difficulty);
    b.property("featured", &OnlineLevelContainer::featured);
    b.signal("level_selected", &OnlineLevelContainer::level_selected, {"container"});
    b.method("setup_visuals", &OnlineLevelContainer::setup_visuals);
}

void OnlineLevelContainer::cache_thumbnail(const std::string& id, const eng::Ref<eng::Texture2D>& picture) {
    // An empty picture is never stored, and neither is one under an unusable id. The count test
    // below lets an id already present be replaced without dropping another picture.
    if (!picture || !valid_level_id(id)) return;
    // A long session of browsing drops the earliest pictures rather than growing for ever.
    if (cached_thumbnails.size() >= kMaxCachedThumbnails && !cached_thumbnails.count(id))
        cached_thumbnails.erase(cached_thumbnails.begin());
    cached_thumbnails[id] = picture;
}

// Copies data only; the visuals stay as they were until setup_visuals runs. The loaded picture and
// the requested address are not touched either.
void OnlineLevelContainer::set_entry(const OnlineLevelEntry& e) {
    level_name = e.name;
    level_author = e.author;
    level_id = e.id;
    thumbnail_url = e.thumbnail_url;
    ratings = e.ratings;
    difficulty = e.difficulty;
    featured = e.featured;
}

OnlineLevelEntry OnlineLevelContainer::entry() const {
    OnlineLevelEntry e;
    e.name = level_name;
    e.author = level_author;
    e.id = level_id;
    e.thumbnail_url = thumbnail_url;
    e.ratings = ratings;
    e.difficulty = difficulty;
    e.featured = featured;
    return e;
}

eng::HttpRequest* OnlineLevelContainer::thumbnail_request() {
    return request_named(this, "ThumbnailRequest", kMaxThumbnailReplyBytes);
}

// The reply handler is connected before setup_visuals, which may start the request straight away.
// An entry filled in before it enters the tree is therefore drawn and fetched from here.
void OnlineLevelContainer::_ready() {
    thumbnail_request()->request_completed.connect(
        this, [this](int result, int status, std::vector<std::string>, std::string body) {
            thumbnail_retrieved(result, status, body);
        });
    setup_visuals();
}

// The icon receives level_thumbnail in every state, so callers must store a new picture before
// calling. While loading or after an error it shows whatever that field holds, possibly nothing.
void OnlineLevelContainer::show_thumbnail_state(bool loading, bool error) {
    eng::Node* icon = part(this, "LevelIcon");
    set_if(part(icon, "LoadingLabel"), "visible", loading);
    set_if(part(icon, "ErrorMark"), "visible", error);
    if (auto* rect = dynamic_cast<eng::TextureRect*>(icon)) rect->set_texture(level_thumbnail);
}

// May be called repeatedly, after set_entry or again for the same entry. The picture comes from
// the cache first, then an entry without an address gets the error mark, and only then is a
// download considered.
void OnlineLevelContainer::setup_visuals() {
    // A level's name and author are the player's words, never translation keys.
    for (const char* name : {"LevelName", "LevelAuthor"}) set_if(part(this, name), "auto_translate", false);
    set_if(part(this, "LevelName"), "text", sanitized(level_name));
    set_if(part(this, "LevelAuthor"), "text", level_author);
    modulate = featured ? eng::Color(1, 1, 0.5f, 1) : eng::Color(1, 1, 1, 1);
    if (eng::Node* stars = part(this, "DifficultyStars")) {
        int i = 0;
        for (eng::Node* star : stars->get_children()) {
            // The position comes from the order of the children, so the scene must list its stars
            // from first to last. The chosen x is also kept as "star_x" metadata on the star.
            const int x = CustomLevelContainer::star_region_x(i++, difficulty_star_index(difficulty));
            star->set_meta("star_x", eng::Variant(x));
            CustomLevelContainer::show_cell(star, CustomLevelContainer::DIFFICULTY_STARS, eng::Rect2(float(x), 0, 8, 8));
        }
    }
    if (eng::Node* stars = part(this, "RatingStars")) {
        int i = 0;
        for (eng::Node* star : stars->get_children()) {
            const int x = rating_star_x(i++, ratings);
            star->set_meta("star_x", eng::Variant(x));
            CustomLevelContainer::show_cell(star, RATING_STARS, eng::Rect2(float(x), 0, 8, 8));
        }
    }
    if (auto it = cached_thumbnails.find(level_id); it != cached_thumbnails.end()) {
        level_thumbnail = it->second;
        show_thumbnail_state(false, false);
        return;
    }
    if (thumbnail_url.empty()) {
        show_thumbnail_state(false, true);
        return;
    }
    // Outside the tree nothing is requested; _ready calls this again. An address already asked for
    // is not asked for twice, so redrawing does not restart a running download, and a failed one
    // is not retried until the address changes.
    if (!is_inside_tree() || requested_url_ == thumbnail_url) return;
    requested_url_ = thumbnail_url;
    show_thumbnail_state(true, false);
    eng::HttpRequest* http = thumbnail_request();
    // Drops a download still running for an earlier address, since the reply handler files the
    // picture under the current level_id.
    http->cancel_request();
    if (http->request(thumbnail_url) != eng::HttpRequest::OK) show_thumbnail_state(false, true);
}

void OnlineLevelContainer::thumbnail_retrieved(int result, int status, const std::string& body) {
    if (result != eng::HttpRequest::RESULT_SUCCESS || status != 200) {
        eng::push_warning("OnlineLevelContainer: the thumbnail of level " + level_id + " answered with status " +
                          std::to_string(status));
        show_thumbnail_state(false, true);
        return;
    }
    // The bytes say what the picture is; the address's extension is only a name.
    eng::ImageResult img = eng::decode_image(body, kMaxThumbnailSide);
    if (!img.ok()) {
        eng::push_warning("OnlineLevelContainer: the thumbnail of level " + level_id + ": " + img.error);
        show_thumbnail_state(false, true);
        return;
    }
    // The field is set first because both the cache and the icon take their picture from it. Once
    // cached, later entries with the same id, and the detail view, need no request.
    level_thumbnail = eng::Texture2D::create_from_image(std::move(img.image));
    cache_thumbnail(level_id, level_thumbnail);
    show_thumbnail_state(false, false);
}

// ---------------------------------------------------------------------------------------------
// LssBrowser

void LssBrowser::bind(eng::ClassBuilder<LssBrowser>& b) {
    b.property("page_number", &LssBrowser::page_number);
    b.property("filter", &LssBrowser::filter);
    b.property("order", &LssBrowser::order);
    b.property("selected_lvl_idx", &LssBrowser::selected_lvl_idx);
    b.signal("closed", &LssBrowser::closed);
    b.signal("list_updated", &LssBrowser::list_updated);
    b.signal("level_selected", &LssBrowser::level_selected, {"container"});
    b.method("open", &LssBrowser::open, {true});
    b.method("close", &LssBrowser::close);
    b.method("grab_levels", &LssBrowser::grab_levels);
    b.method("setup_page_numbers", &LssBrowser::setup_page_numbers);
    b.method("set_filter", &LssBrowser::set_filter);
    b.method("set_page", &LssBrowser::set_page);
    b.method("set_order", &LssBrowser::set_order);
}

eng::HttpRequest* LssBrowser::request() const {
    return dynamic_cast<eng::HttpRequest*>(find_child("HTTPRequest", false, false));
}

void LssBrowser::_ready() {
    // A root assigned before the node is ready is kept; the service setting only fills an empty
    // one.
    if (root.empty()) root = lss_root();
    request_named(this, "HTTPRequest", kMaxListReplyBytes)
        ->request_completed.connect(this, [this](int result, int status, std::vector<std::string>, std::string body) {
            level_list_retrieved(result, status, body);
        });
    // Option buttons for the sort and order choices come without items: these are theirs.
    auto fill = [this](const char* name, std::initializer_list<const char*> items) {
        // Items are added only to an empty button, so choices placed in the scene win. Their order
        // is a contract: the index goes to set_filter or set_order, and "DESCENDING" must stay
        // first because index 0 means -1 there.
        if (auto* o = dynamic_cast<eng::OptionButton*>(part(this, name)); o && o->get_item_count() == 0)
            for (const char* item : items) o->add_item(item);
    };
    fill("Sort", {"FEATURED", "NEWEST", "MOST PLAYED", "TOP RATED"});
    fill("Order", {"DESCENDING", "ASCENDING"});
    show_messages();
    set_physics_process(true);
}

// message holds "ERROR", "OVERLOAD", "LOADING" or nothing, and at most one notice is visible. It
// has to be called after message or entries changes, since nothing else refreshes these nodes.
void LssBrowser::show_messages() {
    set_if(part(this, "ErrorMSG"), "visible", message == "ERROR");
    set_if(part(this, "OverloadMSG"), "visible", message == "OVERLOAD");
    set_if(part(this, "LoadingMSG"), "visible", message == "LOADING");
    set_if(part(this, "Separator"), "visible", !entries.empty());
}

// Containers waiting for deletion are skipped. They may still be children until the engine frees
// them, and counting them would shift the indices that selected_lvl_idx stores.
std::vector<OnlineLevelContainer*> LssBrowser::containers() const {
    std::vector<OnlineLevelContainer*> out;
    if (eng::Node* list = part(this, "OnlineLevelList"))
        for (eng::Node* c : list->get_children())
            if (auto* e = dynamic_cast<OnlineLevelContainer*>(c); e && !e->is_queued_for_deletion()) out.push_back(e);
    return out;
}

// The nodes are queued rather than deleted, so one that is still running its own signal handler is
// not destroyed under it.
void LssBrowser::clear_entries() {
    entries.clear();
    for (OnlineLevelContainer* c : containers()) c->queue_free();
}

// Focus and the back key wait for the next physics step through watch_in_, so the press that
// opened the view is not also read as "back". With refresh false the old entries and the selected
// index survive, and focus returns to that entry.
void LssBrowser::open(bool refresh) {
    show();
    if (refresh) grab_levels();
    watch_in_ = 1;
    watching_ = false;
}

void LssBrowser::close() {
    hide();
    watching_ = false;
    watch_in_ = -1;
}

void LssBrowser::_physics_process(double) {
    // watch_in_ counts down to the step that arms the view; -1 means idle. The arming step returns
    // before reading input. Focus goes to the entry at selected_lvl_idx, or to "RefreshList" when
    // the index is -1 or past the end, as it is after a refresh.
    if (watch_in_ > 0 && --watch_in_ == 0) {
        watch_in_ = -1;
        watching_ = true;
        const auto list = containers();
        eng::Control* target = selected_lvl_idx >= 0 && selected_lvl_idx < int(list.size())
                                   ? list[size_t(selected_lvl_idx)]
                                   : dynamic_cast<eng::Control*>(part(this, "RefreshList"));
        if (target && target->is_visible_in_tree()) target->grab_focus();
        return;
    }
    if (watching_ && is_visible_in_tree() && eng::Input::get().is_action_just_pressed("ui_back")) {
        closed.emit();
        close();
    }
}

// Remembers the entry's place in the list for the next open(false), then passes the choice on. An
// entry that is no longer listed stores -1.
void LssBrowser::show_info(OnlineLevelContainer* entry) {
    const auto list = containers();
    const auto at = std::find(list.begin(), list.end(), entry);
    selected_lvl_idx = at == list.end() ? -1 : int(at - list.begin());
    level_selected.emit(entry);
}

// The running request is cancelled before the list is emptied, so a late answer to the previous
// filter or page does not fill the new one. Without a root, or when the request cannot start, the
// view ends in "ERROR" and no list_updated is emitted from here.
void LssBrowser::grab_levels() {
    selected_lvl_idx = -1;
    eng::HttpRequest* http = request();
    if (!http) return;
    http->cancel_request();
    clear_entries();
    if (root.empty()) {
        message = "ERROR";
        eng::push_warning("LssBrowser: no level-sharing service is set (Services.json level_sharing_root)");
    } else {
        message = "LOADING";
        if (http->request(lss_list_url(root, filter, page_number, order, lss_game_id())) != eng::HttpRequest::OK) {
            message = "ERROR";
            eng::push_warning("LssBrowser: the level list could not be asked for at " + root);
        }
    }
    show_messages();
}

void LssBrowser::level_list_retrieved(int result, int status, const std::string& body) {
    // A transport failure is passed on as status 0, which is not 200, so it takes the same error
    // path as a bad HTTP status.
    OnlineLevelListReply reply = parse_level_list(result == eng::HttpRequest::RESULT_SUCCESS ? status : 0, body);
    clear_entries();
    if (reply.overloaded) {
        message = "OVERLOAD";
    } else if (!reply.error.empty()) {
        message = "ERROR";
        eng::push_warning("LssBrowser: " + reply.error);
    } else {
        message.clear();
        entries = std::move(reply.levels);
        if (eng::Node* list = part(this, "OnlineLevelList")) {
            auto scene = eng::PackedScene::load(kEntryScene);
            for (const OnlineLevelEntry& e : entries) {
                std::unique_ptr<eng::Node> made = scene ? scene->instantiate() : nullptr;
                // When the scene cannot be loaded or its root is another type, a bare container
                // stands in, so the entry can still be chosen. This test is also what makes the
                // static_cast below valid.
                if (!dynamic_cast<OnlineLevelContainer*>(made.get())) made = std::make_unique<OnlineLevelContainer>();
                auto* c = static_cast<OnlineLevelContainer*>(made.get());
                // The entry and the connection are in place before add_child, because entering the
                // tree can run _ready, which draws the entry and requests its picture. release
                // passes ownership to the list.
                c->set_entry(e);
                c->level_selected.connect(this, &LssBrowser::show_info);
                list->add_child(made.release());
            }
        }
        // Reached only for a good reply, so after an error or overload the page choices stay as
        // they were and another page can be tried.
        number_of_pages = reply.number_of_pages;
        setup_page_numbers();
    }
    show_messages();
    list_updated.emit();
}

// Rebuilds the choices "1" to number_of_pages, at most kMaxPages; a count of 0 or -1 leaves them
// empty.
void LssBrowser::setup_page_numbers() {
    page_values.clear();
    eng::Array values;
    for (int i = 1; i <= std::min(number_of_pages, kMaxPages); ++i) {
        page_values.push_back(std::to_string(i));
        values.push_back(eng::Variant(page_values.back()));
    }
    // The page choice is an option row (values) or an option button (items).
    eng::Node* row = part(this, "Page");
    set_if(row, "values", values);
    if (auto* o = dynamic_cast<eng::OptionButton*>(row)) {
        // clear loses the selection, so it is read first and then brought into the new range:
        // index 6 with only 3 pages left becomes 2.
        const int shown = o->get_selected();
        o->clear();
        for (const std::string& v : page_values) o->add_item(v);
        o->select(std::clamp(shown, 0, std::max(0, o->get_item_count() - 1)));
    }
}

void LssBrowser::set_filter(int index) {
    filter = std::clamp(index, 0, 3);
    grab_levels();
}

// Turns the choice's index into the service's page number, which starts at 1: index 0 is page 1
// and index 4 is page 5. Clamping before adding keeps the result within 1..kMaxPages.
void LssBrowser::set_page(int index) {
    page_number = std::clamp(index, 0, kMaxPages - 1) + 1;
    grab_levels();
}

void LssBrowser::set_order(int index) {
    order = index == 0 ? -1 : 1;
    grab_levels();
}

// ---------------------------------------------------------------------------------------------
// LssLevelInfo

void LssLevelInfo::bind(eng::ClassBuilder<LssLevelInfo>& b) {
    b.property("has_downloaded", &LssLevelInfo::has_downloaded);
    b.signal("downloaded", &LssLevelInfo::downloaded);
    b.signal("closed", &LssLevelInfo::closed);
    b.signal("level_play", &LssLevelInfo::level_play);
    b.method("close", &LssLevelInfo::close);
    b.method("download_level", &LssLevelInfo::download_level);
    b.method("play_level", &LssLevelInfo::play_level);
    b.method("open_lss", &LssLevelInfo::open_lss);
}

// An empty result means that the id or the folder is unusable; callers must test for it before
// using the path. The id "abc-1" gives the file abc-1.lvl, and thumbnail_path follows the same
// rules.
std::string LssLevelInfo::downloaded_path(const std::string& id) {
    if (!valid_level_id(id)) return "";
    const std::string folder = eng::fs::safe_user_path("custom_levels/downloaded");
    return folder.empty() ? "" : eng::fs::join_inside(folder, id + ".lvl");
}

std::string LssLevelInfo::thumbnail_path(const std::string& id) {
    if (!valid_level_id(id)) return "";
    const std::string folder = eng::fs::safe_user_path("custom_levels/downloaded/thumbnails");
    return folder.empty() ? "" : eng::fs::join_inside(folder, id + ".png");
}

eng::HttpRequest* LssLevelInfo::request() const {
    return dynamic_cast<eng::HttpRequest*>(find_child("DownloadRequest", false, false));
}

eng::HttpRequest* LssLevelInfo::description_request() const {
    return dynamic_cast<eng::HttpRequest*>(find_child("DescriptionRequest", false, false));
}

void LssLevelInfo::_ready() {
    if (root.empty()) root = lss_root();
    request_named(this, "DownloadRequest", kMaxCodeReplyBytes)
        ->request_completed.connect(this, [this](int result, int status, std::vector<std::string>, std::string body) {
            code_retrieved(result, status, body);
        });
    request_named(this, "DescriptionRequest", kMaxDescriptionReplyBytes)
        ->request_completed.connect(this, [this](int result, int status, std::vector<std::string>, std::string body) {
            description_retrieved(result, status, body);
        });
    set_physics_process(true);
}

void LssLevelInfo::show_download_state() {
    set_if(part(this, "Download"), "visible", !has_downloaded);
    set_if(part(this, "OnlinePlay"), "visible", has_downloaded);
}

// saved_stuff outlives play_level, so coming back to the same level restores its picture and
// description without another request. An entry with an empty id also keeps what was saved, which
// is why the code below reads saved_stuff->level and not entry.
void LssLevelInfo::open(const OnlineLevelEntry& entry, const eng::Ref<eng::Texture2D>& thumbnail) {
    download_error.clear();
    description_error.clear();
    // The saved details stand for the level the view showed last (the one played); another
    // level brings its own.
    if (saved_stuff && !entry.id.empty() && saved_stuff->level.id != entry.id) saved_stuff.reset();
    if (!saved_stuff) saved_stuff = SavedStuff{entry, thumbnail, std::nullopt};
    // Downloaded means the file is there: one removed since cannot be played.
    const std::string path = downloaded_path(saved_stuff->level.id);
    has_downloaded = !path.empty() && eng::fs::file_exists(path);
    show();
    set_if(part(this, "Download"), "text", "DOWNLOAD");
    // The picture may have arrived after the details were saved, so the cache is asked again while
    // none is held.
    if (!saved_stuff->level_thumbnail) {
        auto it = OnlineLevelContainer::cached_thumbnails.find(saved_stuff->level.id);
        if (it != OnlineLevelContainer::cached_thumbnails.end()) saved_stuff->level_thumbnail = it->second;
    }
    container_to_play = saved_stuff->level;
    level_id = saved_stuff->level.id;
    set_if(part(this, "DescriptionScroll"), "scroll_pos", 0.0);
    // A saved description is already sanitized and is shown as it is. Otherwise a request starts,
    // but only with a valid id and a root; without them the placeholder text stays.
    if (saved_stuff->description) {
        set_if(part(this, "LSSDescription"), "text", *saved_stuff->description);
    } else {
        set_if(part(this, "LSSDescription"), "text", "Fetching Description...");
        eng::HttpRequest* http = description_request();
        if (http && valid_level_id(level_id) && !root.empty()) {
            http->cancel_request();
            if (http->request(lss_description_url(root, level_id)) != eng::HttpRequest::OK)
                description_error = "the description of level " + level_id + " could not be asked for";
        }
    }
    if (auto* shown = dynamic_cast<OnlineLevelContainer*>(part(this, "SelectedOnlineLevel"))) {
        shown->set_entry(saved_stuff->level);
        shown->level_thumbnail = saved_stuff->level_thumbnail;
        shown->setup_visuals();
    }
    show_download_state();
    const char* focus = has_downloaded ? "OnlinePlay" : "Download";
    if (auto* c = dynamic_cast<eng::Control*>(part(this, focus)); c && c->is_visible_in_tree()) c->grab_focus();
    watch_in_ = 1;
    watching_ = false;
}

// Leaves saved_stuff alone; only going back with the key clears it, so closing the view from code
// still allows the same details to be restored.
void LssLevelInfo::close() {
    hide();
    watching_ = false;
    watch_in_ = -1;
}

void LssLevelInfo::_physics_process(double) {
    if (watch_in_ > 0 && --watch_in_ == 0) {
        watch_in_ = -1;
        watching_ = true;
        return;
    }
    // Read only after the arming step, as in the browser. The view is already hidden when closed
    // is emitted, so a handler may show the list at once.
    if (watching_ && is_visible_in_tree() && eng::Input::get().is_action_just_pressed("ui_back")) {
        // Back to the list: the next level opened fetches its own details.
        saved_stuff.reset();
        close();
        closed.emit();
    }
}

void LssLevelInfo::description_retrieved(int result, int status, const std::string& body) {
    const DescriptionReply reply = parse_description(result == eng::HttpRequest::RESULT_SUCCESS ? status : 0, body);
    if (!reply.ok()) {
        // The view keeps "Fetching Description..." and the details stay without one, so that a
        // later opening asks again.
        description_error = "level " + level_id + ": " + reply.error;
        eng::push_warning("LssLevelInfo: " + description_error);
        return;
    }
    // The text is sanitized before it is shown or saved. It is saved only if the details still
    // belong to level_id; a saved text is what stops the next opening from asking again.
    const std::string text = sanitized(reply.description);
    set_if(part(this, "LSSDescription"), "text", text);
    if (saved_stuff && saved_stuff->level.id == level_id) saved_stuff->description = text;
}

// Only starts the transfer; the result arrives in code_retrieved. Calling it again cancels the
// running download and begins anew. The label changes only after the request was accepted, so a
// refusal leaves "DOWNLOAD" in place.
void LssLevelInfo::download_level() {
    download_error.clear();
    if (!valid_level_id(level_id) || root.empty()) {
        download_error = "no level to download";
        return;
    }
    if (eng::HttpRequest* http = request()) {
        http->cancel_request();
        if (http->request(lss_code_url(root, level_id)) != eng::HttpRequest::OK) {
            download_error = "the code of level " + level_id + " could not be asked for";
            return;
        }
        set_if(part(this, "Download"), "text", "DOWNLOADING...");
    }
}

// download_error is the verdict here: each failing step writes it, and an empty string means the
// level is stored. It must therefore be empty when the download starts, which download_level
// ensures. A failure restores the button's text so the player can try again.
void LssLevelInfo::code_retrieved(int result, int status, const std::string& body) {
    if (result != eng::HttpRequest::RESULT_SUCCESS || status != 200) {
        download_error = "the download of level " + level_id + " failed (status " + std::to_string(status) + ")";
    } else {
        const LevelCodeReply code = level_text_from_code_reply(body);
        if (!code.ok())
            download_error = "level " + level_id + ": " + code.error;
        else if (store_downloaded_level(level_id, code.text, &download_error))
            has_downloaded = true;
    }
    if (!download_error.empty()) {
        eng::push_warning("LssLevelInfo: " + download_error);
        if (Global* g = Global::get()) g->log_error("The level could not be downloaded");
        set_if(part(this, "Download"), "text", "DOWNLOAD");
        return;
    }
    // The thumbnail goes beside the level when it had arrived; a level without one gets none.
    if (auto it = OnlineLevelContainer::cached_thumbnails.find(level_id);
        it != OnlineLevelContainer::cached_thumbnails.end() && it->second) {
        // A picture that cannot be written only causes a warning; the level is already stored, so
        // the download still counts as done and downloaded is emitted.
        const std::string png = thumbnail_path(level_id);
        std::string error;
        if (png.empty() || !eng::fs::make_dirs(png.substr(0, png.find_last_of('/'))) ||
            !eng::fs::write_file_atomic(png, eng::encode_png(it->second->get_image()), &error))
            eng::push_warning("LssLevelInfo: cannot write the thumbnail of level " + level_id + ": " + error);
    }
    show_download_state();
    if (auto* play = dynamic_cast<eng::Control*>(part(this, "OnlinePlay")); play && play->is_visible_in_tree())
        play->grab_focus();
    downloaded.emit();
}

// Plays from the stored file, never from the reply in memory, so a file that has been removed or
// damaged since is noticed here. The reason replaces the description text, and false is returned
// with nothing handed over.
bool LssLevelInfo::play_level() {
    const LevelFileParse parsed = read_level_file(downloaded_path(level_id));
    if (!parsed.ok()) {
        download_error = parsed.error.empty() ? "level " + level_id + " has not been downloaded" : parsed.error;
        set_if(part(this, "LSSDescription"), "text", download_error);
        if (Global* g = Global::get()) g->log_error("The level cannot be played");
        return false;
    }
    // The document, author and name must all be set before level_play is emitted, because its
    // handlers may start the level at once. Watching stops so that the back key no longer acts on
    // this view; open arms it again.
    LevelEditor::level_file = parsed.document;
    watching_ = false;
    const LevelInfo info = read_level_info(parsed.document);
    LevelEditor::level_author = info.author;
    LevelEditor::level_name = info.name;
    level_play.emit();
    return true;
}

bool LssLevelInfo::open_lss() {
    // Refuses when the id or the root is unusable, so the system's shell is never given an
    // incomplete address.
    if (!valid_level_id(level_id) || root.empty()) return false;
    return eng::os::shell_open(lss_page_url(root, level_id));
}

}  // namespace kestrin
