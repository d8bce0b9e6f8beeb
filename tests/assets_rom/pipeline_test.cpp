// The pipeline end to end: first screen, verifier, generator, title screen; and the
// generator's failures, interruptions and per-sheet outcomes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "assets/resource_generator.h"
#include "assets/rom_verifier.h"
#include "core/settings.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/io/config_file.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/ui/file_dialog.h"
#include "engine/ui/label.h"
#include "rom_fixture.h"

using namespace eng;
using kestrin::AssetRipper;
using kestrin::ResourceGenerator;
using kestrin::ROMVerifier;
namespace stdfs = std::filesystem;

namespace {

const std::string FIXTURE_ROOT = std::string(KESTRIN_TEST_SOURCE_DIR) + "/fixtures/pack_root";

// Sets the action's state directly, for screens that poll it, where press_ui sends an event to the
// focused control. The frame after the release lets the next confirm count as a new press.
void confirm(rom_test::Game& g) {
    Input::get().action_press("ui_accept");
    g.h.step(1);
    Input::get().action_release("ui_accept");
    g.h.step(1);
}

// A ui action as the keyboard would send it: an event that reaches the focused control.
void press_ui(rom_test::Game& g, const std::string& action) {
    // The press gets a frame of its own before the release is sent. The release is not followed by
    // a step, so it is in place before the next call sends its press.
    InputEventAction e;
    e.action = action;
    e.pressed = true;
    Input::get().parse_input_event(e);
    g.h.step(1);
    e.pressed = false;
    Input::get().parse_input_event(e);
}

// Pixels of a sheet that its tile map paints (tile corners inside the sheet, clipped at its
// edges), worked out from the map alone.
std::vector<bool> painted_area(const Dictionary& map, int w, int h) {
    // Members are stored as texts and parsed here, falling back to the same defaults that
    // paste_sprite uses when a member is absent. palette_base is read apart because it is a bare
    // name, not a parsed text.
    auto member = [&](const char* k, const Variant& def) {
        return map.has(k) ? text_to_variant(map.get(k).as_string()).value : def;
    };
    int columns = int(member("columns", 4).as_int());
    Vector2i block = member("sheet_size", Vector2i(16, 16)).as_vector2i();
    std::string base = map.has("palette_base") ? map.get("palette_base").as_string() : "Tile";
    Variant palettes = member("palettes", Dictionary{});
    Dictionary by_name;
    // A plain list is short for a dictionary with the palette base as its only name; turning it
    // into one lets a single loop serve both forms.
    if (palettes.is(VariantType::ARRAY))
        by_name.set(base, palettes);
    else
        by_name = palettes.as_dictionary();
    const Dictionary tiles = member("tiles", Dictionary{}).as_dictionary();
    std::vector<bool> out(size_t(w) * size_t(h), false);
    for (size_t p = 0; p < by_name.size(); ++p)
        for (size_t k = 0; k < by_name.value_at(p).as_array().size(); ++k) {
            // k restarts at 0 for every palette name, so the names overlay one another from the
            // first block on. With 4 columns of 16 by 16 blocks, k = 5 is cell (1, 1), and a tile
            // at (8, 0) lands at (24, 16).
            Vector2i cell = AssetRipper::index_to_coords(int(k), columns);
            for (size_t t = 0; t < tiles.size(); ++t) {
                const Dictionary& e = tiles.value_at(t).as_dictionary();
                if ((e.has("palette") ? e.get("palette").as_string() : base) != by_name.key_at(p).as_string())
                    continue;
                int64_t index = e.get("index", 0).as_int();
                // Tiles that the painter skips must be left out here too, or check_sheet would
                // report the untouched green beneath them as an error.
                if (index < 0 || index > 511) continue;
                Vector2i at = tiles.key_at(t).as_vector2i();
                at = Vector2i(at.x + cell.x * block.x, at.y + cell.y * block.y);
                // The corner decides whether a tile counts at all. One at x -4 is dropped whole,
                // although half of it would be visible, while one starting inside is only cut at
                // the right and bottom edges by the loops below.
                if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h) continue;
                for (int y = at.y; y < std::min(h, at.y + 8); ++y)
                    for (int x = at.x; x < std::min(w, at.x + 8); ++x)
                        out[size_t(y) * size_t(w) + size_t(x)] = true;
            }
        }
    return out;
}

// Checks one generated sheet against its template and tile map.
void check_sheet(const std::string& pack, const std::string& sheet) {
    // The ASSERT macros leave only this function, so after a bad sheet the caller goes on to the
    // next one; the trace names the sheet in each failure.
    SCOPED_TRACE(sheet);
    auto out_png = fs::read_file(ResourceGenerator::destination_in(pack, sheet));
    ASSERT_TRUE(out_png) << "no PNG in the pack";
    // An absent template becomes an empty string, which fails to decode and is caught by the next
    // check.
    ImageResult out = decode_image(*out_png), templ = decode_image(fs::read_packaged(sheet).value_or(""));
    ASSERT_TRUE(out.ok() && templ.ok());
    ASSERT_EQ(out.image.width, templ.image.width);
    ASSERT_EQ(out.image.height, templ.image.height);
    JsonParse map = json_parse(fs::read_packaged(AssetRipper::png_path_to_json(sheet)).value_or(""));
    ASSERT_TRUE(map.ok());
    auto painted = painted_area(map.value.as_dictionary(), out.image.width, out.image.height);
    int green_left = 0, changed = 0, foreign_changes = 0;
    for (int y = 0; y < out.image.height; ++y)
        for (int x = 0; x < out.image.width; ++x) {
            uint32_t o = out.image.get(x, y), t = templ.image.get(x, y);
            bool was_green = t == AssetRipper::CHROMA_KEY;
            // Green may remain where no tile paints, so only pixels inside the painted area count.
            if (painted[size_t(y) * size_t(out.image.width) + size_t(x)] && o == AssetRipper::CHROMA_KEY)
                ++green_left;
            if (o != t) ++changed;
            // Any pixel that was not the key colour in the template is the sheet's own artwork and
            // must come through unchanged, even under a tile.
            if (!was_green && o != t) ++foreign_changes;
        }
    EXPECT_EQ(green_left, 0) << "green pixels left where the tile map paints";
    // The other two counts would both be zero for a template copied as it is with a map that
    // paints nothing, so at least one pixel must differ.
    EXPECT_GT(changed, 0);
    EXPECT_EQ(foreign_changes, 0) << "pixels of the sheet's own changed";
}

// Copies every file of a user folder into another.
void copy_user_folder(const std::string& from, const std::string& to) {
    stdfs::copy(from, to, stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing);
}

TEST(RomPipeline, FromAnEmptyUserFolderToTheTitleScreenAndStraightThereNextTime) {
    // The flag is static and outlives a screen, so a value left by an earlier test in this process
    // would spoil the caption check further down.
    ResourceGenerator::updating = false;
    // The process id keeps test processes running at the same time from sharing the folder; a
    // leftover under the same name is removed before use.
    const std::string saved =
        (stdfs::temp_directory_path() / ("kestrin-rom-e2e-" + std::to_string(::getpid()))).string();
    stdfs::remove_all(saved);
    {
        // The inner scope ends the first game completely before the second is created, so only the
        // copied user folder carries over, as between two real starts.
        rom_test::Game game;
        for (const char* a : {"ui_up", "ui_down", "ui_left", "ui_right", "ui_cancel", "ui_back"})
            InputMap::get().add_action(a);
        ASSERT_TRUE(game.boot());
        ASSERT_TRUE(game.step_until_screen("Disclaimer", 10));
        game.h.step(61);
        confirm(game);
        ASSERT_TRUE(game.step_until_screen("RomVerifier", 120));

        auto* v = dynamic_cast<ROMVerifier*>(game.screen_node());
        ASSERT_NE(v, nullptr);
        auto* dialog = dynamic_cast<FileDialog*>(v->find_child("FileDialog", true, false));
        ASSERT_TRUE(game.step_until([&] { return dialog->is_visible(); }, 5));
        // The player walks to the build folder's image with the keyboard.
        dialog->set_current_dir(stdfs::path(KESTRIN_TEST_ROM).parent_path().string());
        // Stays -1 if the image is not listed, which stops the test before the key presses. The
        // selection starts at entry 0, so entry 3 takes three presses of ui_down.
        int at = -1;
        for (size_t i = 0; i < dialog->get_entries().size(); ++i)
            if (dialog->get_entries()[i].name == "kestrin-classic.nes") at = int(i);
        ASSERT_GE(at, 0);
        for (int i = 0; i < at; ++i) press_ui(game, "ui_down");
        ASSERT_EQ(dialog->get_selected(), at);
        press_ui(game, "ui_accept");

        EXPECT_EQ(v->last_outcome, ROMVerifier::Outcome::ACCEPTED);
        EXPECT_TRUE(game.visible(v, "SuccessMSG"));
        auto* sfx = dynamic_cast<AudioStreamPlayer*>(v->find_child("SuccessSFX", true, false));
        ASSERT_NE(sfx, nullptr);
        EXPECT_TRUE(sfx->is_playing());
        // The player's file is copied byte for byte, and rom_path must name the copy, so later
        // runs do not depend on where the original lies.
        EXPECT_EQ(fs::read_file(fs::user_path("baserom.nes")), fs::read_file(KESTRIN_TEST_ROM));
        EXPECT_EQ(game.global->rom_path, fs::user_path("baserom.nes"));

        // At 60 frames a second 3 s is 180 frames, so 170 falls just before the change of screen
        // and the 60 frames allowed next cover it.
        game.h.step(170);  // the success message stays 3 s
        EXPECT_EQ(game.screen(), "RomVerifier");
        ASSERT_TRUE(game.step_until([&] { return game.screen() == "RomResourceGenerator"; }, 60));
        auto* gen = dynamic_cast<ResourceGenerator*>(game.screen_node());
        ASSERT_NE(gen, nullptr);
        auto* caption = dynamic_cast<Label*>(gen->find_child("ProgressLabel", true, false));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->get_text(), ResourceGenerator::UPDATING_TEXT);  // the first screen set updating
        int lead_in = 0;
        while (gen->sheets_handled == 0 && lead_in < 120) game.h.step(1), ++lead_in;
        EXPECT_NEAR(lead_in, 60, 2) << "frames from the screen's start to the first sheet";
        // One sheet per frame.
        int frames = 0;
        while (gen->sheets_handled < gen->sheets_listed && frames < 100) {
            int before = gen->sheets_handled;
            game.h.step(1);
            ++frames;
            EXPECT_LE(gen->sheets_handled - before, 1);
        }
        EXPECT_EQ(gen->sheets_listed, int(ResourceGenerator::read_sprite_list().size()));
        // The first sheet was already handled in the lead-in loop. With at most one sheet per
        // frame, ten listed sheets need exactly nine more frames, so this also rules out idle
        // frames.
        EXPECT_EQ(frames, gen->sheets_listed - 1);
        ASSERT_TRUE(game.step_until_screen("TitleScreen", 120));

        const std::string pack = fs::user_path("resource_packs/BaseAssets");
        auto info = fs::read_file(pack + "/pack_info.json");
        ASSERT_TRUE(info);
        // A newline at the end and only one in total mean that the whole JSON text sits on a
        // single line.
        EXPECT_EQ(info->back(), '\n');
        EXPECT_EQ(std::count(info->begin(), info->end(), '\n'), 1);
        EXPECT_NE(info->find("\"version\":3"), std::string::npos) << *info;
        EXPECT_EQ(info->find(": "), std::string::npos) << "not compact: " << *info;
        JsonParse parsed = json_parse(*info);
        ASSERT_TRUE(parsed.ok());
        std::vector<std::string> keys;
        for (const Variant& k : parsed.value.as_dictionary().keys()) keys.push_back(k.as_string());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_GT(keys.size(), 1u);  // the template's members are kept
        for (const std::string& sheet : ResourceGenerator::read_sprite_list()) check_sheet(pack, sheet);
        EXPECT_FALSE(fs::exists(fs::user_path(ResourceGenerator::BUILD_FOLDER)));
        EXPECT_EQ(kestrin::Settings::get_value("visuals", "resource_packs").as_array().front().as_string(),
                  "BaseAssets");
        // Copied while the game still exists, because the folder belongs to its harness.
        copy_user_folder(game.h.user_dir(), saved);
    }
    {
        rom_test::Game next;
        // The files must be in place before boot, since rom_assets_exist is checked right after
        // it.
        copy_user_folder(saved, next.h.user_dir());
        stdfs::remove_all(saved);
        ASSERT_TRUE(next.boot());
        EXPECT_TRUE(next.global->rom_assets_exist);
        ASSERT_TRUE(next.step_until_screen("Disclaimer", 10));
        next.h.step(61);
        confirm(next);
        // The limit is part of the check: the verifier's success message alone held the first run
        // for more than 170 frames, so 120 leaves no time for that route.
        EXPECT_TRUE(next.step_until_screen("TitleScreen", 120));
    }
}

// The generator screen started on its own with the build's image stored.
struct GeneratorRun : rom_test::Game {
    using rom_test::Game::Game;
    // Points at a node of the running scene, which this struct does not own. It is null until
    // start() succeeds and must not be used after the node is freed.
    ResourceGenerator* gen = nullptr;
    bool start() {
        // The image has to be stored before boot, because the generator screen is opened directly
        // and no verifier runs to put it there.
        if (!fs::write_file_atomic(fs::user_path("baserom.nes"), rom_test::classic_rom())) return false;
        if (!boot("Scenes/Levels/RomResourceGenerator")) return false;
        gen = dynamic_cast<ResourceGenerator*>(screen_node());
        return gen != nullptr;
    }
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        // rfind with position 0 tests for a prefix, so a folder named after BUILD_FOLDER with
        // something appended counts as well. Whatever lies in resource_packs is also listed, so an
        // empty result means that neither place holds any output.
        for (const auto& e : fs::list_dir(h.user_dir()))
            if (e.name.rfind(ResourceGenerator::BUILD_FOLDER, 0) == 0) out.push_back(e.name);
        for (const auto& e : fs::list_dir(fs::user_path("resource_packs")))
            out.push_back("resource_packs/" + e.name);
        return out;
    }
};

TEST(RomPipeline, SheetWithoutTileMapFailsTheWholePackAndTheScreenStays) {
    for (bool trash_works : {true, false}) {
        SCOPED_TRACE(trash_works ? "trash works" : "trash fails");
        GeneratorRun run({FIXTURE_ROOT});
        std::unique_ptr<rom_test::ScopedDataHome> broken_trash;
        if (!trash_works) {
            // A folder cannot be created below a regular file, so pointing the data home there
            // makes moving to the trash fail. The ScopedDataHome is declared after run and is
            // therefore destroyed first, while the user folder it refers to still exists.
            ASSERT_TRUE(fs::write_file_atomic(run.h.user_dir() + "/not_a_folder", "x"));
            broken_trash = std::make_unique<rom_test::ScopedDataHome>(run.h.user_dir() + "/not_a_folder/xdg");
        }
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.step_until([&] { return run.gen->failed; }, 200));
        // Two sheets succeed before the third turns out to have no tile map, so there is finished
        // work to throw away and not just an empty folder.
        EXPECT_EQ(run.gen->sheets_listed, 3);
        EXPECT_EQ(run.gen->sheets_handled, 2);
        EXPECT_TRUE(run.visible(run.gen, "Error"));
        EXPECT_TRUE(run.h.logged("Items/NoMapSheet.png has no sheet tile map"));
        // Holds in both rounds: the build folder must leave the user folder even when it cannot be
        // trashed. The check after it tells the two ways apart, since the folder is found in the
        // trash only when the trash works.
        EXPECT_EQ(run.leftovers(), std::vector<std::string>{})
            << "a pack or a half-built pack was left behind";
        EXPECT_EQ(fs::dir_exists(run.h.user_dir() + "/xdg/Trash/files/" + ResourceGenerator::BUILD_FOLDER),
                  trash_works);
        run.h.step(120);
        EXPECT_EQ(run.screen(), "RomResourceGenerator");  // the error state is never left
    }
}

TEST(RomPipeline, AnInterruptedGenerationLeavesNoPackAndTheNextOneCleansUp) {
    GeneratorRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.step_until([&] { return run.gen->sheets_handled >= 3; }, 120));
    // queue_free only marks the node; the frames stepped next carry out the removal, so gen must
    // not be touched from here on.
    run.gen->queue_free();  // the game is closed mid-way
    run.h.step(2);
    const std::string build = fs::user_path(ResourceGenerator::BUILD_FOLDER);
    // The half-built files stay in the build folder without a pack_info.json, and nothing appears
    // under resource_packs, so an unfinished pack cannot be mistaken for a complete one.
    EXPECT_TRUE(fs::dir_exists(build));
    EXPECT_FALSE(fs::exists(build + "/pack_info.json"));
    EXPECT_FALSE(fs::exists(fs::user_path("resource_packs/BaseAssets")));

    // With another pack already listed, the last check can show that the new pack goes to the
    // front and that the existing entry is kept.
    kestrin::Settings::get()->set_setting("visuals", "resource_packs", Array{"Other"});
    auto* again = dynamic_cast<ResourceGenerator*>(run.h.load_scene("Scenes/Levels/RomResourceGenerator"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(run.step_until([&] { return again->succeeded; }, 200));
    EXPECT_FALSE(fs::exists(build));
    EXPECT_TRUE(fs::exists(fs::user_path("resource_packs/BaseAssets/pack_info.json")));
    EXPECT_EQ(kestrin::Settings::get_value("visuals", "resource_packs").as_array(),
              (Array{"BaseAssets", "Other"}));
}

TEST(RomPipeline, GenerateSheetOutcomes) {
    rom_test::Game game({FIXTURE_ROOT});
    // This generator is never put into a scene, so no screen or frame timing is involved: set_rom
    // supplies the tile bank and generate_sheet is called directly.
    ResourceGenerator gen;
    ASSERT_TRUE(gen.set_rom(rom_test::classic_rom()));
    const std::string good = game.h.user_dir() + "/pack";
    ASSERT_TRUE(fs::write_file_atomic(game.h.user_dir() + "/file", "x"));
    const std::string unwritable = game.h.user_dir() + "/file/pack";  // below a regular file
    using R = ResourceGenerator::SheetResult;
    struct Case {
        const char* sheet;
        std::string root;
        R result;
        const char* warning;
    };
    // The rows separate a sheet without a tile map from one whose files are broken.
    // Assets/Other/Coin.png lies outside Assets/Sprites and so has no tile map path, while
    // BadMap.png has a map file that is not a JSON object and counts as a failure.
    const Case cases[] = {
        {"Assets/Sprites/Items/Coin.png", good, R::HANDLED, ""},
        {"Assets/Sprites/Items/Coin.png", unwritable, R::FAILED, "Items/Coin.png could not be written"},
        {"Assets/Sprites/Items/NoMapSheet.png", good, R::NO_TILE_MAP, "has no sheet tile map"},
        {"Assets/Other/Coin.png", good, R::NO_TILE_MAP, "has no sheet tile map"},
        {"Assets/Sprites/Items/Broken.png", good, R::FAILED,
         "template sheet Assets/Sprites/Items/Broken.png is missing"},
        {"Assets/Sprites/Items/BadMap.png", good, R::FAILED, "Items/BadMap.json is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        // Two rows expect the same text, so without clearing, the message of the first could
        // satisfy the second.
        game.h.clear_messages();
        EXPECT_EQ(gen.generate_sheet(c.sheet, c.root), c.result);
        if (*c.warning) {
            EXPECT_TRUE(game.h.logged(c.warning));
        }
        // Only a handled sheet may leave a file. The Coin.png written by the first row does not
        // disturb the later ones, because each of them resolves to a different destination.
        EXPECT_EQ(fs::file_exists(ResourceGenerator::destination_in(c.root, c.sheet)),
                  c.result == R::HANDLED);
    }
}

}  // namespace
