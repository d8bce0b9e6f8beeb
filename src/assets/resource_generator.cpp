/*
 * Paints every listed sheet from the ROM tile bank and installs the result as the base pack.
 * _ready loads the ROM and starts run, which waits and hands over to generate_resource_pack; that
 * calls generate_sheet for one sheet after another, writes the description, renames the build
 * folder and ends in done. The tile bank must be filled before generation starts, because the
 * sheets are painted from it. Success is all or nothing: the count of handled sheets must equal
 * the count listed, otherwise the error shows and the screen stays.
 */
#include "assets/resource_generator.h"

#include <cmath>

#include "core/global.h"
#include "core/settings.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/platform/trash.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ResourceGenerator)

void ResourceGenerator::bind(ClassBuilder<ResourceGenerator>& b) {
    b.property("sheets_listed", &ResourceGenerator::sheets_listed).storage = false;
    b.property("sheets_handled", &ResourceGenerator::sheets_handled).storage = false;
    b.property("failed", &ResourceGenerator::failed).storage = false;
}

ResourceGenerator::ResourceGenerator() = default;

// ---------------------------------------------------------------------------------------------
// Screen

void ResourceGenerator::_ready() {
    set_hud_and_touch_controls_visible(get_tree(), false);
    // updating is static, so it has to be set before this screen becomes ready; later changes do
    // not reach the label.
    if (updating)
        if (auto* label = dynamic_cast<Label*>(find_child("ProgressLabel", true, false)))
            label->set_text(UPDATING_TEXT);
    Global* g = Global::get();
    rom_loaded_ = g && !g->rom_path.empty() && load_rom(g->rom_path);
    // Starts even after a failed load; generate_resource_pack checks the tile bank itself and
    // shows the error.
    start(run());
}

void ResourceGenerator::_exit_tree() {
    // Undoes the hiding in _ready, whichever way the screen is left.
    set_hud_and_touch_controls_visible(get_tree(), true);
}

Task ResourceGenerator::run() {
    // The first sheet is painted without a yield before it, so this pause is what gives the screen
    // time to appear.
    co_await wait(1.0);
    co_await generate_resource_pack();
}

void ResourceGenerator::show_error() {
    failed = true;
    if (auto* label = dynamic_cast<CanvasItem*>(find_child("Error", true, false))) label->show();
}

void ResourceGenerator::set_progress(int value, int max) {
    if (auto* bar = dynamic_cast<ProgressBar*>(find_child("ProgressBar", true, false))) {
        // Keeps the range from having zero width when no sheets are listed.
        bar->max_value = double(std::max(max, 1));
        bar->set_value(double(value));
    }
}

bool ResourceGenerator::load_rom(const std::string& path) {
    auto bytes = fs::read_file(path);
    if (!bytes) {
        push_warning("cannot read the ROM image " + path);
        return false;
    }
    if (!set_rom(std::move(*bytes))) {
        push_warning("the ROM image " + path + " is too short to hold the tile bank");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Generation

std::string ResourceGenerator::pack_info_text() {
    Dictionary info;
    if (auto text = fs::read_packaged(PACK_INFO_TEMPLATE_PATH)) {
        JsonParse doc = json_parse(*text);
        if (doc.ok() && doc.value.is(VariantType::DICTIONARY))
            info = doc.value.as_dictionary();
        else
            push_warning(std::string(PACK_INFO_TEMPLATE_PATH) +
                         " is not a JSON object; the pack gets only a version");
    } else {
        push_warning(std::string(PACK_INFO_TEMPLATE_PATH) + " is missing; the pack gets only a version");
    }
    // Set after the template is read, so it replaces any version the template carries.
    info.set("version", int64_t(Global::ROM_ASSETS_VERSION));
    return json_sorted(info, "", true);
}

std::string ResourceGenerator::destination_in(const std::string& pack_root, const std::string& sheet_path) {
    static const std::string prefix = "Assets/";
    // rfind with position 0 tests just the start, so "Assets/Sprites/X.png" under root R becomes
    // R/Sprites/X.png, while "Other/Assets/X.png" gives "".
    if (sheet_path.rfind(prefix, 0) != 0) return "";
    return fs::join_inside(pack_root, sheet_path.substr(prefix.size()));
}

// Names the installed place, not the build folder that generate_sheet writes to during a run.
std::string ResourceGenerator::get_destination_path(const std::string& sheet_path) const {
    Global* g = Global::get();
    std::string root =
        g ? g->ROM_ASSETS_PATH : fs::user_path(std::string("resource_packs/") + Global::ROM_PACK_NAME);
    return destination_in(root, sheet_path);
}

// Checks run from the tile map to the template to the painting, and the file is written last
// through an atomic write, so a failed sheet leaves no image behind. The caller treats NO_TILE_MAP
// and FAILED alike.
ResourceGenerator::SheetResult ResourceGenerator::generate_sheet(const std::string& sheet_path,
                                                                 const std::string& pack_root) const {
    const std::string map_path = png_path_to_json(sheet_path);
    auto map_text = map_path.empty() ? std::nullopt : fs::read_packaged(map_path);
    if (!map_text) {
        push_warning("sheet " + sheet_path + " has no sheet tile map" +
                     (map_path.empty() ? "" : " at " + map_path));
        return SheetResult::NO_TILE_MAP;
    }
    JsonParse map = json_parse(*map_text);
    if (!map.ok() || !map.value.is(VariantType::DICTIONARY)) {
        push_warning("sheet tile map " + map_path + " is not a JSON object" +
                     (map.ok() ? "" : ": " + map.error));
        return SheetResult::FAILED;
    }
    auto png = fs::read_packaged(sheet_path);
    if (!png) {
        push_warning("template sheet " + sheet_path + " is missing");
        return SheetResult::FAILED;
    }
    ImageResult decoded = decode_image(*png);
    if (!decoded.ok()) {
        push_warning("template sheet " + sheet_path + " cannot be decoded: " + decoded.error);
        return SheetResult::FAILED;
    }
    // Paints into decoded.image itself, which is what gets encoded below.
    if (!paste_sprite(decoded.image, map.value.as_dictionary(), map_path)) return SheetResult::FAILED;
    const std::string dest = destination_in(pack_root, sheet_path);
    if (dest.empty()) {
        push_warning("sheet " + sheet_path + " is not below Assets/; it has no place in the pack");
        return SheetResult::FAILED;
    }
    std::string bytes = encode_png(decoded.image);
    std::string err;
    if (bytes.empty()) {
        push_warning("sheet " + sheet_path + " could not be encoded as PNG");
        return SheetResult::FAILED;
    }
    // The result is not tested: a folder that cannot be made shows up as a failed write.
    fs::make_dirs(dest.substr(0, dest.find_last_of('/')));
    if (!fs::write_file_atomic(dest, bytes, &err)) {
        push_warning("sheet " + sheet_path + " could not be written: " + err);
        return SheetResult::FAILED;
    }
    return SheetResult::HANDLED;
}

void ResourceGenerator::discard_folder(const std::string& path) {
    if (!fs::exists(path)) return;
    os::TrashResult r = os::move_to_trash(path);
    if (r.ok && !r.used_fallback) return;
    // Renamed aside or not moved at all: a half-built pack must not linger where the game or the
    // player would take it for one.
    push_warning("could not move " + path + " to the trash (" + r.error + "); deleting it");
    // A fallback rename left the folder at new_path; a failed move left it at path.
    fs::remove_all(r.ok ? r.new_path : path);
}

Task ResourceGenerator::generate_resource_pack() {
    Global* g = Global::get();
    failed = false;
    succeeded = false;
    sheets_handled = 0;
    const std::string final_root =
        g ? g->ROM_ASSETS_PATH : fs::user_path(std::string("resource_packs/") + Global::ROM_PACK_NAME);
    const std::string build_root = fs::user_path(BUILD_FOLDER);
    const std::vector<std::string> sheets = read_sprite_list();
    sheets_listed = int(sheets.size());
    set_progress(0, sheets_listed);
    // This exit and the next come before anything at final_root is touched, so an installed pack
    // survives them.
    if (chr_rom.size() != CHR_SIZE) {
        push_warning("no readable ROM image to paint from" + std::string(g ? " (" + g->rom_path + ")" : ""));
        show_error();
        co_return;
    }
    fs::remove_all(build_root);  // left over from an interrupted run
    if (!fs::make_dirs(build_root)) {
        push_warning("cannot create the build folder " + build_root);
        show_error();
        co_return;
    }

    for (const std::string& sheet : sheets) {
        SheetResult r = generate_sheet(sheet, build_root);
        // A sheet without a tile map, or one that failed, is passed over uncounted and without a
        // wait; the others are still painted, and the count decides at the end.
        if (r != SheetResult::HANDLED) continue;
        ++sheets_handled;
        set_progress(sheets_handled, sheets_listed);
        co_await next_frame();  // one sheet per frame keeps the screen moving
    }

    // With 40 sheets listed and one lacking a tile map, 39 is not 40 and the whole pack fails.
    bool ok = sheets_handled == sheets_listed;
    std::string err;
    // The description goes in last: a folder without it is never taken for a current pack.
    if (ok && !fs::write_file_atomic(build_root + "/pack_info.json", pack_info_text(), &err)) {
        push_warning("the pack description could not be written: " + err);
        ok = false;
    }
    if (ok) {
        // The old pack makes room just before the rename, once the new one is complete on disk;
        // make_dirs supplies the parent folder on a first run.
        discard_folder(final_root);
        fs::make_dirs(final_root.substr(0, final_root.find_last_of('/')));
        if (!fs::rename_path(build_root, final_root, &err)) {
            if (g) g->log_error("could not put the base pack in place: " + err);
            ok = false;
        }
    }
    // Covers a failed sheet, description or rename. The pack at final_root goes as well, so an
    // older one does not outlive such a run.
    if (!ok) {
        show_error();
        discard_folder(build_root);
        discard_folder(final_root);
        co_return;
    }
    succeeded = true;
    co_await done();
}

Task ResourceGenerator::done() {
    if (Settings* s = Settings::get()) {
        // The fallback is an empty array, unlike the one in enabled_packs, so an unset list gets
        // the base pack stored explicitly.
        Array packs = Settings::get_value("visuals", "resource_packs", Array{}).as_array();
        if (!packs.has(Global::ROM_PACK_NAME)) {
            // The front is asked first in a lookup; a list that already names the pack keeps its
            // order.
            packs.insert(0, Global::ROM_PACK_NAME);
            s->set_setting("visuals", "resource_packs", packs);
        }
    }
    co_await wait_real(0.5);
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
}

}  // namespace kestrin
