// ResourceGenerator: the screen that paints the classic tiles of the stored ROM image into
// every listed template sheet and writes the results as the base pack BaseAssets. One sheet is
// painted per frame while a progress bar moves; the pack is built in a folder of its own and
// renamed into place only once every sheet and, last, its pack_info.json were written, so an
// interrupted or failed run never leaves a pack that start-up would take as current.
//
// Scene parts: the progress bar "ProgressBar", its caption "ProgressLabel" and the label "Error".
#pragma once

#include <string>
#include <vector>

#include "assets/asset_ripper.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"

namespace kestrin {

class ResourceGenerator : public AssetRipper {
    ENG_CLASS(ResourceGenerator, AssetRipper)
public:
    // The screen reports that it is updating the assets (a stale base pack was discarded).
    static inline bool updating = false;
    static constexpr const char* UPDATING_TEXT = "UPDATING ASSETS...";
    // Where the pack is built, in the user folder (outside resource_packs, so that no pack list
    // ever sees a half-built pack).
    static constexpr const char* BUILD_FOLDER = ".BaseAssets.partial";

    enum class SheetResult { HANDLED, NO_TILE_MAP, FAILED };

    static void bind(eng::ClassBuilder<ResourceGenerator>& b);
    ResourceGenerator();

    // Progress of the last generation.
    int sheets_listed = 0;
    int sheets_handled = 0;
    // The screen shows its error and stays.
    bool failed = false;
    // The pack is in place (done has started).
    bool succeeded = false;

    // Reads the ROM file into rom / chr_rom (see set_rom); false with a warning naming the file
    // when it cannot be read or is too short.
    bool load_rom(const std::string& path);
    // Builds the whole base pack: one sheet per frame, then the pack description, then the
    // rename into place and done(); on any failure the Error label is shown and nothing is left
    // at the pack's place.
    eng::Task generate_resource_pack();
    // The sheet's place in the base pack: Assets/ replaced by the pack folder; "" when the path
    // is not below Assets/ or climbs out.
    std::string get_destination_path(const std::string& sheet_path) const;
    // The same place below another pack folder (the build folder).
    static std::string destination_in(const std::string& pack_root, const std::string& sheet_path);
    // Loads, paints and writes one listed sheet into pack_root. FAILED (with a warning naming
    // the sheet) when the template, the tile map, the encoding or the write fails.
    SheetResult generate_sheet(const std::string& sheet_path, const std::string& pack_root) const;
    // The pack description: the packaged template with "version" set to ROM_ASSETS_VERSION,
    // compact, members in alphabetical order, one line break at the end.
    static std::string pack_info_text();
    // Puts BaseAssets at the front of the enabled packs when it is missing, waits 0.5 s (also
    // while paused) and goes to the title screen.
    eng::Task done();

    // Moves a folder to the trash; when that fails (or only renamed it aside), deletes it.
    static void discard_folder(const std::string& path);

    void _ready() override;
    void _exit_tree() override;

private:
    bool rom_loaded_ = false;
    eng::Task run();
    void show_error();
    void set_progress(int value, int max);
};

}  // namespace kestrin
