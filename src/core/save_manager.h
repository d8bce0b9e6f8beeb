// SaveManager: one save file per campaign (saves/<id>.sav, tab-indented JSON) and the
// achievements file (achievements.sav, 28 characters "0" or "1"). Each game mode writes only
// its own keys on top of what the file holds, so one mode never erases another's records.
// Writes are atomic; a file that cannot be parsed is kept beside it as <name>.bad.
#pragma once

#include <set>
#include <string>

#include "engine/core/node.h"

namespace kestrin {

class SaveManager : public eng::Node {
    ENG_CLASS(SaveManager, eng::Node)
public:
    static void bind(eng::ClassBuilder<SaveManager>& b);
    SaveManager();
    ~SaveManager() override;
    static SaveManager* get();

    // One character per level at get_level_idx: "1" once the level has been reached.
    std::string visited_levels;
    // The save last read by load_save.
    eng::Dictionary current_file;

    // The content of a new save file, in file order.
    static eng::Dictionary SAVE_TEMPLATE();
    static int get_level_idx(int world_num = 1, int level_num = 1);
    // <user folder>/saves/<campaign>.sav, or "" for an id that is not a campaign.
    static std::string save_path(const std::string& campaign);

    // Reads (after writing it when missing and allowed) and returns the campaign's save.
    eng::Dictionary load_save(const std::string& campaign = "KTR1");
    // Reads a campaign's save as it is on disk, writing nothing; false when there is none or it
    // cannot be read.
    bool peek_save(const std::string& campaign, eng::Dictionary& out);
    // Fills the run state from a parsed save, with the fallbacks of each key.
    void apply_save(const eng::Dictionary& json);
    // Writes the current mode's keys over the file ("" means the current campaign). Refused
    // while debugged_in is set, unless forced.
    void write_save(const std::string& campaign = "", bool force = false);
    // Replaces a campaign's save by a new one; the running campaign's state starts over too.
    // False (with a report naming the file) when the new save cannot be written.
    bool delete_save(const std::string& campaign);
    // Writes every missing campaign save (forced).
    void verify_saves();
    void load_achievements();
    void write_achievements();

    void _enter_tree() override;

    // Largest campaign save read; a real one is a few KiB.
    static constexpr size_t MAX_SAVE_BYTES = size_t(1) << 20;

private:
    static SaveManager* instance_;
    // The file's records. A damaged file gives every record that can still be read (key by
    // key), is kept as .bad and is reported once per run; false when nothing could be read.
    bool read_save_file(const std::string& path, eng::Dictionary& out);
    void report(const std::string& msg);
    // Damaged files already reported in this run.
    std::set<std::string> reported_damage_;
};

}  // namespace kestrin
