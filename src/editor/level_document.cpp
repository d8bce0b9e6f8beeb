/*
 * Turns sublevels into the JSON level document and back, and reads and writes its files. On
 * saving, save_level has encode_sublevel sort the tiles, collect records by layer and chunk and
 * pack each collection; write_level_file then stores the text. On loading, read_level_file and
 * parse_level_file accept or refuse a document as a whole, after which load_sublevel unpacks one
 * sublevel and skips bad parts with a warning. Saving turns scenes into ids through the entity id
 * map and loading turns them back, so both need maps that agree.
 */
#include "editor/level_document.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <map>

#include "editor/level_records.h"
#include "editor/packed_string.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace kestrin {

namespace {

using eng::Array;
using eng::Dictionary;
using eng::Variant;
using eng::VariantType;

// The plain record text of one chunk, with tiles and entities kept apart because each run is
// compressed on its own.
struct ChunkRuns {
    int64_t key = 0;
    std::string tiles;
    std::string entities;
};

// The chunks of one layer in the order they were made.
class LayerChunks {
public:
    // Finds the chunk of a key or makes it. Records that arrive sorted by column often hit the
    // same chunk again, and last_ answers those without a map lookup. The index stores positions
    // and not pointers, because chunks_ may move when it grows; for the same reason the returned
    // reference holds only until another chunk is added.
    ChunkRuns& at(int64_t key) {
        if (last_ < chunks_.size() && chunks_[last_].key == key) return chunks_[last_];
        // Offers the position a new chunk would get. For a known key the stored position stays as
        // it is and fresh is false, so nothing is added.
        auto [it, fresh] = index_.try_emplace(key, chunks_.size());
        if (fresh) chunks_.push_back({key, {}, {}});
        last_ = it->second;
        return chunks_[last_];
    }
    Dictionary pack() const {
        Dictionary layer;
        // Both members are written for each chunk, so one that holds only entities still gets a
        // "Tiles" text, made from an empty run.
        for (const auto& c : chunks_)
            layer[std::to_string(c.key)] =
                Dictionary{{"Tiles", compress_string(c.tiles)}, {"Entities", compress_string(c.entities)}};
        return layer;
    }

private:
    std::vector<ChunkRuns> chunks_;
    std::map<int64_t, size_t> index_;
    // Starts beyond any position, so the first call of at fails the bounds test and goes to the
    // index.
    size_t last_ = size_t(-1);
};

// A checked tile record and its place in the written order.
struct Item {
    // The row digit takes the low 8 bits, the column the next 32 and the layer the bits from 40
    // up, so comparing keys as plain numbers gives the written order.
    uint64_t key;  // layer, column, row digit
    // There is no room for a terminator, so the record must be appended with its length.
    char record[6];
};

// Least-significant-byte-first radix sort on the keys: stable (two records of one cell, which
// no tile map holds, keep their order) and linear, where a comparison sort of a full level's
// tiles was the largest cost of a save. Bytes that are the same in every key are skipped.
void radix_sort(std::vector<Item>& items) {
    std::vector<Item> scratch(items.size());
    // Six passes of 8 bits cover the row byte, the four column bytes and one byte of layer. A
    // wider key would need a higher limit here.
    for (int shift = 0; shift < 48; shift += 8) {
        // Counts are kept one slot above their byte, so the running sum turns count[b] into the
        // first output place for byte b. For the bytes 3, 5, 3, count[4] is 2 and count[6] is 1;
        // after the sum count[3] is 0 and count[5] is 2, so the 3s go to places 0 and 1 and the 5
        // to place 2.
        size_t count[257] = {};
        for (const Item& it : items) ++count[((it.key >> shift) & 0xff) + 1];
        // One bucket holding all items means that this byte orders nothing. For an empty list the
        // zero counts equal the size, so each pass is skipped.
        if (std::find(count + 1, count + 257, items.size()) != count + 257) continue;
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (const Item& it : items) scratch[count[(it.key >> shift) & 0xff]++] = it;
        // After the swap items again holds the latest order, so a skipped pass needs no copying.
        items.swap(scratch);
    }
}

std::string sublevel_where(const std::string& where, int index) {
    return where + " sublevel " + std::to_string(index);
}

std::string chunk_where(const std::string& where, int layer, const std::string& key) {
    return where + " layer " + std::to_string(layer) + " chunk \"" + key + "\"";
}

const Variant& member(const Variant& v, const char* key) {
    // Stands in for a missing member, so callers can ask for a member of a member without checking
    // each step. The result may refer into v and must not outlive it.
    static const Variant nil;
    return v.is(VariantType::DICTIONARY) ? v.as_dictionary().get(key) : nil;
}

// The first chunk key of any sublevel's layers that names a chunk the editor cannot reach, as
// a message; "" when there is none. Keys that are no chunk index at all are left to the
// loader, which skips them.
std::string chunk_outside_editing_area(const Variant& document) {
    const Variant& levels = member(document, "Levels");
    if (!levels.is(VariantType::ARRAY)) return {};
    // Sublevels and layers past the fixed counts are not looked at, as load_sublevel does not read
    // them either.
    for (size_t s = 0; s < levels.as_array().size() && s < size_t(kSubLevelCount); ++s) {
        const Variant& layers = member(levels.as_array()[s], "Layers");
        if (!layers.is(VariantType::ARRAY)) continue;
        for (size_t l = 0; l < layers.as_array().size() && l < size_t(kLevelLayerCount); ++l) {
            const Variant& layer = layers.as_array()[l];
            if (!layer.is(VariantType::DICTIONARY)) continue;
            const Dictionary& chunks = layer.as_dictionary();
            for (size_t c = 0; c < chunks.size(); ++c) {
                const std::string& key = chunks.key_at(c).as_string();
                const auto chunk = parse_chunk_key(key);
                if (chunk && (*chunk < kFirstAreaChunk || *chunk > kLastAreaChunk))
                    return "sublevel " + std::to_string(s) + " layer " + std::to_string(l) + ": chunk \"" + key +
                           "\" lies outside the editing area (chunks " + std::to_string(kFirstAreaChunk) +
                           " to " + std::to_string(kLastAreaChunk) + ")";
            }
        }
    }
    return {};
}

// Makes "Levels" an array of exactly five elements.
Array& levels_of(Dictionary& doc, const std::string& where) {
    Variant& levels = doc["Levels"];
    if (!levels.is(VariantType::ARRAY)) {
        // A nil member is filled in silently; a value of another type gets a warning because its
        // content is lost.
        if (!levels.is_nil()) eng::push_warning(where + ": \"Levels\" is not an array; replaced");
        levels = Array{};
    }
    Array& arr = levels.array_ref();
    if (arr.size() != size_t(kSubLevelCount)) {
        if (arr.size() > size_t(kSubLevelCount))
            eng::push_warning(where + ": \"Levels\" has " + std::to_string(arr.size()) +
                              " sublevels; extra ones dropped");
        arr.resize(kSubLevelCount);
    }
    // Places added by the resize become empty objects, which load_sublevel takes as never saved.
    // Existing objects are kept, so saving one sublevel leaves the others as they were.
    for (size_t i = 0; i < arr.size(); ++i)
        if (!arr[i].is(VariantType::DICTIONARY)) arr[i] = Dictionary{};
    return arr;
}

// The largest member count of any object in a JSON text, counted without parsing it: ':' outside
// strings, per open '{'. Malformed text only needs a count that is not too small.
size_t widest_object(std::string_view text) {
    std::vector<size_t> open;
    size_t widest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{') {
            open.push_back(0);
        } else if (c == '}') {
            if (!open.empty()) open.pop_back();
        } else if (c == ':' && !open.empty()) {
            // A colon counts for the innermost open object. In {"a":1,"b":{"c":2}} the outer
            // object reaches 2 and the inner one 1, so the result is 2.
            widest = std::max(widest, ++open.back());
        }
    }
    return widest;
}

}  // namespace

eng::Vector2 LoadedEntity::position() const {
    // Cells are 16 pixels wide and 8 leads to the centre: tile (2, 3) with offset (0, 8) lies at
    // (40, 64).
    return {double(tile.x) * 16 + 8 + offset.x, double(tile.y) * 16 + 8 + offset.y};
}

eng::Variant new_level_document() {
    Array levels;
    for (int i = 0; i < kSubLevelCount; ++i) levels.push_back(Dictionary{});
    return Dictionary{{"Info", Dictionary{}}, {"Levels", levels}};
}

eng::Dictionary encode_sublevel(const SubLevel& sublevel, const EntityIDMap& map, const std::string& where) {
    std::vector<LayerChunks> layers(kLevelLayerCount);
    std::string error;

    // Tiles by layer, column, row. One sequential pass checks each tile and makes its record,
    // so the sort moves small items and never goes back to the (often hash-ordered) cells.
    std::vector<Item> items;
    items.reserve(sublevel.tiles.size());
    for (const LevelTile& t : sublevel.tiles) {
        // Left out without a warning, unlike the tiles refused below.
        if (t.source == kBoundaryTileSource) continue;
        // The layer later serves as an index into layers, so it has to be in range before it goes
        // into the key.
        if (t.layer < 0 || t.layer >= kLevelLayerCount) {
            eng::push_warning(where + ": tile on layer " + std::to_string(t.layer) + " not stored");
            continue;
        }
        Item item;
        // A refused cell never reaches the key below, which relies on the row fitting into its low
        // 8 bits; a larger number would spill into the column.
        if (!write_tile_record(item.record, t.cell, t.source, t.atlas, &error)) {
            eng::push_warning(where + " layer " + std::to_string(t.layer) + ": " + error + "; not stored");
            continue;
        }
        // Flipping the sign bit makes signed columns sort correctly as unsigned numbers: -1
        // becomes 0x7fffffff and 0 becomes 0x80000000. Without it negative columns would come
        // after the positive ones.
        item.key = (uint64_t(t.layer) << 40) | (uint64_t(uint32_t(t.cell.x) ^ 0x80000000u) << 8) |
                   uint64_t(t.cell.y + kRowOffset);
        items.push_back(item);
    }
    radix_sort(items);
    for (const Item& item : items) {
        // Layer and column are taken back out of the key, the second flip undoing the first, so
        // the tile itself is not needed again.
        const auto layer = size_t(item.key >> 40);
        const auto column = int32_t(uint32_t((item.key >> 8) & 0xffffffffu) ^ 0x80000000u);
        layers[layer].at(chunk_of_column(column)).tiles.append(item.record, 6);
    }

    // Entities keep the order of the sublevel and are not sorted. They come after the tiles, so a
    // chunk without tiles is made after the layer's chunks that have some.
    for (const LevelEntity& e : sublevel.entities) {
        if (e.layer < 0 || e.layer >= kLevelLayerCount) {
            eng::push_warning(where + ": entity " + e.scene + " on layer " + std::to_string(e.layer) +
                              " not stored");
            continue;
        }
        const std::string id = map.get_map_id(e.scene);
        if (id.empty())
            eng::push_warning(where + ": entity scene " + e.scene + " has no id in the entity id map");
        const std::string entity_where = where + " entity " + e.scene;
        const std::string fields = property_fields(e.properties, map, entity_where);
        std::string run;
        // The record is built in a string of its own and joined to the chunk only on success, so a
        // refused entity leaves no partial text there.
        if (!append_entity_record(run, e.tile, id, fields, &error)) {
            eng::push_warning(entity_where + ": " + error + "; not stored");
            continue;
        }
        layers[size_t(e.layer)].at(chunk_of_column(e.tile.x)).entities += run;
    }

    Array layer_objects;
    // Layers without content are written too, as a layer's place in the array is its number on
    // loading.
    for (const auto& l : layers) layer_objects.push_back(l.pack());
    return Dictionary{{"Layers", layer_objects},
                      {"Data", encode_data_string(sublevel.data, where)},
                      {"BG", encode_bg_string(sublevel.bg, where)}};
}

eng::Variant& save_level(eng::Variant& document, int sub_level_id, const SubLevel& sublevel,
                         const LevelInfo& info, const std::string& version, const EntityIDMap& map,
                         const std::string& where) {
    // Done before the index is checked, so even a refused sublevel leaves an object in document.
    if (!document.is(VariantType::DICTIONARY)) document = new_level_document();
    if (sub_level_id < 0 || sub_level_id >= kSubLevelCount) {
        eng::push_warning(where + ": sublevel " + std::to_string(sub_level_id) +
                          " is outside 0..4; not stored");
        return document;
    }
    Dictionary& doc = document.dictionary_ref();
    Array& levels = levels_of(doc, where);
    // The old sublevel is replaced as a whole and not merged, so chunks that have become empty
    // disappear from the document.
    levels[size_t(sub_level_id)] = encode_sublevel(sublevel, map, sublevel_where(where, sub_level_id));
    // "Info" and "Version" describe the whole document, so saving any sublevel replaces them.
    // Members of an older "Info" beyond these four are not kept.
    doc["Info"] = Dictionary{{"Name", info.name},
                             {"Author", info.author},
                             {"Description", info.description},
                             {"Difficulty", info.difficulty}};
    doc["Version"] = version;
    return document;
}

LoadedSubLevel load_sublevel(const eng::Variant& document, int index, const EntityIDMap& map,
                             const LevelData& data, const BackgroundSettings& bg, const std::string& where) {
    LoadedSubLevel out;
    // The caller's settings go in first, so each early return hands them back, and the "Data" and
    // "BG" texts are applied on top of them.
    out.data = data;
    out.bg = bg;
    if (!document.is(VariantType::DICTIONARY)) {
        eng::push_warning(where + ": level file is not a JSON object; nothing loaded");
        return out;
    }
    if (index < 0 || index >= kSubLevelCount) {
        eng::push_warning(where + ": sublevel " + std::to_string(index) + " is outside 0..4; nothing loaded");
        return out;
    }
    const Variant& levels = member(document, "Levels");
    if (!levels.is(VariantType::ARRAY) || levels.as_array().size() <= size_t(index)) {
        eng::push_warning(where + ": \"Levels\" has no sublevel " + std::to_string(index) +
                          "; nothing loaded");
        return out;
    }
    const Variant& sub = levels.as_array()[size_t(index)];
    const std::string swhere = sublevel_where(where, index);
    if (!sub.is(VariantType::DICTIONARY)) {
        eng::push_warning(swhere + " is not an object; nothing loaded");
        return out;
    }
    if (sub.as_dictionary().empty()) return out;  // never saved
    // Set before the content is read, so it says that something was stored here and not that all
    // of it could be loaded.
    out.saved = true;

    const Variant& layers = member(sub, "Layers");
    if (!layers.is(VariantType::ARRAY)) {
        eng::push_warning(swhere + ": \"Layers\" is not an array; no tiles or entities loaded");
    } else {
        const Array& layer_arr = layers.as_array();
        if (layer_arr.size() > size_t(kLevelLayerCount))
            eng::push_warning(swhere + ": \"Layers\" has " + std::to_string(layer_arr.size()) +
                              " layers; extra ones ignored");
        // Unpacked bytes still allowed, shared by all layers and chunks of the sublevel. It limits
        // how much memory small packed texts can ask for together, while kMaxUnpackedRun limits
        // each text.
        size_t budget = kMaxUnpackedSubLevel;
        std::string error;
        // One set of taken cells per layer, so entities on different layers may share a cell.
        std::array<std::unordered_set<eng::Vector2i, eng::Vector2iHash>, kLevelLayerCount> occupied;
        size_t over_cap = 0;
        for (int l = 0; l < kLevelLayerCount && size_t(l) < layer_arr.size(); ++l) {
            const Variant& layer = layer_arr[size_t(l)];
            if (!layer.is(VariantType::DICTIONARY)) {
                eng::push_warning(swhere + ": layer " + std::to_string(l) + " is not an object; skipped");
                continue;
            }
            const Dictionary& chunks = layer.as_dictionary();
            for (size_t c = 0; c < chunks.size(); ++c) {
                const std::string& key = chunks.key_at(c).as_string();
                const std::string cwhere = chunk_where(swhere, l, key);
                const auto chunk = parse_chunk_key(key);
                if (!chunk) {
                    eng::push_warning(cwhere + ": key is not a chunk index; skipped");
                    continue;
                }
                const Variant& value = chunks.value_at(c);
                // Asking before the type check is fine, as member gives nil for a value that is no
                // object. A missing text is accepted; a member of another type makes the chunk
                // fail the check.
                const Variant& tiles_v = member(value, "Tiles");
                const Variant& ents_v = member(value, "Entities");
                if (!value.is(VariantType::DICTIONARY) ||
                    !(tiles_v.is_nil() || tiles_v.is(VariantType::STRING)) ||
                    !(ents_v.is_nil() || ents_v.is(VariantType::STRING))) {
                    eng::push_warning(cwhere + ": not an object of two texts; skipped");
                    continue;
                }
                eng::BytesResult tiles =
                    decompress_string(tiles_v.as_string(), std::min(budget, kMaxUnpackedRun));
                if (!tiles.ok()) {
                    eng::push_warning(cwhere + ": \"Tiles\" " + tiles.error + "; chunk skipped");
                    continue;
                }
                // The entities may use what the tiles left: with 1000 bytes allowed, 300 of tiles
                // and 200 of entities leave 500 for the next chunk. No record is read until both
                // texts are unpacked, so a failure in either drops the whole chunk.
                const size_t left = budget - tiles.bytes.size();
                eng::BytesResult ents =
                    decompress_string(ents_v.as_string(), std::min(left, kMaxUnpackedRun));
                if (!ents.ok()) {
                    eng::push_warning(cwhere + ": \"Entities\" " + ents.error + "; chunk skipped");
                    continue;
                }
                budget = left - ents.bytes.size();

                size_t count = 0, bad = 0;
                for_each_record(tiles.bytes, [&](std::string_view rec) {
                    // Once the limit is reached, further records are only counted and not parsed,
                    // which gives one warning for all of them. Records refused by the parser do
                    // not use up the limit.
                    if (count >= kMaxRecordsPerChunk) {
                        ++bad;
                        return;
                    }
                    auto t = parse_tile_record(rec, *chunk, &error);
                    if (!t) {
                        eng::push_warning(cwhere + ": " + error + "; skipped");
                        return;
                    }
                    ++count;
                    out.tiles.push_back({l, t->cell, t->source, t->atlas, 0});
                });
                if (bad)
                    eng::push_warning(cwhere + ": more than " + std::to_string(kMaxRecordsPerChunk) +
                                      " tile records; " + std::to_string(bad) + " skipped");
                // Entities get a limit of their own, so the count starts again.
                count = bad = 0;
                for_each_record(ents.bytes, [&](std::string_view rec) {
                    if (count >= kMaxRecordsPerChunk) {
                        ++bad;
                        return;
                    }
                    auto e = parse_entity_record(rec, *chunk, &error);
                    if (!e) {
                        eng::push_warning(cwhere + ": " + error + "; skipped");
                        return;
                    }
                    // Raised before the checks below, so an entity turned away by the cap, its id
                    // or its cell still counts towards the chunk's limit.
                    ++count;
                    if (out.entities.size() >= kMaxEntitiesPerSubLevel) {
                        ++over_cap;
                        return;
                    }
                    // The id is resolved before the cell is claimed, so a record with an unknown
                    // id does not keep a later one off the same cell.
                    const EntityIDEntry* entry = map.find(e->id);
                    if (!entry) {
                        eng::push_warning(cwhere + ": entity id \"" + e->id +
                                          "\" is not in the entity id map; skipped");
                        out.screen_errors.emplace_back(kMissingEntityIdError);
                        return;
                    }
                    // insert reports false for a cell that is already in the set, so the first
                    // entity on it stays.
                    if (!occupied[size_t(l)].insert(e->tile).second) {
                        eng::push_warning(cwhere + ": a second entity at (" + std::to_string(e->tile.x) + ", " +
                                          std::to_string(e->tile.y) + "); skipped");
                        return;
                    }
                    LoadedEntity le;
                    le.layer = l;
                    le.tile = e->tile;
                    // Moved only here, because the lookup and the warnings above still read the
                    // id.
                    le.id = std::move(e->id);
                    le.scene = entry->scene;
                    le.offset = entry->offset;
                    le.is_player = entry->scene == kPlayerScene;
                    le.fields = std::move(e->fields);
                    out.entities.push_back(std::move(le));
                });
                if (bad)
                    eng::push_warning(cwhere + ": more than " + std::to_string(kMaxRecordsPerChunk) +
                                      " entity records; " + std::to_string(bad) + " skipped");
            }
        }
        // Reported once for the whole sublevel, both in the log and in screen_errors.
        if (over_cap) {
            const std::string msg = swhere + ": more than " + std::to_string(kMaxEntitiesPerSubLevel) +
                                    " entities; " + std::to_string(over_cap) + " left out";
            eng::push_warning(msg);
            out.screen_errors.push_back(msg);
        }
    }

    // Settings are read even when "Layers" was unusable, so a sublevel can load its settings
    // without any tiles.
    const Variant& data_v = member(sub, "Data");
    if (data_v.is(VariantType::STRING))
        apply_data_string(data_v.as_string(), out.data, swhere);
    else
        eng::push_warning(swhere + ": \"Data\" is not a text; level settings kept");
    const Variant& bg_v = member(sub, "BG");
    if (bg_v.is(VariantType::STRING))
        apply_bg_string(bg_v.as_string(), out.bg, swhere);
    else
        eng::push_warning(swhere + ": \"BG\" is not a text; background settings kept");
    return out;
}

LevelInfo read_level_info(const eng::Variant& document) {
    LevelInfo info;
    const Variant& v = member(document, "Info");
    info.name = member(v, "Name").as_string();
    info.author = member(v, "Author").as_string();
    info.description = member(v, "Description").as_string();
    const Variant& d = member(v, "Difficulty");
    // Clamped while still a floating-point number, so a huge value cannot overflow the conversion
    // to int. 2.9 becomes 2 and 7.5 becomes 4; a value that is no number leaves the default.
    if (d.is_num()) info.difficulty = int(std::clamp(d.as_float(), 0.0, 4.0));
    return info;
}

LevelFileParse parse_level_file(std::string_view text, const std::string& where) {
    LevelFileParse out;
    // Counted on the raw text, so a document with too wide an object is refused before the parser
    // runs.
    if (widest_object(text) > kMaxObjectMembers) {
        out.error = where + ": not a level file: an object has more than " +
                    std::to_string(kMaxObjectMembers) + " members";
        return out;
    }
    eng::JsonParse p = eng::json_parse(text);
    if (!p.ok()) {
        out.error = where + ": not a level file: " + p.error;
        return out;
    }
    if (!p.value.is(VariantType::DICTIONARY)) {
        out.error = where + ": not a level file: the document is not a JSON object";
        return out;
    }
    // The whole file is refused here, since load_sublevel does not compare chunk keys with the
    // editing area itself.
    if (std::string outside = chunk_outside_editing_area(p.value); !outside.empty()) {
        out.error = where + ": " + outside;
        return out;
    }
    // Filled only after all checks have passed; each failure above returns with error set and no
    // document.
    out.document = std::move(p.value);
    return out;
}

LevelFileParse read_level_file(const std::string& path) {
    // One byte more than allowed is requested: getting it proves that the file is too large
    // without reading the rest.
    auto text = eng::fs::read_file_head(path, kMaxLevelFileBytes + 1);
    if (!text) return {{}, path + ": cannot be read"};
    if (text->size() > kMaxLevelFileBytes)
        return {
            {},
            path + ": larger than " + std::to_string(kMaxLevelFileBytes >> 20) + " MiB, not a level file"};
    return parse_level_file(*text, path);
}

std::string level_file_text(const eng::Variant& document) {
    return eng::json_compact(document);
}

std::string clean_level_file_name(std::string_view file_name) {
    std::string out;
    for (char c : file_name) {
        if (c == '<' || c == '>' || c == ':' || c == '?' || c == '!' || c == '/') continue;
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
        // otherwise be negative and be dropped as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
        out += c;
    }
    return out;
}

bool write_level_file(const eng::Variant& document, std::string_view file_name, std::string* error) {
    const std::string name = clean_level_file_name(file_name);
    // Tested after the cleaning, which can itself produce such names: "<>" becomes empty and ".?."
    // becomes "..".
    if (name.empty() || name == "." || name == "..") {
        if (error) *error = "level file name \"" + std::string(file_name) + "\" leaves no usable name";
        return false;
    }
    const std::string relative = std::string(kCustomLevelsDir) + "/" + name;
    std::string why;
    if (!eng::fs::write_user_file(relative, level_file_text(document), &why)) {
        // The caller may pass no error string. When the write gives no reason, both messages fall
        // back to the path.
        if (error) *error = why.empty() ? "cannot write " + relative : why;
        eng::push_warning("level not saved: " + (why.empty() ? relative : why));
        return false;
    }
    eng::print_line("saved");
    return true;
}

}  // namespace kestrin
