// Settings: the player's options as one two-level dictionary (section, then key) that every
// part of the game reads (`file`), and the settings file that keeps it between runs. Loaded as
// it enters the tree (defaults written when there is no file), applied one tick later through
// the appliers under "Apply/Video" and "Apply/Audio", written back by save_settings.
#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace kestrin {

class Settings : public eng::Node {
    ENG_CLASS(Settings, eng::Node)
public:
    static void bind(eng::ClassBuilder<Settings>& b);
    Settings();
    ~Settings() override;
    static Settings* get();

    // Every section and key with its default, in file order.
    static eng::Dictionary defaults();
    // <user folder>/settings.cfg
    static std::string SETTINGS_DIR();

    eng::Dictionary file = defaults();

    // A value of the running instance's file, or def when there is no instance or no such key.
    static eng::Variant get_value(const std::string& section, const std::string& key,
                                  const eng::Variant& def = eng::Variant());
    static int64_t get_int(const std::string& section, const std::string& key, int64_t def = 0);
    // Sets a value in the running instance's file (appliers and menus).
    void set_setting(const std::string& section, const std::string& key, const eng::Variant& value);

    // Largest settings file read; no real one comes near it.
    static constexpr size_t MAX_FILE_BYTES = size_t(256) << 10;

    // Reads the file over the defaults, line by line. A file with damaged lines (or one that
    // cannot be read at all) is kept beside it as settings.cfg.bad and reported on screen once;
    // every readable line still counts, the damaged ones keep their defaults.
    void load_settings();
    // Pushes the video and audio keys through their appliers, then restores the characters.
    void apply_settings();
    // Writes every section and key (plus seen_disclaimer and the current campaign).
    void save_settings();
    // Stores the window's size in video/window_size.
    void update_window_size(int width, int height);

    void _enter_tree() override;

private:
    static Settings* instance_;
    eng::Task apply_after_first_tick();
    void report(const std::string& msg);
};

}  // namespace kestrin
