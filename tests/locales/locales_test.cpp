// Every locale of the language option as a player meets it: each table gives every key a text
// in every locale, the packaged fonts draw every character of those texts, and on the screens
// and cards of the game no label's text runs off the picture or out of its clipping box.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/global.h"
#include "core/startup.h"
#include "engine/core/utf8.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"
#include "engine/io/translation.h"
#include "engine/render/font.h"
#include "engine/scene/packed_scene.h"
#include "engine/testing/harness.h"
#include "engine/ui/label.h"
#include "engine/ui/containers.h"
#include "editor/editor_tile_selector.h"
#include "engine/input/input_event.h"
#include "engine/input/keys.h"
#include "frontend/selectable_input_option.h"
#include "frontend/settings_category.h"
#include "frontend/settings_menu.h"
#include "../game_tree.h"

using namespace eng;

namespace kestrin::test {
namespace {

constexpr int SCREEN_WIDTH = 256;

std::string hex(uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    return buf;
}

// The characters of a text that need a glyph (spaces and line breaks draw nothing).
std::vector<uint32_t> inked(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_codepoint(text, i);
        if (cp != ' ' && cp != '\n') out.push_back(cp);
    }
    return out;
}

std::string report(const std::vector<std::string>& faults) {
    std::ostringstream s;
    for (const auto& f : faults) s << "\n  " << f;
    return s.str();
}

class Locales : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(set_up_game_tree(h), "");
        translations().clear();
        ASSERT_GT(load_translations(), 0);
        start_services(h.tree());
        h.step(2);
    }
    void TearDown() override { set_locale("en"); }

    // Every table as written: file, then rows of key and texts.
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> tables() {
        std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> out;
        for (const auto& e : fs::list_packaged("Translations")) {
            if (e.is_dir || e.name.size() < 4 || e.name.substr(e.name.size() - 4) != ".csv") continue;
            auto text = fs::read_packaged("Translations/" + e.name);
            std::vector<std::vector<std::string>> rows;
            std::string err;
            EXPECT_TRUE(text && parse_csv(*text, rows, &err)) << e.name << ": " << err;
            out.emplace_back(e.name, std::move(rows));
        }
        return out;
    }

    // Labels under n that show now: a character with no glyph in the label's own font, a wrapped
    // line wider than its label, or a line that leaves its label's box, the picture or the box
    // of a clipping control above it (text in a scroller scrolls into view, so only its glyphs
    // count).
    void check_labels(Node* n, const std::string& where, std::vector<std::string>& faults, double clip_left = 0,
                      double clip_right = SCREEN_WIDTH, bool scrolls = false) {
        auto* item = dynamic_cast<CanvasItem*>(n);
        if (item && !item->is_visible()) return;
        scrolls = scrolls || dynamic_cast<ScrollContainer*>(n) != nullptr;
        auto* control = dynamic_cast<Control*>(n);
        if (control && control->clips_children()) {
            const Rect2 r = control->get_global_rect();
            clip_left = std::max(clip_left, r.position.x);
            clip_right = std::min(clip_right, r.position.x + r.size.x);
        }
        if (auto* label = dynamic_cast<Label*>(n)) {
            const std::string text = label->get_shown_text();
            Ref<Font> font = label->get_theme_font();
            const std::string name = where + " " + label->get_path().text() + " \"" + text + "\"";
            if (font && !text.empty()) {
                for (uint32_t cp : inked(text))
                    if (!font->has_char(cp)) faults.push_back(name + ": no glyph for " + hex(cp));
                if (label->get_autowrap_mode() != Label::Autowrap::OFF) {
                    // Wrapping breaks between words, and anywhere in kana and kanji.
                    for (const std::string& line : label->get_lines())
                        if (font->get_string_width(line) > label->get_size().x + 0.5)
                            faults.push_back(name + ": a line of " + std::to_string(int(font->get_string_width(line))) +
                                             " px in a wrapped label of " + std::to_string(int(label->get_size().x)));
                } else if (!label->clip_text && !scrolls) {
                    const Rect2 r = label->get_global_rect();
                    const double box = given_width(label);
                    for (const std::string& line : label->get_lines()) {
                        const double w = font->get_string_width(line);
                        if (box >= 8 && w > box + 0.5)
                            faults.push_back(name + ": " + std::to_string(int(w)) + " px wide in a label of " +
                                             std::to_string(int(box)));
                        double x = r.position.x;
                        if (label->horizontal_alignment == Label::HAlign::CENTER) x += std::floor((r.size.x - w) / 2);
                        else if (label->horizontal_alignment == Label::HAlign::RIGHT) x += r.size.x - w;
                        if (x < clip_left - 0.5 || x + w > clip_right + 0.5)
                            faults.push_back(name + ": " + std::to_string(int(w)) + " px wide at x " +
                                             std::to_string(int(x)) + ", room from " + std::to_string(int(clip_left)) +
                                             " to " + std::to_string(int(clip_right)));
                    }
                }
            }
        }
        for (Node* c : n->get_children()) check_labels(c, where, faults, clip_left, clip_right, scrolls);
    }

    // The width a placed label is given by its anchors and offsets (a label grows past it to
    // fit its text, over whatever stands beside it); 0 for a label a container places.
    static double given_width(const Label* label) {
        auto* parent = dynamic_cast<const Control*>(label->get_parent());
        if (dynamic_cast<const Container*>(parent)) return 0;
        const double room = parent ? parent->get_size().x : SCREEN_WIDTH;
        return (label->get_anchor_right() - label->get_anchor_left()) * room + label->get_offset_right() -
               label->get_offset_left();
    }

    // A screen in every locale, shown as the game first shows it (an overlay is opened).
    std::vector<std::string> check_screen(const std::string& path) {
        std::vector<std::string> faults;
        for (const std::string& locale : Global::lang_codes) {
            set_locale(locale);
            auto scene = PackedScene::load(path);
            if (!scene) return {path + ": cannot be loaded"};
            Node* node = h.tree().get_root()->add_child(scene->instantiate().release());
            if (auto* item = dynamic_cast<CanvasItem*>(node)) item->show();
            h.step(3);
            if (auto* menu = dynamic_cast<SettingsMenu*>(node)) {
                menu->open();
                h.step(2);
                for (int i = 0; i < menu->page_count(); ++i) {
                    if (menu->is_disabled(menu->page(i))) continue;
                    menu->category_index = i;
                    h.step(2);
                    check_labels(node, locale + " " + path + " page " + std::to_string(i), faults);
                }
            } else {
                check_labels(node, locale + " " + path, faults);
            }
            node->queue_free();
            h.step();
        }
        return faults;
    }

    template <class T>
    static std::vector<T*> all_of(Node* root) {
        std::vector<T*> out;
        std::vector<Node*> todo{root};
        while (!todo.empty()) {
            Node* n = todo.back();
            todo.pop_back();
            if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
            for (Node* c : n->get_children()) todo.push_back(c);
        }
        return out;
    }

    eng::testing::Harness h;
};

// Each table names every locale of the language option, and each key has a text in each.
TEST_F(Locales, EveryKeyHasATextInEveryLocale) {
    std::vector<std::string> faults;
    const std::vector<std::string> header_want = [] {
        std::vector<std::string> v{"keys"};
        v.insert(v.end(), Global::lang_codes.begin(), Global::lang_codes.end());
        return v;
    }();
    auto all = tables();
    ASSERT_FALSE(all.empty());
    for (const auto& [file, rows] : all) {
        ASSERT_FALSE(rows.empty()) << file;
        if (rows[0] != header_want) faults.push_back(file + ": the columns are not keys and the 13 locales in order");
        for (size_t r = 1; r < rows.size(); ++r)
            for (size_t c = 1; c < header_want.size(); ++c)
                if (c >= rows[r].size() || rows[r][c].empty())
                    faults.push_back(file + ": " + rows[r][0] + " has no text in " + header_want[c]);
    }
    EXPECT_TRUE(faults.empty()) << report(faults);
}

// Both packaged fonts draw every character of every text of every table.
TEST_F(Locales, BothFontsDrawEveryCharacterOfEveryText) {
    std::vector<std::string> faults;
    for (const char* path : {"Assets/Sprites/UI/Font.fnt", "Assets/Sprites/UI/ScoreFont.fnt"}) {
        Ref<Font> font = ResourceLoader::load_as<Font>(path);
        ASSERT_TRUE(font) << path;
        std::set<uint32_t> lacking;
        for (const auto& [file, rows] : tables())
            for (size_t r = 1; r < rows.size(); ++r)
                for (size_t c = 1; c < rows[r].size(); ++c)
                    for (uint32_t cp : inked(rows[r][c]))
                        if (!font->has_char(cp) && lacking.insert(cp).second)
                            faults.push_back(std::string(path) + ": no glyph for " + hex(cp) + " of " + rows[r][0] +
                                             " in " + rows[0][c] + " (" + file + ")");
    }
    EXPECT_TRUE(faults.empty()) << report(faults);
}

// The language option spells each language in its own script.
TEST_F(Locales, TheLanguageOptionNamesEachLanguageInItsOwnScript) {
    auto scene = PackedScene::load("Scenes/Prefabs/UI/SettingsMenu");
    ASSERT_TRUE(scene);
    Node* menu = h.tree().get_root()->add_child(scene->instantiate().release());
    Node* row = menu->find_child("Language", true, false);
    ASSERT_NE(row, nullptr);
    const Array values = row->get("values").as_array();
    const std::vector<std::string> own = {"ENGLISH", "FRANÇAIS", "ESPAÑOL", "DEUTSCH", "ITALIANO",
                                          "PORTUGUÊS", "POLSKI", "TÜRKÇE", "РУССКИЙ", "日本語",
                                          "FILIPINO", "BAHASA INDONESIA", "GAEILGE"};
    ASSERT_EQ(values.size(), own.size());
    for (const char* locale : {"en", "ru", "jp"}) {
        set_locale(locale);
        for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(tr(values[i].as_string()), own[i]) << locale;
    }
}

// Changing the language in the settings shows the screen's texts in the new one at once: the
// rows' titles and the title menu behind.
TEST_F(Locales, ChoosingALanguageRetranslatesTheOpenScreen) {
    set_locale("en");
    Node* title = h.load_scene("Scenes/Levels/TitleScreen");
    ASSERT_NE(title, nullptr);
    h.step(2);
    auto* menu = dynamic_cast<SettingsMenu*>(title->get_node_or_null(NodePath("SettingsMenu")));
    ASSERT_NE(menu, nullptr);
    Label* entry = nullptr;
    std::vector<Node*> todo{title};
    while (!todo.empty() && !entry) {
        Node* n = todo.back();
        todo.pop_back();
        if (auto* l = dynamic_cast<Label*>(n); l && l->get_text() == "SETTINGS") entry = l;
        for (Node* c : n->get_children()) todo.push_back(c);
    }
    ASSERT_NE(entry, nullptr);
    menu->open();
    h.step(2);
    Node* row = menu->find_child("Language", true, false);
    ASSERT_NE(row, nullptr);
    auto* row_title = dynamic_cast<Label*>(row->get_node_or_null(NodePath("Title")));
    ASSERT_NE(row_title, nullptr);
    EXPECT_EQ(row_title->get_shown_text(), "LANGUAGE:");
    row->emit_signal("value_changed", {Variant(int64_t(6))});  // POLSKI
    h.step(2);
    EXPECT_EQ(get_locale(), "pl");
    EXPECT_EQ(row_title->get_shown_text(), "JĘZYK:");
    EXPECT_EQ(entry->get_shown_text(), "USTAWIENIA");
}

// The title screen, the settings, the between-level card and the other screens and overlays
// of the game, in every locale.
TEST_F(Locales, TextsFitTheScreensInEveryLocale) {
    std::vector<std::string> faults;
    for (const char* path :
         {"Scenes/Levels/TitleScreen", "Scenes/Prefabs/UI/SettingsMenu", "Scenes/Levels/LevelTransition",
          "Scenes/Levels/Disclaimer", "Scenes/Levels/RomVerifier", "Scenes/Levels/RomResourceGenerator",
          "Scenes/Levels/GameOver", "Scenes/Levels/TimeUp", "Scenes/Levels/AchievementMenu",
          "Scenes/Levels/CustomLevelMenu", "Scenes/Levels/WispelRaceMenu", "Scenes/Levels/ChallengeMiss",
          "Scenes/Levels/ChallengeModeResults", "Scenes/Levels/ChallengeModeCastleResults",
          "Scenes/Prefabs/UI/CampaignSelect", "Scenes/Prefabs/UI/CharacterSelect", "Scenes/Prefabs/UI/DiscoResults",
          "Scenes/Prefabs/UI/GhostSelect", "Scenes/Prefabs/UI/LevelSelect", "Scenes/Prefabs/UI/MarathonResults",
          "Scenes/Prefabs/UI/MarathonSelect", "Scenes/Prefabs/UI/QuestSelect",
          "Scenes/Prefabs/UI/SpeedrunTypeSelect", "Scenes/Prefabs/UI/WorldSelect", "Scenes/Prefabs/StoryPause",
          "Scenes/Prefabs/MarathonPause", "Scenes/Prefabs/AchievementPopup", "Scenes/Prefabs/GameHUD",
          "Scenes/Prefabs/LevelEnd/CastleSpudge", "Scenes/Levels/VexholtEnding", "Scenes/Levels/Credits", "Scenes/Levels/LevelEditor"}) {
        auto f = check_screen(path);
        faults.insert(faults.end(), f.begin(), f.end());
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:" << report(faults);
}

// The name a palette entry shows under the mouse is looked up in the player's language, and the
// font draws it.
TEST_F(Locales, PaletteNamesReadInEveryLocale) {
    Node* editor = h.load_scene("Scenes/Levels/LevelEditor");
    ASSERT_NE(editor, nullptr);
    h.step(2);
    const auto entries = all_of<kestrin::EditorTileSelector>(editor);
    ASSERT_GT(entries.size(), 100u);
    std::vector<std::string> faults;
    for (auto* entry : entries)
        if (!translations().has_key(entry->tile_name))
            faults.push_back(entry->get_path().text() + ": its name \"" + entry->tile_name + "\" is no table key");
    for (const std::string& locale : Global::lang_codes) {
        set_locale(locale);
        for (auto* entry : entries) {
            entry->set_mouse_hovered(true);
            // The entry keeps its panel inside the picture wherever the mouse is, so only the
            // panel's width counts here.
            auto* panel = entry->get_node_as<Control>(NodePath("NamePanel"));
            check_labels(panel, locale, faults, -1e9, 1e9);
            if (panel->get_size().x > SCREEN_WIDTH)
                faults.push_back(locale + " " + entry->tile_name + ": a panel of " +
                                 std::to_string(int(panel->get_size().x)) + " px");
            entry->set_mouse_hovered(false);
        }
    }
    set_locale("ru");
    auto* brick = dynamic_cast<Label*>(editor->find_child("Brick", true, false)->find_child("NameLabel", true, false));
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->get_shown_text(), "КИРПИЧ");
    EXPECT_TRUE(faults.empty()) << report(faults);
}

// Every key, pad button and stick a rebinding row can show reads in the player's language on
// the control pages: a name of words comes from the tables (they are upper case, the platform's
// names are not), and the font draws it.
TEST_F(Locales, BindingNamesReadInEveryLocale) {
    auto scene = PackedScene::load("Scenes/Prefabs/UI/SettingsMenu");
    ASSERT_TRUE(scene);
    auto* menu = dynamic_cast<SettingsMenu*>(h.tree().get_root()->add_child(scene->instantiate().release()));
    ASSERT_NE(menu, nullptr);
    h.step(2);
    menu->open();
    h.step(2);
    const auto rows = all_of<SelectableInputOption>(menu);
    SelectableInputOption* keys = nullptr;
    SelectableInputOption* pad = nullptr;
    for (auto* row : rows) (row->type == SelectableInputOption::KEYBOARD ? keys : pad) = row;
    ASSERT_TRUE(keys && pad);

    std::vector<Ref<InputEvent>> key_bindings, pad_bindings;
    auto key = [&](int64_t code) {
        if (key_to_string(Key(code)).empty()) return;
        auto e = std::make_shared<InputEventKey>();
        e->keycode = Key(code);
        key_bindings.push_back(e);
    };
    for (int64_t c = 32; c < 127; ++c) key(c);
    for (int64_t c = int64_t(Key::SPECIAL) + 1; c <= int64_t(Key::KP_PERIOD); ++c) key(c);
    for (int b = 0; b < int(JoyButton::MAX); ++b) {
        auto e = std::make_shared<InputEventJoypadButton>();
        e->button_index = JoyButton(b);
        pad_bindings.push_back(e);
    }
    for (int a = 0; a < 6; ++a)
        for (float v : {-1.0f, 1.0f}) {
            auto e = std::make_shared<InputEventJoypadMotion>();
            e->axis = JoyAxis(a);
            e->axis_value = v;
            pad_bindings.push_back(e);
        }

    std::vector<std::string> faults;
    // The row's page is the one shown, so its labels count as on screen.
    auto open_page_of = [&](SelectableInputOption* row) {
        for (int i = 0; i < menu->page_count(); ++i)
            if (menu->page(i)->is_ancestor_of(row)) menu->category_index = i;
        h.step(2);
    };
    auto show = [&](SelectableInputOption* row, const std::string& where) {
        auto* value = row->get_node_as<Label>(NodePath("Value"));
        const std::string text = value->get_shown_text();
        for (char c : text)
            if (c >= 'a' && c <= 'z') {
                faults.push_back(where + " \"" + text + "\": a name not in the tables");
                break;
            }
        check_labels(row, where, faults);
    };
    for (const std::string& locale : Global::lang_codes) {
        set_locale(locale);
        open_page_of(keys);
        for (const auto& b : key_bindings) {
            keys->input_events = {b, nullptr};
            keys->update_value();
            show(keys, locale + " key " + keys->get_event_name(b));
        }
        for (int brand : {SelectableInputOption::GENERIC, SelectableInputOption::SWITCH_STYLE,
                          SelectableInputOption::PLAYSTATION}) {
            open_page_of(pad);
            for (const auto& b : pad_bindings) {
                pad->current_device_brand = brand;
                pad->input_events = {nullptr, b};
                pad->update_value();
                show(pad, locale + " pad " + pad->get_event_name(b));
            }
        }
        pad->awaiting_input = true;
        pad->update_value();
        show(pad, locale + " waiting");
        pad->awaiting_input = false;
    }
    set_locale("ru");
    keys->input_events = {key_bindings[0], nullptr};
    keys->update_value();
    EXPECT_EQ(keys->get_node_as<Label>(NodePath("Value"))->get_shown_text(), "(ПРОБЕЛ), --- ");
    EXPECT_TRUE(faults.empty()) << faults.size() << " binding names:" << report(faults);
}

}  // namespace
}  // namespace kestrin::test
