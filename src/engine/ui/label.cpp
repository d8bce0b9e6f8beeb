/*
 * Turns a stored text into drawn lines, computing them again on each request instead of caching
 * them. get_shown_text translates and upper-cases, get_lines splits the result at line breaks and
 * wraps it to the current width, and both get_minimum_size and _draw work from those lines, so the
 * measured height agrees with what is drawn. Setters that affect the measure call
 * update_minimum_size, and so does a change of width when wrapping is on.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utf8.h"
#include "engine/io/translation.h"
#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(Label)


std::string to_upper_utf8(const std::string& s) { return utf8_to_upper(s); }

void Label::bind(ClassBuilder<Label>& b) {
    b.property("text", &Label::get_text, &Label::set_text, PropertyHint::MULTILINE);
    // The names stand in the order of the enum values, here and in the two hints below, so an enum
    // and its hint must change together.
    b.property("horizontal_alignment", &Label::horizontal_alignment, PropertyHint::ENUM, "Left,Center,Right");
    b.property("vertical_alignment", &Label::vertical_alignment, PropertyHint::ENUM, "Top,Center,Bottom");
    b.property("autowrap_mode", &Label::get_autowrap_mode, &Label::set_autowrap_mode, PropertyHint::ENUM,
               "Off,Arbitrary,Word,Word (Smart)");
    b.property("uppercase", &Label::is_uppercase, &Label::set_uppercase);
    b.property("auto_translate", &Label::is_auto_translate, &Label::set_auto_translate);
    b.property("clip_text", &Label::clip_text);
    b.property("visible_characters", &Label::visible_characters);
    b.method("get_line_count", &Label::get_line_count);
    b.method("get_line_height", &Label::get_line_height);
}

Label::Label() { mouse_filter = MouseFilter::IGNORE; }

void Label::set_text(const std::string& t) {
    // Setting the same text again costs no new measuring, which helps callers that set it every
    // frame.
    if (t == text_) return;
    text_ = t;
    update_minimum_size();
}

void Label::set_uppercase(bool u) {
    uppercase_ = u;
    update_minimum_size();
}

void Label::set_auto_translate(bool on) {
    auto_translate_ = on;
    update_minimum_size();
}

// Labels look up their translation each time they are measured or drawn, so a new locale needs no
// text set again, only a new minimum size. The walk goes on through nodes that are not controls,
// since controls may sit below them; a null root is ignored.
void retranslate_tree(Node* root) {
    if (!root) return;
    if (auto* c = dynamic_cast<Control*>(root)) c->update_minimum_size();
    for (Node* child : root->get_children()) retranslate_tree(child);
}

void Label::set_autowrap_mode(Autowrap m) {
    autowrap_ = m;
    update_minimum_size();
}

void Label::_size_changed() {
    if (autowrap_ != Autowrap::OFF) update_minimum_size();
}

// Translates before upper-casing: the lookup needs the key as it was written.
std::string Label::get_shown_text() const {
    std::string t = auto_translate_ ? tr(text_) : text_;
    return uppercase_ ? to_upper_utf8(t) : t;
}

// Without a font this is 0. Spacing is part of each line's height, so code that adds up lines
// takes one spacing off the end.
int Label::get_line_height() const {
    auto f = get_theme_font();
    return f ? f->get_height() + get_theme_constant("line_spacing", 0) : 0;
}

namespace {
// Kana, kanji and their punctuation are written without spaces: a line may break between any two.
bool breaks_anywhere(uint32_t cp) {
    return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}
// Marks that never begin a line: they stay with the character before them.
bool closes(uint32_t cp) {
    return cp == 0x3001 || cp == 0x3002 || cp == 0x30FC || cp == 0x300D || cp == 0xFF09 || cp == '!' || cp == '?' ||
           cp == '.' || cp == ',' || cp == ':';
}
// A piece keeps the spaces before it apart from its text, so they can be dropped when the piece
// begins a new line.
struct WrapPiece {
    std::string text;
    int spaces = 0;  // the spaces that join it to the piece before
};
// The pieces a paragraph may be wrapped between: words, and single characters of unspaced scripts.
std::vector<WrapPiece> wrap_pieces(const std::string& p) {
    std::vector<WrapPiece> out;
    int spaces = 0;
    bool open = false;  // the last piece still takes characters
    for (size_t i = 0; i < p.size();) {
        size_t s = i;
        uint32_t cp = next_codepoint(p, i);
        std::string ch = p.substr(s, i - s);
        if (cp == ' ') {
            // Spaces before the first piece are not counted, so a word-wrapped paragraph loses its
            // indent.
            if (!out.empty()) ++spaces;
            open = false;
            continue;
        }
        const bool own = breaks_anywhere(cp);
        // A character joins the last piece when it continues a word or is a closing mark, and only
        // when no space came between: in "wait !" the mark is a piece of its own.
        if (!out.empty() && spaces == 0 && ((open && !own) || closes(cp))) {
            out.back().text += ch;
        } else {
            out.push_back(WrapPiece{ch, spaces});
        }
        spaces = 0;
        open = !own;
    }
    // Trailing spaces have no next piece to carry them, so they go into the last one and count in
    // its width.
    if (!out.empty()) out.back().text += std::string(size_t(spaces), ' ');
    if (out.empty()) out.push_back(WrapPiece{});
    return out;
}
}  // namespace

// Lines never come back empty as a list: an empty text is one empty paragraph, and "a\n" gives "a"
// and "".
std::vector<std::string> Label::get_lines() const {
    std::string text = get_shown_text();
    std::vector<std::string> paragraphs;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        paragraphs.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    auto f = get_theme_font();
    // Wrapping needs a font to measure with; without one the paragraphs are returned whole.
    if (autowrap_ == Autowrap::OFF || !f) return paragraphs;
    double width = get_size().x;
    std::vector<std::string> lines;
    for (const std::string& p : paragraphs) {
        if (autowrap_ == Autowrap::ARBITRARY) {
            std::string line;
            for (size_t i = 0; i < p.size();) {
                size_t s = i;
                next_codepoint(p, i);
                std::string ch = p.substr(s, i - s);
                // The test for an empty line lets a character wider than the label stand alone
                // instead of pushing empty lines before it.
                if (!line.empty() && f->get_string_width(line + ch) > width) {
                    lines.push_back(line);
                    line.clear();
                }
                line += ch;
            }
            lines.push_back(line);
            continue;
        }
        // By words: a word that alone is too wide gets a line of its own.
        std::string line;
        // Both word modes come here and wrap alike. With 10 pixels a character and a width of 60,
        // "ab cde fg" first fills "ab cde", exactly 60 and still allowed; adding " fg" makes 90,
        // so "fg" starts the next line without its space.
        for (const WrapPiece& w : wrap_pieces(p)) {
            std::string candidate = line.empty() ? w.text : line + std::string(size_t(w.spaces), ' ') + w.text;
            if (!line.empty() && f->get_string_width(candidate) > width) {
                lines.push_back(line);
                line = w.text;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

Vector2 Label::get_minimum_size() const {
    auto f = get_theme_font();
    if (!f) return Vector2();
    std::vector<std::string> lines = get_lines();
    double w = 0;
    if (autowrap_ == Autowrap::OFF)
        for (auto& l : lines) w = std::max(w, f->get_string_width(l));
    else
        w = 1;
    if (clip_text) w = 0;
    int lh = get_line_height();
    // Spacing lies between lines, not after the last: font height 10, spacing 2 and 3 lines give
    // 12 * 3 - 2 = 34.
    double h = lines.empty() ? 0 : double(lh) * double(lines.size()) - get_theme_constant("line_spacing", 0);
    return Vector2(w, h);
}

void Label::_draw(Canvas& canvas) {
    auto f = get_theme_font();
    if (!f) return;
    std::vector<std::string> lines = get_lines();
    int lh = get_line_height();
    Vector2 size = get_size();
    // Wrapping and block height use the whole text even when visible_characters hides part of it,
    // so lines do not rewrap or move up and down while text is revealed.
    double block = double(lh) * double(lines.size()) - get_theme_constant("line_spacing", 0);
    double y = 0;
    if (vertical_alignment == VAlign::CENTER) y = std::floor((size.y - block) / 2);
    else if (vertical_alignment == VAlign::BOTTOM) y = size.y - block;
    Color colour = get_font_color();
    Color shadow = get_font_shadow_color();
    Vector2 so = get_shadow_offset();
    // A budget of -1 means no limit and is never reduced; a count is used up line by line. Line
    // breaks cost nothing: with 3 visible, "ab\ncd" draws "ab" and "c".
    int budget = visible_characters < 0 ? -1 : visible_characters;
    for (std::string line : lines) {
        if (budget == 0) break;
        if (budget > 0) {
            // Keep only the characters still visible.
            size_t i = 0;
            int n = 0;
            while (i < line.size() && n < budget) next_codepoint(line, i), ++n;
            // Cuts at a byte offset that next_codepoint reached, so no character is split. The
            // width below is that of the cut line.
            line = line.substr(0, i);
            budget -= n;
        }
        double w = f->get_string_width(line);
        double x = 0;
        if (horizontal_alignment == HAlign::CENTER) x = std::floor((size.x - w) / 2);
        else if (horizontal_alignment == HAlign::RIGHT) x = size.x - w;
        Vector2 pen(x, y + f->get_ascent());
        // The shadow goes first so that the text covers it where they overlap.
        if (shadow.a > 0) f->draw_string(canvas, pen + so, line, shadow);
        f->draw_string(canvas, pen, line, colour);
        y += lh;
    }
}

}  // namespace eng
