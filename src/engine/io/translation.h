// Translated texts by locale, from CSV tables: the first row names the columns (the key
// column, then one locale code per column: "keys,en,es,fr"), every other row is a key and its
// texts. Fields may be quoted ("a, b", "say ""hi""", line breaks inside quotes).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

class TranslationTable {
public:
    // Adds the rows of one CSV table (a later table replaces a key's text per locale; its empty cells
    // leave the earlier text).
    // On malformed text nothing is added and the error names `source` and the line.
    bool add_csv(std::string_view text, const std::string& source, std::string* error = nullptr);
    // The text of key in locale: exact locale, then its language alone ("pt" for "pt_BR"),
    // then "en", then the key itself. An empty cell counts as missing.
    std::string translate(const std::string& key, const std::string& locale) const;
    // Whether any locale has a text for key.
    bool has_key(const std::string& key) const { return texts_.count(key) != 0; }
    // Locale codes named by the loaded tables, in the order first seen.
    const std::vector<std::string>& locales() const { return locales_; }
    void clear();

private:
    std::unordered_map<std::string, std::map<std::string, std::string>> texts_;  // key → locale → text
    std::vector<std::string> locales_;
    const std::string* find(const std::string& key, const std::string& locale) const;
};

// Splits CSV text into rows of fields (RFC 4180 quoting, "\n" or "\r\n" rows). False with an
// error naming the line when a quoted field is not closed or a quote is misplaced.
bool parse_csv(std::string_view text, std::vector<std::vector<std::string>>& rows,
               std::string* error = nullptr);

// --- The process-wide table and locale ---

TranslationTable& translations();
// Loads every "*.csv" of a packaged folder (all roots, in name order) into translations().
// Returns the number of tables loaded; malformed tables are skipped with an error logged.
int load_translations(const std::string& packaged_dir = "Translations");
void set_locale(const std::string& locale);
const std::string& get_locale();
// The key's text in the current locale (falling back to English, then the key).
std::string tr(const std::string& key);

}  // namespace eng
