// Bitmap fonts in the BMFont text format (.fnt with its page pictures), and FontVariation,
// the wrapper whose base font can be swapped at run time so that every label using the
// wrapper follows. Loading "X/Y/Font.fnt" registers with the resource loader; page file names
// must stay inside the font's folder.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/io/texture.h"
#include "engine/render/font.h"

namespace eng {

class FontFile : public Font {
    ENG_CLASS(FontFile, Font)
public:
    struct Glyph {
        Rect2i rect;       // in its page
        Vector2i offset;   // from the pen position at the top of the line
        int advance = 0;
        int page = 0;
    };
    // Supplies the picture of a page given its path inside the font's folder.
    using PageSource = std::function<Ref<Texture2D>(const std::string& path, std::string& error)>;

    // Parses BMFont text. `name` is used in error messages; pages are fetched through pages.
    // Returns null with `error` naming the file, line and value that is wrong.
    static Ref<FontFile> parse(const std::string& text, const std::string& name, const std::string& folder,
                               const PageSource& pages, std::string& error);
    // Loads a packaged .fnt (the loader registered for "fnt").
    static Ref<Resource> load(const std::string& path, std::string& error);

    int get_height() const override { return line_height_; }
    int get_ascent() const override { return base_; }
    double get_string_width(std::string_view text) const override;
    bool has_char(uint32_t cp) const override { return glyphs_.count(cp) != 0; }
    void draw_string(Canvas& canvas, const Vector2& position, std::string_view text,
                     const Color& modulate) const override;
    // The glyph of a character, or null.
    const Glyph* get_glyph(uint32_t cp) const;
    // Extra advance between two characters (0 when none).
    int get_kerning(uint32_t first, uint32_t second) const;
    // Number of page pictures.
    int get_page_count() const { return int(pages_.size()); }

private:
    int line_height_ = 0;
    int base_ = 0;
    std::vector<Ref<Texture2D>> pages_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, int> kerning_;
};

// A font that draws through its base font (null draws nothing), with extra spacing.
class FontVariation : public Font {
    ENG_CLASS(FontVariation, Font)
public:
    static void bind(ClassBuilder<FontVariation>& b);
    Signal<> changed;

    // The font drawn through.
    Ref<Font> get_base_font() const { return base_; }
    // Swaps the base font (every user follows); emits changed.
    void set_base_font(const Ref<Font>& f);
    int spacing_glyph = 0;  // extra pixels after each character

    int get_height() const override { return base_ ? base_->get_height() : 0; }
    int get_ascent() const override { return base_ ? base_->get_ascent() : 0; }
    double get_string_width(std::string_view text) const override;
    bool has_char(uint32_t cp) const override { return base_ && base_->has_char(cp); }
    void draw_string(Canvas& canvas, const Vector2& position, std::string_view text,
                     const Color& modulate) const override;

private:
    Ref<Font> base_;
};

}  // namespace eng
