// LineEdit: one line of editable text with a caret. The input layer hands it typed text
// (insert_text_at_caret) and editing actions through _ui_action: "ui_left"/"ui_right" move
// the caret, "ui_text_backspace"/"ui_text_delete" remove a character, "ui_home"/"ui_end"
// jump, "ui_accept" submits. Caret positions count characters, not bytes.
#pragma once

#include <string>

#include "engine/ui/control.h"

namespace eng {

class LineEdit : public Control {
    ENG_CLASS(LineEdit, Control)
public:
    static void bind(ClassBuilder<LineEdit>& b);
    LineEdit();

    Signal<std::string> text_changed;
    Signal<std::string> text_submitted;

    // The text.
    const std::string& get_text() const { return text_; }
    // Replaces the text (no text_changed, like a program setting it); the caret is clamped.
    void set_text(const std::string& t);
    std::string placeholder_text;
    int max_length = 0;  // in characters; 0: no limit
    bool editable = true;
    bool secret = false;
    bool context_menu_enabled = true;  // there is no context menu; kept for scene files
    // The caret, in characters from the start.
    int get_caret_column() const { return caret_; }
    // Moves the caret (clamped to the text).
    void set_caret_column(int c);

    // Typed text goes in at the caret (cut at max_length); emits text_changed.
    void insert_text_at_caret(const std::string& s);
    // Removes the character before the caret (backspace); emits text_changed.
    void delete_char();
    // Removes the characters [from, to); emits text_changed.
    void delete_text(int from, int to);
    // Empties the text; emits text_changed when it was not empty.
    void clear();
    // Length in characters.
    int length() const;

    Vector2 get_minimum_size() const override;
    bool _ui_action(const std::string& action) override;
    void _draw(Canvas& canvas) override;

protected:
    // Set by TextEdit: line breaks are text, and "ui_accept" types one instead of submitting.
    bool multiline_ = false;
    std::string text_;
    int caret_ = 0;
    // Byte offset of a character position.
    size_t byte_at(int column) const;
};

// TextEdit: several lines of editable text (a LineEdit that keeps line breaks). "ui_accept"
// breaks the line, "ui_up"/"ui_down" move the caret to the same column of the line above or
// below, "ui_home"/"ui_end" jump within the line. The view scrolls to keep the caret's line shown.
class TextEdit : public LineEdit {
    ENG_CLASS(TextEdit, LineEdit)
public:
    static void bind(ClassBuilder<TextEdit>& b);
    TextEdit();
    // The caret's line and column (both counted from 0, columns in characters).
    int get_caret_line() const;
    int get_caret_line_column() const;
    // The number of lines (one more than the line breaks).
    int get_line_count() const;

    Vector2 get_minimum_size() const override;
    bool _ui_action(const std::string& action) override;
    void _draw(Canvas& canvas) override;

private:
    // Character position of the start of a line (clamped to the last line).
    int line_start(int line) const;
    int line_length(int line) const;
    int first_shown_line_ = 0;
};

}  // namespace eng
