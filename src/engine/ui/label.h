// Label: text in a font (the "font" theme font: an override, a parent's, or the default),
// with alignment, upper-casing, wrapping by words or anywhere, and a shadow drawn first at
// shadow_offset in font_shadow_color (fully transparent: no shadow). The text is a translation
// key unless auto_translate is off: what is shown is its text in the current locale (a text
// that is no key shows as it stands).
#pragma once

#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace eng {

class Label : public Control {
    ENG_CLASS(Label, Control)
public:
    enum class HAlign { LEFT, CENTER, RIGHT };
    enum class VAlign { TOP, CENTER, BOTTOM };
    enum class Autowrap { OFF, ARBITRARY, WORD, WORD_SMART };
    static void bind(ClassBuilder<Label>& b);
    Label();

    // The text as set.
    const std::string& get_text() const { return text_; }
    // Changes the text (the minimum size follows).
    void set_text(const std::string& t);
    // Whether the text is shown upper-cased.
    bool is_uppercase() const { return uppercase_; }
    // Shows the text upper-cased or as set.
    void set_uppercase(bool u);
    // Whether the text is looked up as a translation key.
    bool is_auto_translate() const { return auto_translate_; }
    void set_auto_translate(bool on);
    // How lines are wrapped.
    Autowrap get_autowrap_mode() const { return autowrap_; }
    // Changes the wrapping.
    void set_autowrap_mode(Autowrap m);
    HAlign horizontal_alignment = HAlign::LEFT;
    VAlign vertical_alignment = VAlign::TOP;
    bool clip_text = false;
    int visible_characters = -1;  // -1: all

    // Theme values read when drawing.
    Color get_font_color() const { return get_theme_color("font_color", Color(1, 1, 1, 1)); }
    // The shadow colour (transparent: no shadow).
    Color get_font_shadow_color() const { return get_theme_color("font_shadow_color", Color(0, 0, 0, 0)); }
    void set_font_shadow_color(const Color& c) { add_theme_color_override("font_shadow_color", c); }
    // Where the shadow is drawn relative to the text.
    Vector2 get_shadow_offset() const {
        return Vector2(get_theme_constant("shadow_offset_x", 1), get_theme_constant("shadow_offset_y", 1));
    }

    // The text as shown (translated, upper-cased when asked).
    std::string get_shown_text() const;
    // The lines after wrapping at the current width.
    std::vector<std::string> get_lines() const;
    // Number of lines after wrapping.
    int get_line_count() const { return int(get_lines().size()); }
    // Distance between two lines.
    int get_line_height() const;
    Vector2 get_minimum_size() const override;
    bool clips_children() const override { return clip_contents || clip_text; }
    void _draw(Canvas& canvas) override;

protected:
    // A wrapped label needs more or fewer lines when its width changes.
    void _size_changed() override;

private:
    std::string text_;
    bool uppercase_ = false;
    bool auto_translate_ = true;
    Autowrap autowrap_ = Autowrap::OFF;
};

// After a change of locale: every control under root measures its text again.
void retranslate_tree(Node* root);

// Upper-cases ASCII and the Latin-1 and common Latin Extended-A letters of UTF-8 text.
std::string to_upper_utf8(const std::string& s);

}  // namespace eng
