/*
 * Turns CSV text into a table of key, locale and text, and answers lookups against it with
 * fallbacks. load_translations reads the packaged tables and hands each one to add_csv, which lets
 * parse_csv split the whole text before it merges anything, so a malformed table changes nothing.
 * tr passes the current locale to translate, which goes through find for each locale it tries. The
 * table and the locale are process-wide statics, and tables add up until clear is called.
 */
#include "engine/io/translation.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace eng {

bool parse_csv(std::string_view text, std::vector<std::vector<std::string>>& rows, std::string* error) {
    rows.clear();
    // Drops a UTF-8 byte order mark. Left in, it would become part of the first field, and a quote
    // right after it would no longer count as an opening quote.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool was_quoted = false;  // the current field was quoted (only a separator may follow)
    int line = 1;
    int quote_line = 0;
    auto end_field = [&]() {
        row.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is emptied before the next field is
        // built.
        field.clear();
        was_quoted = false;
    };
    auto end_row = [&]() {
        end_field();
        // Blank lines carry no row.
        if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
        // Also needed for a blank line, whose one empty field was not moved out.
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote character, so "say ""hi""" gives say "hi".
                // The second quote is skipped here, or it would close the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    was_quoted = true;
                }
            } else {
                // Only '\n' counts, so a "\r\n" inside quotes moves the line number on by one.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            end_field();
        } else if (c == '\n' || c == '\r') {
            // Takes "\r\n" as one break. A lone '\r' ends a row too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_row();
            ++line;
        } else if (c == '"' && field.empty() && !was_quoted) {
            // Quoting starts only at the beginning of a field. A quote later in an unquoted field,
            // as in 5"x, is kept as text.
            quoted = true;
            quote_line = line;
        } else if (was_quoted) {
            if (error) *error = "line " + std::to_string(line) + ": text after a closing quote";
            // Failure leaves no partial rows with the caller.
            rows.clear();
            return false;
        } else {
            field += c;
        }
    }
    if (quoted) {
        // Reports where the quote was opened, since by now `line` has run on to the end of the
        // text.
        if (error) *error = "line " + std::to_string(quote_line) + ": quoted field is not closed";
        rows.clear();
        return false;
    }
    // Adds a last row that has no line break after it.
    if (!field.empty() || !row.empty() || was_quoted) end_row();
    return true;
}

bool TranslationTable::add_csv(std::string_view text, const std::string& source, std::string* error) {
    std::vector<std::vector<std::string>> rows;
    std::string err;
    if (!parse_csv(text, rows, &err)) {
        if (error) *error = source + ": " + err;
        return false;
    }
    // Empty text is a success, so load_translations counts such a file as loaded.
    if (rows.empty()) return true;
    const auto& header = rows[0];
    // Column 0 holds the keys and its title is ignored. The search keeps locales_ free of
    // duplicates across tables.
    for (size_t c = 1; c < header.size(); ++c)
        if (!header[c].empty() && std::find(locales_.begin(), locales_.end(), header[c]) == locales_.end())
            locales_.push_back(header[c]);
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (row.empty() || row[0].empty()) continue;
        auto& per_locale = texts_[row[0]];
        // Rows may be shorter or longer than the header: missing cells change nothing, and cells
        // beyond the last named column are dropped.
        for (size_t c = 1; c < row.size() && c < header.size(); ++c)
            if (!header[c].empty() && !row[c].empty()) per_locale[header[c]] = row[c];
    }
    return true;
}

// The result points into the table, so it must not be kept past a clear() or a change of that
// text.
const std::string* TranslationTable::find(const std::string& key, const std::string& locale) const {
    auto k = texts_.find(key);
    if (k == texts_.end()) return nullptr;
    auto l = k->second.find(locale);
    if (l == k->second.end() || l->second.empty()) return nullptr;
    return &l->second;
}

std::string TranslationTable::translate(const std::string& key, const std::string& locale) const {
    if (const std::string* s = find(key, locale)) return *s;
    // Both "pt_BR" and "pt-BR" are cut at index 2, giving "pt".
    size_t cut = locale.find_first_of("_-");
    if (cut != std::string::npos)
        if (const std::string* s = find(key, locale.substr(0, cut))) return *s;
    if (const std::string* s = find(key, "en")) return *s;
    return key;
}

void TranslationTable::clear() {
    texts_.clear();
    locales_.clear();
}

namespace {
std::string& locale_ref() {
    // Built on first use, so it is ready even when called during another file's static
    // initialisation.
    static std::string l = "en";
    return l;
}
}  // namespace

TranslationTable& translations() {
    static TranslationTable t;
    return t;
}

int load_translations(const std::string& packaged_dir) {
    int loaded = 0;
    for (const auto& e : fs::list_packaged(packaged_dir)) {
        // The length test comes first because size() - 4 would wrap around for shorter names. The
        // match is case-sensitive.
        if (e.is_dir || e.name.size() < 4 || e.name.compare(e.name.size() - 4, 4, ".csv") != 0) continue;
        std::string path = packaged_dir + "/" + e.name;
        auto text = fs::read_packaged(path);
        if (!text) {
            push_error("cannot read translation table " + path);
            continue;
        }
        std::string err;
        if (!translations().add_csv(*text, path, &err)) {
            // err already starts with the path, which add_csv received as its source.
            push_error("bad translation table " + err);
            continue;
        }
        ++loaded;
    }
    return loaded;
}

void set_locale(const std::string& locale) {
    locale_ref() = locale;
}
const std::string& get_locale() {
    return locale_ref();
}
std::string tr(const std::string& key) {
    return translations().translate(key, locale_ref());
}

}  // namespace eng
