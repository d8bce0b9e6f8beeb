// FileDialog: the in-game file-open dialog. It lists the folders (first, with "..") and the
// files of current_dir that match the filters ("*.lvl"; none: every file), sorted by name.
// "ui_up"/"ui_down" move the selection, "ui_accept" opens a folder or chooses a file,
// "ui_back"/"ui_cancel" closes it (canceled), "ui_left" goes to the parent folder. A click
// selects a row; a click on the selected row opens it. Choosing a file emits file_selected
// with its absolute path and hides the dialog.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace eng {

class FileDialog : public Control {
    ENG_CLASS(FileDialog, Control)
public:
    static void bind(ClassBuilder<FileDialog>& b);
    FileDialog();

    Signal<std::string> file_selected;
    Signal<std::string> dir_changed;
    Signal<> canceled;

    std::vector<std::string> filters;
    bool show_hidden_files = false;
    std::string title = "Open a file";

    struct Entry {
        std::string name;
        bool is_dir = false;
    };
    // The folder listed (absolute).
    const std::string& get_current_dir() const { return dir_; }
    // Lists another folder (an unreadable folder lists only ".." and sets get_error()).
    void set_current_dir(const std::string& dir);
    // The rows: "..", folders, then matching files.
    const std::vector<Entry>& get_entries() const { return entries_; }
    // Why the folder could not be listed ("" when it could).
    const std::string& get_error() const { return error_; }
    // Index of the selected row.
    int get_selected() const { return selected_; }
    // Selects a row (clamped), scrolling it into view.
    void select(int idx);
    // Opens the selected folder or chooses the selected file.
    void activate_selected();
    // Lists the parent folder.
    void go_up();
    // Shows the dialog with the focus on it; hides it.
    void popup(const std::string& dir = "");
    // Hides the dialog and gives up the focus.
    void close();
    // Whether a file name passes the filters.
    bool matches_filters(const std::string& name) const;

    // Height of one row in pixels.
    int get_row_height() const;
    Vector2 get_minimum_size() const override;
    bool _ui_action(const std::string& action) override;
    void _click(const Vector2& local) override;
    void _draw(Canvas& canvas) override;

private:
    std::string dir_;
    std::vector<Entry> entries_;
    std::string error_;
    int selected_ = 0;
    int first_row_ = 0;  // scroll position of the list
    // Reads the folder again.
    void refresh();
    // Rows that fit below the title.
    int visible_rows() const;
};

}  // namespace eng
