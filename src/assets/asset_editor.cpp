/*
 * Runs a screen on which 8 by 8 tiles from a ROM image are laid out on sprite sheets and saved as
 * a JSON tile map with a PNG template. Choosing a ROM builds the tile atlas, reads the sheet list
 * and loads its first sheet; until then the frame handler does nothing. From there, input moves a
 * brush and edits the tile dictionary, and each edit redraws two previews from the members that
 * make up the current document. Moving to another sheet keeps the unsaved document in a memory
 * cache, while the disk changes when the sheet is saved.
 */
#include "assets/asset_editor.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/containers.h"
#include "engine/ui/file_dialog.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/picture_rects.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(AssetEditor)

void AssetEditor::bind(ClassBuilder<AssetEditor>& b) {
    b.property("list_index", &AssetEditor::list_index).storage = false;
    b.property("tile_index", &AssetEditor::tile_index).storage = false;
    b.method("on_file_selected", &AssetEditor::on_file_selected);
    b.method("cycle_list", &AssetEditor::cycle_list);
    b.method("save_sprite", &AssetEditor::save_sprite);
    b.method("update_palettes", &AssetEditor::update_palettes);
    b.method("toggle_palettes_view", &AssetEditor::toggle_palettes_view);
}

AssetEditor::AssetEditor() { set_process(true); }

namespace {

// "a/b.png" gives "b.png"; a path without a slash comes back whole.
std::string file_name_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every palette id of a palette file in the file's order (the order of the blocks), as the
// default "palettes" of a sheet using it.
Dictionary default_palettes(const std::string& base) {
    // Stays empty when the palette file is missing, is not valid JSON or has no "palettes" object;
    // the base is then still listed, with no ids.
    Array ids;
    if (auto text = fs::read_packaged(AssetRipper::palette_path(base))) {
        JsonParse doc = json_parse(*text);
        const Variant list = doc.ok() ? doc.value.as_dictionary().get("palettes") : Variant();
        if (list.is(VariantType::DICTIONARY))
            for (size_t i = 0; i < list.as_dictionary().size(); ++i) ids.push_back(list.as_dictionary().key_at(i));
    }
    Dictionary d;
    d.set(base, ids);
    return d;
}

// A "palettes" value from a file or the JSON field: a plain list belongs to the base palette.
Dictionary palettes_from(const Variant& v, const std::string& base) {
    if (v.is(VariantType::ARRAY)) {
        Dictionary d;
        d.set(base, v);
        return d;
    }
    // Whatever is neither a list nor an object, nil included, falls back to the ids of the base
    // palette's file.
    return v.is(VariantType::DICTIONARY) ? v.as_dictionary() : default_palettes(base);
}

// Reads a number from loosely typed JSON. A value that is neither an integer nor a finite float
// gives `def`.
int whole_or(const Variant& v, int def) {
    // Clamped while still 64 bits wide, so 5000000000 becomes 1048576 instead of being cut down to
    // an unrelated int.
    if (v.is(VariantType::INT)) return int(std::clamp<int64_t>(v.as_int(), -(1 << 20), 1 << 20));
    // The finite test comes first because converting NaN to int is undefined. Fractions are
    // dropped: 3.9 gives 3.
    if (v.is(VariantType::FLOAT) && std::isfinite(v.as_float())) return int(std::clamp(v.as_float(), -1e6, 1e6));
    return def;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Screen

void AssetEditor::_ready() {
    set_hud_and_touch_controls_visible(get_tree(), false);
    Global* g = Global::get();
    // A ROM path that is already known and loads skips the prompt; one that fails to load falls
    // through to it, so the user can choose another file.
    if (g && !g->rom_path.empty() && on_file_selected(g->rom_path)) return;
    if (auto* label = dynamic_cast<CanvasItem*>(find_child("RomRequired", true, false))) label->show();
    if (auto* buttons = dynamic_cast<CanvasItem*>(find_child("Buttons", true, false))) buttons->hide();
    if (auto* dialog = dynamic_cast<FileDialog*>(find_child("FileDialog", true, false))) dialog->popup();
}

// Undoes the hiding done in _ready(), so that the next scene has its HUD and touch controls.
void AssetEditor::_exit_tree() { set_hud_and_touch_controls_visible(get_tree(), true); }

void AssetEditor::_process(double) {
    // Without a ROM there is neither an atlas to show nor a loaded sheet to edit.
    if (!rom_provided) return;
    Input& in = Input::get();
    Vector2 mouse = in.get_mouse_position(), scroll;
    if (auto* box = dynamic_cast<ScrollContainer*>(find_child("ScrollContainer", true, false))) {
        mouse -= box->get_global_position();
        scroll = Vector2(box->get_scroll_horizontal(), box->get_scroll_vertical());
    }
    move_brush(mouse, scroll, in.is_action_pressed("editor_cam_fast"));
    if (auto* preview = dynamic_cast<Sprite2D*>(find_child("Preview", true, false))) {
        preview->set_visible(brush_visible);
        preview->set_position(Vector2(brush_position.x, brush_position.y));
        preview->region_enabled = true;
        // Must use the same column count as the atlas drawn in on_file_selected(). Tile
        // ATLAS_COLUMNS + 1 lies in column 1, row 1, so its region starts at (8, 8).
        preview->region_rect = Rect2((tile_index % ATLAS_COLUMNS) * 8, (tile_index / ATLAS_COLUMNS) * 8, 8, 8);
        preview->flip_h = flip_h;
        preview->flip_v = flip_v;
        preview->queue_redraw();
    }
    // Off the sheet, no input below may change the tile, the flips or the map. The preview was
    // updated first so that it is hidden by now.
    if (!brush_visible) return;
    // Holding this one action has two effects: the brush snaps to single pixels, and the tile
    // index moves by 8.
    const int step = in.is_action_pressed("editor_cam_fast") ? 8 : 1;
    if (in.is_action_just_pressed("editor_cam_left")) step_tile_index(-step);
    if (in.is_action_just_pressed("editor_cam_right")) step_tile_index(step);
    if (in.is_action_just_pressed("jump_0")) flip_h = !flip_h;
    if (in.is_action_just_pressed("run_0")) flip_v = !flip_v;
    const bool painting = in.is_action_pressed("editor_select");
    // Picking comes before placing, so a pick and a placement in the same frame use the picked
    // tile, flips and, while painting, palette. Without painting the override field keeps its
    // text.
    if (in.is_action_just_pressed("pick_tile")) {
        std::string palette = pick_tile();
        if (painting)
            if (auto* field = dynamic_cast<LineEdit*>(find_child("PaletteOverride", true, false)))
                field->set_text(palette);
    }
    // While painting, a held button acts on each frame, so dragging fills the tiles passed over;
    // otherwise one press places one tile.
    if (painting ? in.is_action_pressed("mb_left") : in.is_action_just_pressed("mb_left")) place_tile(override_text());
    // Runs after placing, so with both buttons down the brush position ends up empty.
    if (painting ? in.is_action_pressed("mb_right") : in.is_action_just_pressed("mb_right")) erase_tile();
}

// A missing field counts as an empty one, which place_tile() takes as no override.
std::string AssetEditor::override_text() const {
    auto* field = dynamic_cast<LineEdit*>(find_child("PaletteOverride", true, false));
    return field ? field->get_text() : std::string();
}

// ---------------------------------------------------------------------------------------------
// ROM and sheets

bool AssetEditor::on_file_selected(const std::string& path) {
    // Both failure paths return before `rom_provided` or the widgets change, so a bad choice
    // leaves the screen as it was.
    auto bytes = fs::read_file(path);
    if (!bytes) {
        push_warning("cannot read the ROM image " + path);
        return false;
    }
    if (!set_rom(std::move(*bytes))) {
        push_warning("the ROM image " + path + " is too short to hold its tile bank");
        return false;
    }
    rom_provided = true;
    if (auto* label = dynamic_cast<CanvasItem*>(find_child("RomRequired", true, false))) label->hide();
    if (auto* buttons = dynamic_cast<CanvasItem*>(find_child("Buttons", true, false))) buttons->show();
    Image atlas(256, 256);
    // Each tile is drawn once, unflipped; the brush preview then needs just a region and the
    // sprite's own flip flags.
    for (int n = 0; n < TILE_COUNT; ++n)
        draw_tile(false, atlas, n, index_to_coords(n, ATLAS_COLUMNS) * 8, PREVIEW_PALETTE);
    atlas_ = Texture2D::create_from_image(std::move(atlas));
    if (auto* preview = dynamic_cast<Sprite2D*>(find_child("Preview", true, false))) preview->set_texture(atlas_);
    sprite_list = read_sprite_list();
    list_index = 0;
    // Step 0 loads without caching first. Any other step would store the members under the first
    // sheet's name before that sheet was loaded.
    cycle_list(0);
    // True means that the ROM was loaded, even if the sheet list was empty and cycle_list() merely
    // warned.
    return true;
}

// Moves `step` places through the list, wrapping at both ends; 0 loads the sheet at the current
// index. The sheet's document comes from the cache, then from its map file, then from a fresh one.
void AssetEditor::cycle_list(int step) {
    if (sprite_list.empty()) {
        push_warning(std::string("the sprite list ") + SPRITE_LIST_PATH + " names no sheets");
        return;
    }
    const int n = int(sprite_list.size());
    if (step != 0) {
        // Must run before the index moves, since the old index names the sheet being left. The
        // clamp is needed because `list_index` is a bound property and can be set from outside.
        cached_sprites.set(sprite_list[size_t(std::clamp(list_index, 0, n - 1))], current_document());
        // The remainder of a negative number is negative in C++, hence the added n. With 5 sheets,
        // index 0 and step -1: -1 % 5 is -1, plus 5 is 4, the last sheet.
        list_index = ((list_index + step) % n + n) % n;
    }
    list_index = std::clamp(list_index, 0, n - 1);
    const std::string& sheet = sprite_list[size_t(list_index)];
    // The cache is asked before the file, so edits not yet saved come back when the user returns
    // to a sheet.
    if (cached_sprites.has(sheet)) return load_sprite(cached_sprites.get(sheet).as_dictionary());
    const std::string map_path = png_path_to_json(sheet);
    // A sheet without a map file is normal and starts afresh silently; a file that is not a JSON
    // object warns first.
    if (auto text = map_path.empty() ? std::nullopt : fs::read_packaged(map_path)) {
        JsonParse doc = json_parse(*text);
        if (doc.ok() && doc.value.is(VariantType::DICTIONARY)) return load_sprite(doc.value.as_dictionary());
        push_warning("sheet tile map " + map_path + " is not a JSON object; starting a new one");
    }
    Dictionary fresh;
    // The path alone is enough, as load_sprite() fills in defaults for the other members.
    fresh.set("source_path", sheet);
    load_sprite(fresh);
}

// Replaces the whole editing state with a document, which may come from the cache, a file or a
// fresh start, so each member is checked and has its own default.
void AssetEditor::load_sprite(const Dictionary& document) {
    const std::string file = png_path_to_json(document.get("source_path").to_string());
    source_path = document.get("source_path").to_string();
    palette_base = document.has("palette_base") ? document.get("palette_base").to_string() : "Tile";
    Variant v;
    // At least 1, because preview_size() divides by it.
    columns = read_map_member(document, "columns", int64_t(4), v, file) ? std::max(1, whole_or(v, 4)) : 4;
    sheet_size = read_map_member(document, "sheet_size", Vector2i(16, 16), v, file) &&
                         (v.is(VariantType::VECTOR2I) || v.is(VariantType::VECTOR2))
                     ? v.as_vector2i()
                     : Vector2i(16, 16);
    palettes = read_map_member(document, "palettes", Variant(), v, file) && !v.is_nil() ? palettes_from(v, palette_base)
                                                                                         : default_palettes(palette_base);
    tiles = read_map_member(document, "tiles", Dictionary{}, v, file) && v.is(VariantType::DICTIONARY) ? v.as_dictionary()
                                                                                                       : Dictionary{};
    // Cleared first, so that a missing or undecodable PNG leaves no template instead of the
    // previous sheet's picture.
    sheet_image_ = Image();
    if (auto png = fs::read_packaged(source_path)) {
        ImageResult decoded = decode_image(*png);
        if (decoded.ok())
            sheet_image_ = std::move(decoded.image);
        else
            push_warning("template sheet " + source_path + " cannot be decoded: " + decoded.error);
    }
    if (auto* shown = dynamic_cast<TextureRect*>(find_child("ImagePreview", true, false)))
        shown->set_texture(sheet_image_.empty() ? Ref<Texture2D>() : Texture2D::create_from_image(sheet_image_));
    show_sheet_name();
    // False because the field still holds the previous sheet's text; applying it would overwrite
    // the members just loaded.
    update_palettes(false);
    // Comes last, as the previews depend on the members and the template set above.
    redraw();
}

void AssetEditor::show_sheet_name() {
    if (auto* label = dynamic_cast<Label*>(find_child("CurSprite", true, false))) {
        std::string text = CUR_SPRITE_TEXT;
        // CUR_SPRITE_TEXT must contain "%s"; without it find() returns npos and replace() throws.
        text.replace(text.find("%s"), 2, file_name_of(source_path));
        label->set_text(text);
    }
}

// Gathers the members under the keys load_sprite() reads. The cache, the previews and the saved
// file all start from this, so a new member has to be added in both places.
Dictionary AssetEditor::current_document() const {
    Dictionary d;
    d.set("source_path", source_path);
    d.set("columns", int64_t(columns));
    d.set("sheet_size", sheet_size);
    d.set("palette_base", palette_base);
    d.set("palettes", palettes);
    d.set("tiles", tiles);
    return d;
}

std::string AssetEditor::document_text() const {
    Dictionary out;
    const Dictionary doc = current_document();
    for (size_t i = 0; i < doc.size(); ++i) {
        const std::string key = doc.key_at(i).to_string();
        const Variant& value = doc.value_at(i);
        // The two plain strings stay as they are. The rest goes through variant_to_text(), since
        // JSON has no vector type and takes only strings as keys, while tiles are keyed by
        // position.
        out.set(key, key == "source_path" || key == "palette_base" ? value : Variant(variant_to_text(value)));
    }
    return json_sorted(out, "", true);
}

// An existing file is overwritten where it was found; a new one goes below the first packaged
// root. With no roots the result is empty, which save_sprite() treats as nowhere to save.
std::string AssetEditor::writable_path(const std::string& packaged_path) {
    std::string found = fs::find_packaged(packaged_path);
    if (!found.empty()) return found;
    const auto& roots = fs::packaged_roots();
    return roots.empty() ? std::string() : fs::join_inside(roots.front(), packaged_path);
}

bool AssetEditor::save_sprite() {
    const std::string map_path = png_path_to_json(source_path);
    const std::string map_file = map_path.empty() ? std::string() : writable_path(map_path);
    const std::string sheet_file = writable_path(source_path);
    // Both destinations are checked before either file is written.
    if (map_file.empty() || sheet_file.empty()) {
        push_warning("sheet " + source_path + " has no place below Assets/Sprites/ to save to");
        return false;
    }
    std::string err;
    fs::make_dirs(map_file.substr(0, map_file.find_last_of('/')));
    // The map goes first, so a failure at the sheet below returns false with the new map already
    // on disk.
    if (!fs::write_file_atomic(map_file, document_text(), &err)) {
        push_warning("sheet tile map " + map_file + " could not be written: " + err);
        return false;
    }
    // Starting from the existing template keeps its pixels outside the placed tiles.
    Image sheet = sheet_image_.empty() ? Image(preview_size().x, preview_size().y) : sheet_image_;
    const Image green = green_image();
    // Both images take their size from preview_size(), so each (x, y) here lies within the sheet
    // as well.
    for (int y = 0; y < green.height; ++y)
        for (int x = 0; x < green.width; ++x)
            if (Image::alpha(green.get(x, y)) != 0) sheet.set(x, y, green.get(x, y));
    fs::make_dirs(sheet_file.substr(0, sheet_file.find_last_of('/')));
    if (!fs::write_file_atomic(sheet_file, encode_png(sheet), &err)) {
        push_warning("template sheet " + sheet_file + " could not be written: " + err);
        return false;
    }
    // Replaced only after the write succeeded, so a failed save keeps the template that was
    // loaded.
    sheet_image_ = std::move(sheet);
    if (auto* shown = dynamic_cast<TextureRect*>(find_child("ImagePreview", true, false)))
        shown->set_texture(Texture2D::create_from_image(sheet_image_));
    return true;
}

// ---------------------------------------------------------------------------------------------
// JSON field

void AssetEditor::update_palettes(bool apply) {
    // With `apply`, the field's text is read into the members first. Either way the field is then
    // rewritten from the members, so the user sees the values as they were accepted.
    auto* field = dynamic_cast<LineEdit*>(find_child("JSONEdit", true, false));
    if (apply && field) {
        JsonParse parsed = json_parse(field->get_text());
        // Returns before any member or the field changes, leaving the typed text to be corrected.
        if (!parsed.ok() || !parsed.value.is(VariantType::DICTIONARY)) {
            push_warning("the palette settings of " + source_path + " are not a JSON object" +
                         (parsed.ok() ? "" : ": " + parsed.error));
            return;
        }
        const Dictionary& d = parsed.value.as_dictionary();
        columns = std::max(1, whole_or(d.get("columns"), 1));
        const Array size = d.get("sheet_size").is(VariantType::ARRAY) ? d.get("sheet_size").as_array() : Array{};
        // [24, 0] gives 24 by 1, while a list without exactly two entries gives 16 by 16.
        sheet_size = size.size() == 2 ? Vector2i(std::max(1, whole_or(size[0], 16)), std::max(1, whole_or(size[1], 16)))
                                      : Vector2i(16, 16);
        palette_base = d.has("palette_base") ? d.get("palette_base").to_string() : "Tile";
        // Needs the new `palette_base` from the line above, because a plain list is filed under
        // it.
        palettes = d.has("palettes") ? palettes_from(d.get("palettes"), palette_base) : default_palettes(palette_base);
        redraw();
    }
    if (!field) return;
    // Holds just the settings that can be edited as text; the source path and the tiles are left
    // out, so applying the field cannot change them. The size is a plain list, the form the apply
    // branch expects.
    Dictionary shown;
    shown.set("columns", int64_t(columns));
    shown.set("sheet_size", Array{int64_t(sheet_size.x), int64_t(sheet_size.y)});
    shown.set("palette_base", palette_base);
    shown.set("palettes", palettes);
    field->set_text(json_tabbed(shown));
}

// The JSON view and the sheet view replace each other: showing one hides the other.
void AssetEditor::toggle_palettes_view(bool show_json) {
    if (auto* json = dynamic_cast<CanvasItem*>(find_child("JSONContainer", true, false))) json->set_visible(show_json);
    if (auto* box = dynamic_cast<CanvasItem*>(find_child("ScrollContainer", true, false))) box->set_visible(!show_json);
}

// ---------------------------------------------------------------------------------------------
// Brush

void AssetEditor::move_brush(const Vector2& mouse, const Vector2& scroll, bool fine) {
    const Vector2 at = mouse + scroll + Vector2(-4, -8);
    const int snap = fine ? 1 : 8;
    // Floor, not truncation: -3 must snap to -8 and so count as outside, where truncation would
    // give 0 and put the brush in the first column.
    brush_position = Vector2i(int(std::floor(at.x / snap)) * snap, int(std::floor(at.y / snap)) * snap);
    // The whole tile has to fit: on a sheet 16 wide, x = 8 is accepted and x = 9 is not.
    brush_visible = brush_position.x >= 0 && brush_position.y >= 0 && brush_position.x + 8 <= sheet_size.x &&
                    brush_position.y + 8 <= sheet_size.y;
}

// Wraps both ways: one step back from 0 gives TILE_COUNT - 1.
void AssetEditor::step_tile_index(int by) { tile_index = ((tile_index + by) % TILE_COUNT + TILE_COUNT) % TILE_COUNT; }

void AssetEditor::place_tile(const std::string& palette_override) {
    // Members in the order the sheet tool writes them, so saved maps diff cleanly.
    Dictionary entry;
    entry.set("flip_h", flip_h);
    entry.set("flip_v", flip_v);
    entry.set("index", int64_t(tile_index));
    // The key is left out when there is no override, and pick_tile() reports such an entry as "".
    if (!palette_override.empty()) entry.set("palette", palette_override);
    // Keyed by exact pixel position: placing again at the same spot replaces the entry, while
    // tiles placed one pixel apart are separate entries and overlap.
    tiles.set(brush_position, entry);
    redraw();
}

void AssetEditor::erase_tile() {
    // The position must match exactly, so a tile placed with the fine snap is found again only at
    // that same pixel. With nothing there, the redraw is spared.
    if (!tiles.has(brush_position)) return;
    tiles.erase(brush_position);
    redraw();
}

// Loads the tile under the brush into the brush and returns its palette override. "" stands for
// both no tile and no override; without a tile the brush stays unchanged.
std::string AssetEditor::pick_tile() {
    if (!tiles.has(brush_position)) return "";
    const Dictionary entry = tiles.get(brush_position).as_dictionary();
    // A map file can hold any number here, so it is forced into the atlas range; a value that is
    // not a number keeps the current tile.
    tile_index = std::clamp(whole_or(entry.get("index"), tile_index), 0, TILE_COUNT - 1);
    flip_h = entry.get("flip_h").as_bool();
    flip_v = entry.get("flip_v").as_bool();
    return entry.has("palette") ? entry.get("palette").to_string() : "";
}

// ---------------------------------------------------------------------------------------------
// Previews

Vector2i AssetEditor::preview_size() const {
    // A template's own size wins, so that the previews line up with it pixel for pixel.
    if (!sheet_image_.empty()) return Vector2i(sheet_image_.width, sheet_image_.height);
    // No template yet: room for every palette block.
    size_t blocks = 0;
    // Counts the ids of all bases together. With 6 ids, 4 columns and a 16 by 16 sheet, 4 blocks
    // go across and (6 + 3) / 4 = 2 down, giving 64 by 32.
    for (size_t i = 0; i < palettes.size(); ++i) blocks += palettes.value_at(i).as_array().size();
    // Fewer blocks than columns make the picture narrower: 2 ids in 4 columns give 2 across. No
    // ids at all still leave room for one block.
    const int across = std::max(1, std::min(columns, int(std::max<size_t>(blocks, 1))));
    const int down = int((std::max<size_t>(blocks, 1) + size_t(columns) - 1) / size_t(columns));
    // Keeps each side at one tile or more and caps it at 4096 pixels, whatever size was typed in.
    return Vector2i(std::clamp(sheet_size.x * across, 8, 4096), std::clamp(sheet_size.y * down, 8, 4096));
}

Image AssetEditor::tiles_image() const {
    const Vector2i size = preview_size();
    Image img(size.x, size.y);
    // Draws from the live document, not the saved file, so unsaved edits are visible.
    paste_sprite(img, current_document(), png_path_to_json(source_path), false);
    return img;
}

Image AssetEditor::green_image() const {
    const Vector2i size = preview_size();
    Image img(size.x, size.y);
    // Fills each visited tile's square with CHROMA_KEY. save_sprite() copies the pixels that are
    // not transparent, so the untouched rest of this image acts as a mask.
    visit_tiles(current_document(), png_path_to_json(source_path), size,
                [&](int, const Vector2i& at, const Palette&, bool, bool) {
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) img.set(at.x + x, at.y + y, CHROMA_KEY);
                });
    return img;
}

// Has to follow each change to the tiles, the layout or the palettes, as both pictures are built
// anew here and nowhere updated in part. If a preview node is missing, its picture is not built.
void AssetEditor::redraw() {
    if (auto* shown = dynamic_cast<TextureRect*>(find_child("TilesPreview", true, false)))
        shown->set_texture(Texture2D::create_from_image(tiles_image()));
    if (auto* shown = dynamic_cast<TextureRect*>(find_child("GreenPreview", true, false)))
        shown->set_texture(Texture2D::create_from_image(green_image()));
}

}  // namespace kestrin
