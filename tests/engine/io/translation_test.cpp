/*
 * Covers the path from CSV text to a translated string: parse_csv splits the rows,
 * TranslationTable stores them by key and locale, and load_translations fills the shared table
 * that tr() reads using the current locale. The folder test alters the packaged roots, the shared
 * table and the locale, so it empties the table before loading and clears table and roots
 * afterwards.
 */
#include "engine/io/translation.h"

#include <gtest/gtest.h>

#include "engine/io/files.h"
#include "../temp_dir.h"

namespace {

using namespace eng;

TEST(Csv, QuotedFieldsHoldCommasQuotesAndLineBreaks) {
    std::vector<std::vector<std::string>> rows;
    std::string err;
    // One input holds many cases: a leading byte order mark is dropped, both line ending styles
    // work, the blank line gives no row, a doubled quote stands for one, rows may differ in width,
    // and the last row needs no line break.
    ASSERT_TRUE(
        parse_csv("\xEF\xBB\xBFkeys,en\r\nA,\"one, two\"\n\nB,\"say \"\"hi\"\"\"\nC,\"two\nlines\",extra\nD",
                  rows, &err))
        << err;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"keys", "en"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"A", "one, two"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"B", "say \"hi\""}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"C", "two\nlines", "extra"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"D"}));

    EXPECT_FALSE(parse_csv("keys,en\nA,\"never closed\n", rows, &err));
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    // Nothing but a comma or a line end may follow a closing quote.
    EXPECT_FALSE(parse_csv("keys,en\nA,\"x\"y\n", rows, &err));
}

TEST(Translation, FallsBackToEnglishThenToTheKey) {
    TranslationTable t;
    std::string err;
    // The first header cell names the key column, so only en, es and pt become locales.
    ASSERT_TRUE(
        t.add_csv("keys,en,es,pt\nSTART,Start,Empezar,\nQUIT,Quit,,Sair\nONLY_ES,,Solo,\n", "menu.csv", &err))
        << err;
    EXPECT_EQ(t.locales(), (std::vector<std::string>{"en", "es", "pt"}));
    EXPECT_EQ(t.translate("START", "es"), "Empezar");
    EXPECT_EQ(t.translate("START", "pt"), "Start");      // empty cell → English
    EXPECT_EQ(t.translate("QUIT", "pt_BR"), "Sair");     // language of a regional code
    EXPECT_EQ(t.translate("QUIT", "fr"), "Quit");        // unknown locale → English
    EXPECT_EQ(t.translate("ONLY_ES", "fr"), "ONLY_ES");  // no English → the key
    EXPECT_EQ(t.translate("MISSING", "es"), "MISSING");

    // A file that fails to parse adds none of its keys, and its name appears in the error.
    EXPECT_FALSE(t.add_csv("keys,en\nX,\"open\n", "broken.csv", &err));
    EXPECT_NE(err.find("broken.csv"), std::string::npos);
    EXPECT_FALSE(t.has_key("X"));
}

TEST(Translation, LoadsEveryTableOfThePackagedFolder) {
    test::TempDir t;
    ASSERT_TRUE(fs::make_dirs(t / "Translations"));
    ASSERT_TRUE(fs::write_file_atomic(t / "Translations/a_menu.csv", "keys,en,es\nSTART,Start,Empezar\n"));
    ASSERT_TRUE(
        fs::write_file_atomic(t / "Translations/b_game.csv", "keys,en,es\nLIVES,Lives,Vidas\nSTART,Go,\n"));
    ASSERT_TRUE(fs::write_file_atomic(t / "Translations/notes.txt", "keys,en\nLIVES,ignored\n"));
    fs::set_packaged_roots({t.path()});
    translations().clear();
    // Only the two .csv files count; notes.txt is skipped although its content would parse.
    EXPECT_EQ(load_translations(), 2);
    set_locale("es");
    EXPECT_EQ(get_locale(), "es");
    EXPECT_EQ(tr("LIVES"), "Vidas");
    // An empty cell in a later table does not erase a text loaded earlier, so tables merge cell by
    // cell.
    EXPECT_EQ(tr("START"), "Empezar");  // the later table has no Spanish text for it
    set_locale("en");
    EXPECT_EQ(tr("START"), "Go");  // the later table (by name) wins
    EXPECT_EQ(tr("NOPE"), "NOPE");
    translations().clear();
    fs::set_packaged_roots({});
}

}  // namespace
