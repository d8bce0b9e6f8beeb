/*
 * Edits UTF-8 text in text_ around caret_, which counts characters; byte_at turns such a position
 * into the byte offset that string operations need. Typed text enters through insert_text_at_caret
 * and removals by key go through delete_text, and both keep the caret within the text before they
 * emit text_changed. TextEdit reuses this storage and editing, allows line breaks and works out
 * lines from the text whenever it needs them. Its drawing also updates the scroll position.
 */
#include "engine/ui/line_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(LineEdit)

void LineEdit::bind(ClassBuilder<LineEdit>& b) {
    b.property("text", &LineEdit::get_text, &LineEdit::set_text);
    b.property("placeholder_text", &LineEdit::placeholder_text);
    b.property("max_length", &LineEdit::max_length);
    b.property("editable", &LineEdit::editable);
    b.property("secret", &LineEdit::secret);
    b.property("context_menu_enabled", &LineEdit::context_menu_enabled);
    b.property("caret_column", &LineEdit::get_caret_column, &LineEdit::set_caret_column);
    b.method("insert_text_at_caret", &LineEdit::insert_text_at_caret);
    b.method("delete_char", &LineEdit::delete_char);
    b.method("delete_text", &LineEdit::delete_text);
    b.method("clear", &LineEdit::clear);
    b.signal("text_changed", &LineEdit::text_changed, {"new_text"});
    b.signal("text_submitted", &LineEdit::text_submitted, {"new_text"});
}

LineEdit::LineEdit() { focus_mode = FocusMode::ALL; }

// Walks the whole text, because UTF-8 characters take a varying number of bytes; text_.size()
// would count "é" as 2.
int LineEdit::length() const {
    int n = 0;
    for (size_t i = 0; i < text_.size(); ++n) next_codepoint(text_, i);
    return n;
}

// In "éa" column 1 is byte 2. A column past the end gives the size of the text and a negative one
// gives 0, so the result is always a usable offset into text_.
size_t LineEdit::byte_at(int column) const {
    size_t i = 0;
    for (int n = 0; n < column && i < text_.size(); ++n) next_codepoint(text_, i);
    return i;
}

void LineEdit::set_text(const std::string& t) {
    text_ = t;
    // The limit is applied here and on insertion; lowering max_length by itself leaves the present
    // text alone. The cut comes before the clamp below, so the caret is held to the shortened
    // text.
    if (max_length > 0 && length() > max_length) text_ = text_.substr(0, byte_at(max_length));
    caret_ = std::clamp(caret_, 0, length());
    update_minimum_size();
}

void LineEdit::set_caret_column(int c) { caret_ = std::clamp(c, 0, length()); }

// Filters first, then cuts to the room left, so dropped control characters use up none of
// max_length. If nothing remains, text and caret stay as they are and no signal is sent.
void LineEdit::insert_text_at_caret(const std::string& s) {
    if (!editable || s.empty()) return;
    std::string ins;
    // Control characters are not text.
    for (size_t i = 0; i < s.size();) {
        size_t st = i;
        uint32_t cp = next_codepoint(s, i);
        // Tabs and carriage returns are dropped too. A pasted "a\r\nb" becomes "ab" here and
        // "a\nb" in a multiline field.
        if ((cp >= 0x20 && cp != 0x7f) || (multiline_ && cp == '\n')) ins += s.substr(st, i - st);
    }
    // With max_length 10 and 8 characters present, room is 2 and "abcd" goes in as "ab". The large
    // number stands for no limit. Room can be negative when the limit was lowered after the text
    // was set.
    int room = max_length > 0 ? max_length - length() : 1 << 30;
    if (room <= 0 || ins.empty()) return;
    int n = 0;
    size_t cut = 0;
    while (cut < ins.size() && n < room) next_codepoint(ins, cut), ++n;
    ins = ins.substr(0, cut);
    text_.insert(byte_at(caret_), ins);
    // Moves by n characters, not by the bytes in cut, which leaves the caret just after the
    // inserted text.
    caret_ += n;
    text_changed.emit(text_);
}

void LineEdit::delete_text(int from, int to) {
    if (!editable) return;
    from = std::clamp(from, 0, length());
    // The lower bound is from, so a reversed range such as 5 to 3 becomes empty and does nothing.
    // Clamping from first keeps the bounds in order, as std::clamp requires.
    to = std::clamp(to, from, length());
    if (from == to) return;
    size_t a = byte_at(from), b = byte_at(to);
    text_.erase(a, b - a);
    // After removing [2, 5), a caret at 7 moves to 4, one at 4 or 5 goes to 2, and one at 1 stays.
    if (caret_ > to) caret_ -= to - from;
    else if (caret_ > from) caret_ = from;
    text_changed.emit(text_);
}

void LineEdit::delete_char() {
    if (caret_ > 0) delete_text(caret_ - 1, caret_);
}

void LineEdit::clear() {
    if (text_.empty()) return;
    text_.clear();
    caret_ = 0;
    text_changed.emit(text_);
}

// Needs no checks at the ends of the text: set_caret_column and delete_text clamp, so a step past
// either end changes nothing but still counts as handled. Other actions return false.
bool LineEdit::_ui_action(const std::string& a) {
    if (a == "ui_left") return set_caret_column(caret_ - 1), true;
    if (a == "ui_right") return set_caret_column(caret_ + 1), true;
    if (a == "ui_home") return set_caret_column(0), true;
    if (a == "ui_end") return set_caret_column(length()), true;
    if (a == "ui_text_backspace") return delete_char(), true;
    if (a == "ui_text_delete") return delete_text(caret_, caret_ + 1), true;
    if (a == "ui_accept") {
        text_submitted.emit(text_);
        return true;
    }
    return false;
}

Vector2 LineEdit::get_minimum_size() const {
    auto f = get_theme_font();
    return Vector2(16, (f ? f->get_height() : 8) + 4);
}

void LineEdit::_draw(Canvas& canvas) {
    Vector2 s = get_size();
    canvas.draw_rect(Rect2(Vector2(), s), get_theme_color("bg_color", Color(0.1f, 0.1f, 0.15f, 1)));
    if (has_focus()) canvas.draw_rect(Rect2(Vector2(), s), get_theme_color("focus_color", Color(1, 1, 1, 1)), false);
    auto f = get_theme_font();
    if (!f) return;
    // One star per character, not per byte, so the mask lines up with caret columns.
    std::string shown = secret ? std::string(size_t(length()), '*') : text_;
    double top = std::floor((s.y - f->get_height()) / 2);
    Vector2 pen(2, top + f->get_ascent());
    if (shown.empty() && !placeholder_text.empty())
        f->draw_string(canvas, pen, placeholder_text, get_theme_color("font_placeholder_color", Color(0.6f, 0.6f, 0.6f, 1)));
    else
        f->draw_string(canvas, pen, shown, get_theme_color("font_color", Color(1, 1, 1, 1)));
    if (has_focus() && editable) {
        // Measures the same form that is drawn, stars or text; measuring the real text of a secret
        // field would put the caret in the wrong place.
        std::string before = secret ? std::string(size_t(caret_), '*') : text_.substr(0, byte_at(caret_));
        double x = 2 + f->get_string_width(before);
        canvas.draw_rect(Rect2(x, top, 1, f->get_height()), get_theme_color("caret_color", Color(1, 1, 1, 1)));
    }
}

ENG_REGISTER(TextEdit)

void TextEdit::bind(ClassBuilder<TextEdit>& b) {
    b.method("get_caret_line", &TextEdit::get_caret_line);
    b.method("get_line_count", &TextEdit::get_line_count);
}

// Makes insert_text_at_caret keep line breaks, on which all the line handling below depends.
TextEdit::TextEdit() { multiline_ = true; }

// An empty text has one line, and "a\n" has two, the second empty.
int TextEdit::get_line_count() const { return int(std::count(text_.begin(), text_.end(), '\n')) + 1; }

int TextEdit::line_start(int line) const {
    int col = 0, l = 0;
    for (size_t i = 0; i < text_.size() && l < line;) {
        uint32_t cp = next_codepoint(text_, i);
        ++col;
        if (cp == '\n') ++l;
    }
    return col;
}

// Leaves out the line break, so line start plus length is the position just before it, where
// "ui_end" puts the caret.
int TextEdit::line_length(int line) const {
    int n = 0;
    for (size_t i = byte_at(line_start(line)); i < text_.size();) {
        if (next_codepoint(text_, i) == '\n') break;
        ++n;
    }
    return n;
}

int TextEdit::get_caret_line() const {
    // Counting bytes works because a line break byte never occurs inside a longer UTF-8 character.
    // A caret right after a break is on the new line.
    return int(std::count(text_.begin(), text_.begin() + long(byte_at(caret_)), '\n'));
}

int TextEdit::get_caret_line_column() const { return caret_ - line_start(get_caret_line()); }

// Handles only what depends on lines; the rest goes to LineEdit, where left and right cross line
// breaks like other characters.
bool TextEdit::_ui_action(const std::string& a) {
    const int line = get_caret_line();
    if (a == "ui_accept") return insert_text_at_caret("\n"), true;
    if (a == "ui_home") return set_caret_column(line_start(line)), true;
    if (a == "ui_end") return set_caret_column(line_start(line) + line_length(line)), true;
    if (a == "ui_up" || a == "ui_down") {
        const int target = line + (a == "ui_up" ? -1 : 1);
        if (target < 0 || target >= get_line_count()) return true;
        const int column = get_caret_line_column();
        // In "hello\nhi" a caret at column 4 moves down to 6 + min(4, 2) = 8, the end of "hi". The
        // wanted column is not remembered, so moving up again lands in column 2.
        set_caret_column(line_start(target) + std::min(column, line_length(target)));
        return true;
    }
    return LineEdit::_ui_action(a);
}

Vector2 TextEdit::get_minimum_size() const {
    auto f = get_theme_font();
    return Vector2(16, (f ? f->get_height() : 8) * 3 + 4);
}

void TextEdit::_draw(Canvas& canvas) {
    Vector2 s = get_size();
    canvas.draw_rect(Rect2(Vector2(), s), get_theme_color("bg_color", Color(0.1f, 0.1f, 0.15f, 1)));
    if (has_focus()) canvas.draw_rect(Rect2(Vector2(), s), get_theme_color("focus_color", Color(1, 1, 1, 1)), false);
    auto f = get_theme_font();
    if (!f) return;
    const double lh = f->get_height();
    // At least one line counts as visible, so the scroll sums below hold in a very low control.
    const int visible = std::max(1, int((s.y - 4) / lh));
    const int caret_line = get_caret_line();
    if (caret_line < first_shown_line_) first_shown_line_ = caret_line;
    if (caret_line >= first_shown_line_ + visible) first_shown_line_ = caret_line - visible + 1;
    const Color colour = get_theme_color("font_color", Color(1, 1, 1, 1));
    size_t begin = 0;
    // The test is <= so that a text ending in a line break still gets its last, empty line, where
    // the caret may be. After the last line begin is size + 1, which ends the loop.
    for (int l = 0; begin <= text_.size(); ++l) {
        size_t end = text_.find('\n', begin);
        if (end == std::string::npos) end = text_.size();
        const int row = l - first_shown_line_;
        if (row >= visible) break;
        if (row >= 0) {
            const std::string line = text_.substr(begin, end - begin);
            const double top = 2 + row * lh;
            f->draw_string(canvas, Vector2(2, top + f->get_ascent()), line, colour);
            if (l == caret_line && has_focus() && editable) {
                // Both offsets count from the start of the text. The subtraction cannot wrap below
                // 0, because on the caret's own line the caret is never before begin.
                const size_t caret_byte = byte_at(caret_) - begin;
                const double x = 2 + f->get_string_width(line.substr(0, caret_byte));
                canvas.draw_rect(Rect2(x, top, 1, lh), get_theme_color("caret_color", Color(1, 1, 1, 1)));
            }
        }
        begin = end + 1;
    }
}

}  // namespace eng
