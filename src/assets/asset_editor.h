// AssetEditor: the development screen on which the sheet tile maps of the ROM pipeline are
// authored. No menu leads here (start it with --scene Scenes/Levels/AssetEditor). For each
// template sheet of the sprite list it shows the sheet, lets the author place ROM tiles with
// flips and a palette on the first palette block, previews the painted result, and saves the
// tile map together with a pure-green mask painted into the template sheet, so that generation
// finds green exactly where its tiles go.
#pragma once

#include <string>
#include <vector>

#include "assets/asset_ripper.h"
#include "engine/core/variant.h"
#include "engine/io/texture.h"

namespace kestrin {

class AssetEditor : public AssetRipper {
    ENG_CLASS(AssetEditor, AssetRipper)
public:
    static constexpr const char* CUR_SPRITE_TEXT = "Current Sprite:\n%s";
    static constexpr int ATLAS_COLUMNS = 32;

    static void bind(eng::ClassBuilder<AssetEditor>& b);
    AssetEditor();

    // Sheet paths of the sprite list and the one being edited.
    std::vector<std::string> sprite_list;
    int list_index = 0;
    // Sheet path -> unsaved tile map document of sheets visited in this run.
    eng::Dictionary cached_sprites;
    bool rom_provided = false;

    // The tile map being edited. tiles: Vector2i position -> {"index", "flip_h", "flip_v"
    // [, "palette"]}; palettes: palette name -> list of palette ids.
    std::string source_path;
    int columns = 4;
    eng::Vector2i sheet_size{16, 16};
    std::string palette_base = "Tile";
    eng::Dictionary palettes;
    eng::Dictionary tiles;

    // The brush: a ROM tile number (0-511), its flips, and where it would go.
    int tile_index = 0;
    bool flip_h = false;
    bool flip_v = false;
    eng::Vector2i brush_position;
    bool brush_visible = false;

    // Loads a ROM image from a file: the atlas of all tiles becomes the brush's picture and the
    // first sheet of the sprite list opens. False (with a warning naming the file) when the file
    // cannot be read or holds no whole CHR bank.
    bool on_file_selected(const std::string& path);
    // Keeps the current document for this run, moves through the sprite list by step (wrapping)
    // and opens that sheet: the kept document, else its tile map file, else a new one.
    void cycle_list(int step);
    // Opens a tile map document (members as in the file, values typed or in the value notation).
    void load_sprite(const eng::Dictionary& document);
    // The document being edited, with typed values.
    eng::Dictionary current_document() const;
    // The document as it is written: compact JSON, sorted members, every value but the two
    // texts in the typed value notation, a line break at the end.
    std::string document_text() const;
    // Writes the tile map and paints the green mask into the template sheet. False, with a
    // warning naming the file, when either cannot be written.
    bool save_sprite();
    // Refills the JSON field with {"columns", "sheet_size", "palette_base", "palettes"}; with
    // apply, first takes those values from the field. Text that is not a JSON object is left in
    // the field with a warning and changes nothing.
    void update_palettes(bool apply);
    // Shows the JSON field in place of the previews, or the previews again.
    void toggle_palettes_view(bool show_json);

    // Brush operations, as the mouse and the keys drive them.
    // The brush follows the mouse (local to the previews) plus the scroll offsets, snapped to
    // 8 px (1 px when fine); it hides when it would reach past the first palette block.
    void move_brush(const eng::Vector2& mouse, const eng::Vector2& scroll, bool fine);
    // Steps the tile number, wrapping within 0-511.
    void step_tile_index(int by);
    // Places the brush's tile at the brush (with "palette" when the override text is not empty).
    void place_tile(const std::string& palette_override);
    // Removes the tile at the brush.
    void erase_tile();
    // Takes the number and flips of the tile under the brush; returns its palette ("" when it
    // has none or nothing is there).
    std::string pick_tile();

    // The painted tiles (no chroma key, on a clear image) and the green mask, at the sheet's size.
    eng::Image tiles_image() const;
    eng::Image green_image() const;
    // Where a packaged path is written: over the file where it is found, else into the first
    // packaged root.
    static std::string writable_path(const std::string& packaged_path);

    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    eng::Image sheet_image_;
    eng::Ref<eng::Texture2D> atlas_;
    // The palette override field's text, or "".
    std::string override_text() const;
    eng::Vector2i preview_size() const;
    void redraw();
    void show_sheet_name();
};

}  // namespace kestrin
