/*
 * Keeps one listing, entries_, for the folder dir_, and moves a selection and a scroll position
 * over it. A change of folder goes through set_current_dir, which normalizes the path, has refresh
 * rebuild the rows and then emits dir_changed. Actions and clicks both end in select,
 * activate_selected, go_up or close, so keyboard and mouse follow the same rules. Since refresh
 * runs only from set_current_dir, a change to filters or show_hidden_files shows up the next time
 * a folder is set.
 */
#include "engine/ui/file_dialog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(FileDialog)

namespace stdfs = std::filesystem;

void FileDialog::bind(ClassBuilder<FileDialog>& b) {
    b.property("filters", &FileDialog::filters);
    b.property("show_hidden_files", &FileDialog::show_hidden_files);
    b.property("title", &FileDialog::title);
    // Goes through the setter, so assigning the property also lists the folder and emits
    // dir_changed.
    b.property("current_dir", &FileDialog::get_current_dir, &FileDialog::set_current_dir).storage = false;
    b.method("popup", &FileDialog::popup, {""});
    b.method("close", &FileDialog::close);
    b.signal("file_selected", &FileDialog::file_selected, {"path"});
    b.signal("dir_changed", &FileDialog::dir_changed, {"dir"});
    b.signal("canceled", &FileDialog::canceled);
}

FileDialog::FileDialog() { focus_mode = FocusMode::ALL; }

// One matching pattern in one string is enough. Matching is case-sensitive and looks at the end of
// the name: "*.lvl" leaves ".lvl", which "a.lvl" ends with and "a.LVL" does not. With filters set
// but nothing matching, the file is left out.
bool FileDialog::matches_filters(const std::string& name) const {
    if (filters.empty()) return true;
    for (const std::string& f : filters) {
        // "*.ext" (several may be given as "*.a, *.b") or an exact name.
        size_t start = 0;
        // Splits at commas: in "*.lvl, *.txt" the comma is at 5, so the first part is "*.lvl" and
        // the next starts at 6 as " *.txt", whose space is trimmed below. The test is <= because a
        // trailing comma puts start at f.size(), where substr still gives a valid empty part.
        while (start <= f.size()) {
            size_t comma = f.find(',', start);
            std::string one = f.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            one.erase(0, one.find_first_not_of(' '));
            // For a part of spaces alone, the erase above has emptied it; find_last_not_of then
            // gives npos, and npos + 1 wraps to 0, so this erases nothing.
            one.erase(one.find_last_not_of(' ') + 1);
            if (one == "*" || one == "*.*") return true;
            if (one.size() > 1 && one[0] == '*') {
                std::string ext = one.substr(1);
                if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return true;
            } else if (one == name) {
                return true;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return false;
}

void FileDialog::set_current_dir(const std::string& dir) {
    std::error_code ec;
    // weakly_canonical resolves "..", "." and links and accepts a path whose last parts do not
    // exist. If it fails, the text is kept as given and refresh reports what is wrong with it.
    stdfs::path p = stdfs::weakly_canonical(stdfs::absolute(dir, ec), ec);
    dir_ = ec ? dir : p.string();
    refresh();
    // Emitted after refresh, so a handler already sees the new rows. It fires even when the same
    // folder is set again.
    dir_changed.emit(dir_);
}

void FileDialog::refresh() {
    entries_.clear();
    error_.clear();
    std::vector<Entry> dirs, files;
    std::error_code ec;
    stdfs::directory_iterator it(dir_, stdfs::directory_options::skip_permission_denied, ec);
    if (ec) {
        error_ = "cannot list '" + dir_ + "': " + ec.message();
    } else {
        for (const auto& e : it) {
            std::string name = e.path().filename().string();
            if (!show_hidden_files && !name.empty() && name[0] == '.') continue;
            std::error_code ec2;
            // Folders skip the filters, otherwise "*.lvl" would leave no way to walk down the
            // tree. When the type cannot be read, is_directory gives false and the entry is
            // treated as a file.
            if (e.is_directory(ec2))
                dirs.push_back({name, true});
            else if (matches_filters(name))
                files.push_back({name, false});
        }
    }
    // Compares bytes, not letters of a language: "Zoo" comes before "apple".
    auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(dirs.begin(), dirs.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    // The root counts as its own parent, so has_parent_path alone would offer ".." there. The row
    // is added even after a listing error, which leaves a way out of the folder.
    if (stdfs::path(dir_).has_parent_path() && stdfs::path(dir_) != stdfs::path(dir_).root_path())
        entries_.push_back({"..", true});
    entries_.insert(entries_.end(), dirs.begin(), dirs.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
    selected_ = 0;
    first_row_ = 0;
}

// Callers may pass an index one step outside the list; it is clamped, so the selection stops at
// both ends. Scrolling moves just far enough: with 5 rows shown from row 0, selecting row 5 makes
// first_row_ 5 - 5 + 1 = 1.
void FileDialog::select(int idx) {
    if (entries_.empty()) return;
    selected_ = std::clamp(idx, 0, int(entries_.size()) - 1);
    int rows = visible_rows();
    if (selected_ < first_row_) first_row_ = selected_;
    if (rows > 0 && selected_ >= first_row_ + rows) first_row_ = selected_ - rows + 1;
}

void FileDialog::go_up() {
    stdfs::path p(dir_);
    if (p.has_parent_path() && p != p.root_path()) set_current_dir(p.parent_path().string());
}

void FileDialog::activate_selected() {
    if (selected_ < 0 || selected_ >= int(entries_.size())) return;
    // A copy, because set_current_dir clears entries_ and would leave a reference dangling.
    Entry e = entries_[size_t(selected_)];
    if (e.name == "..") {
        go_up();
        return;
    }
    std::string path = (stdfs::path(dir_) / e.name).string();
    if (e.is_dir) {
        set_current_dir(path);
        return;
    }
    // Closes before emitting, so a handler that calls popup again is not undone by a later close.
    close();
    file_selected.emit(path);
}

// With no argument and a folder already set, neither branch runs: the rows, the selection and the
// scroll position stay as they were. The working directory serves only as the first folder.
void FileDialog::popup(const std::string& dir) {
    if (!dir.empty()) set_current_dir(dir);
    else if (dir_.empty()) set_current_dir(stdfs::current_path().string());
    show();
    grab_focus();
}

void FileDialog::close() {
    release_focus();
    hide();
}

// While visible it claims every action, even those it does nothing with; while hidden it claims
// none.
bool FileDialog::_ui_action(const std::string& a) {
    if (!is_visible()) return false;
    if (a == "ui_up") return select(selected_ - 1), true;
    if (a == "ui_down") return select(selected_ + 1), true;
    if (a == "ui_accept") return activate_selected(), true;
    if (a == "ui_left") return go_up(), true;
    if (a == "ui_back" || a == "ui_cancel") {
        close();
        canceled.emit();
        return true;
    }
    return true;  // the dialog keeps the focus while it is open
}

int FileDialog::get_row_height() const {
    auto f = get_theme_font();
    return (f ? f->get_height() : 8) + 2;
}

int FileDialog::visible_rows() const {
    int rh = get_row_height();
    // One row height goes to the title and a partly fitting row is not counted: a height of 105
    // with rows of 10 gives 9. A dialog shorter than its title gives 0.
    return rh > 0 ? std::max(0, int((get_size().y - rh) / rh)) : 0;
}

// Three rows: the title and two entries.
Vector2 FileDialog::get_minimum_size() const { return Vector2(64, get_row_height() * 3); }

void FileDialog::_click(const Vector2& local) {
    int rh = get_row_height();
    if (local.y < rh) return;  // the title row
    // With rows of 10, a click at y = 25 gives (25 - 10) / 10 = 1, the second row shown. A click
    // in the leftover strip at the bottom can hit the next row, which select then scrolls into
    // view.
    int row = first_row_ + int((local.y - rh) / rh);
    if (row < 0 || row >= int(entries_.size())) return;
    if (row == selected_)
        activate_selected();
    else
        select(row);
}

void FileDialog::_draw(Canvas& canvas) {
    Vector2 s = get_size();
    canvas.draw_rect(Rect2(Vector2(), s), get_theme_color("bg_color", Color(0.05f, 0.05f, 0.1f, 0.95f)));
    auto f = get_theme_font();
    if (!f) return;
    int rh = get_row_height();
    Color fc = get_theme_color("font_color", Color(1, 1, 1, 1));
    // A listing error takes the place of the folder path in the title row.
    std::string head = error_.empty() ? dir_ : error_;
    f->draw_string(canvas, Vector2(2, 1 + f->get_ascent()), head, get_theme_color("title_color", Color(1, 0.9f, 0.4f, 1)));
    int rows = visible_rows();
    for (int r = 0; r < rows && first_row_ + r < int(entries_.size()); ++r) {
        int i = first_row_ + r;
        double y = rh * (r + 1);
        if (i == selected_) canvas.draw_rect(Rect2(0, y, s.x, rh), get_theme_color("selection_color", Color(0.3f, 0.3f, 0.6f, 1)));
        // The slash after a folder is added for display only; names in entries_ stay bare because
        // paths are built from them.
        const Entry& e = entries_[size_t(i)];
        f->draw_string(canvas, Vector2(4, y + 1 + f->get_ascent()), e.is_dir ? e.name + "/" : e.name, fc);
    }
}

}  // namespace eng
