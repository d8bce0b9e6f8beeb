// The custom-level menu (scene Scenes/Levels/CustomLevelMenu): the local level list, its
// entries, the level view with Play, Edit and Delete, and the menu controller that sends the
// player to the editor, to a level, or back to the title screen.
//
// Level files are outside input: only regular files whose name contains ".lvl" directly inside
// custom_levels/ (and custom_levels/downloaded/) are read, at most kMaxListedLevels of them,
// each through the codec's size-capped reader; a file that cannot be read is still listed,
// marked with its error, and cannot be played or edited. Deleting moves the file to the trash
// and only ever touches a file inside those folders.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "editor/online_levels.h"
#include "frontend/campaign_select.h"

namespace kestrin {

// One entry of the list, and the big display of the level view.
class CustomLevelContainer : public eng::Control {
    ENG_CLASS(CustomLevelContainer, eng::Control)
public:
    static void bind(eng::ClassBuilder<CustomLevelContainer>& b);

    std::string level_name, level_author, level_desc;
    std::string level_theme = "Overworld";
    int level_time = 0;  // 0 day, 1 night
    std::string game_style = "KTRVX";
    int difficulty = 0;
    std::string file_path;
    bool is_downloaded = false;
    eng::Ref<eng::Resource> thumbnail;  // a Texture2D or none
    std::string level_id;
    int idx = 0;
    // Why the file could not be read as a level ("" for a good one); such an entry is shown
    // with the message and is neither played nor edited.
    std::string load_error;

    eng::Signal<CustomLevelContainer*> selected;

    // Cells of the theme icon sheets (32 x 32, five to a row); Overworld's for an unknown theme.
    static eng::Vector2i theme_cell(const std::string& theme);
    // y of a campaign's badge on the badge sheet (42 x 16 regions at x 0).
    static int campaign_badge_y(const std::string& campaign);
    // x of star `star` on the star sheet for a level of difficulty `d` (32: an empty star).
    static int star_region_x(int star, int difficulty);

    // The theme icon sheets by day and by night, the campaign badges and the difficulty stars.
    static constexpr std::array<const char*, 2> ICON_TEXTURES{"Assets/Sprites/UI/DayThemeIcons.png",
                                                              "Assets/Sprites/UI/NightThemeIcons.png"};
    static constexpr const char* CAMPAIGN_BADGES = "Assets/Sprites/UI/CampaignBadges.png";
    static constexpr const char* DIFFICULTY_STARS = "Assets/Sprites/UI/DifficultyStars.png";
    // Shows one cell of a packaged sheet, taken through the packs, in a picture node (a
    // TextureRect); a sheet that is not there leaves the picture empty.
    static void show_cell(eng::Node* picture, const std::string& sheet, const eng::Rect2& cell);

    // Fills the entry from a level file's text (the same rules as the list). False, with
    // load_error set, when the text is no level document.
    bool read_from(const std::string& path, bool downloaded);

    void _ready() override;
    void _process(double delta) override;
    // Shows name, author, theme icon or thumbnail, campaign badge and difficulty stars.
    void update_visuals();
    // The text LevelName shows.
    std::string shown_name() const;
    std::string shown_author() const;
};

// The local level list.
class CustomLevelList : public eng::VBoxContainer {
    ENG_CLASS(CustomLevelList, eng::VBoxContainer)
public:
    static void bind(eng::ClassBuilder<CustomLevelList>& b);
    static constexpr int kMaxListedLevels = 512;
    static constexpr const char* kEntryScene = "Scenes/Prefabs/Editor/CustomLevelContainer";

    std::vector<eng::ObjectRef<CustomLevelContainer>> containers;
    int selected_lvl_idx = -1;
    eng::Signal<CustomLevelContainer*> level_selected;
    eng::Signal<> closed;

    // Shows the list, fills it, focuses the last chosen entry (else the top button); "ui_back"
    // is watched from the next frame.
    void open(bool refresh = true);
    void close();
    // Empties and refills the list from custom_levels/ and custom_levels/downloaded/.
    void refresh();
    // Opens custom_levels/ in the system's file manager.
    void open_folder();
    void container_selected(CustomLevelContainer* entry);
    // The entries' holder ("LevelContainers") and the top row's button.
    eng::Node* holder() const;
    void focus_first_or_top();

    void _process(double delta) override;

private:
    bool watching_ = false;
    int watch_delay_ = 0;
};

// The level view: one level with Play, Edit and Delete.
class CustomLevelView : public eng::VBoxContainer {
    ENG_CLASS(CustomLevelView, eng::VBoxContainer)
public:
    static void bind(eng::ClassBuilder<CustomLevelView>& b);
    std::string file_path;
    bool active = false;
    eng::Signal<> closed, level_play, level_edit;

    // Shows the entry's level and hands its values to the editor; active one tick later.
    void open(CustomLevelContainer* entry);
    void reopen();
    void close();
    // Play and Edit: the file's document becomes the editor's level; false when it cannot be
    // read (the view stays, with the error shown).
    bool level_selected();
    bool level_edited();

    void _physics_process(double delta) override;

private:
    int activate_in_ = -1;
    bool load_document();
};

class CustomLevelMenu : public eng::Node {
    ENG_CLASS(CustomLevelMenu, eng::Node)
public:
    static void bind(eng::ClassBuilder<CustomLevelMenu>& b);
    static inline std::string current_level_file;
    static inline bool& has_entered = CampaignSelect::custom_menu_entered;
    // The online browse state, kept across the trip through a played online level: the entry
    // played, its id, and the list's page, filter and order then (-1 each while none).
    static inline std::optional<OnlineLevelEntry> last_played_container;
    static inline std::array<int, 3> saved_search_values{-1, -1, -1};
    static inline std::string level_id;

    void _ready() override;
    void _exit_tree() override;

    void new_level();
    void edit_level();
    void play_level();
    // Moves current_level_file to the trash (only a file inside custom_levels/), back to the
    // list, refilled, focus on the first entry or the top button. False when nothing was deleted.
    bool delete_level();
    void go_back_to_list();
    void back_to_title_screen();
    // Hides the local list and opens the online one.
    void open_lss_browser();
    // The online view for a chosen online entry.
    void show_lss_level_info(OnlineLevelContainer* entry);
    // The online view's Play: remember the browse state, then the character choice and on to
    // the card, as for a local level.
    void online_play();
    void lss_level_played();
    void clear_saved_stuff();
    // The character choice reported a character: on to the card, then the editor scene.
    void character_chosen();

    CustomLevelList* list() const;
    CustomLevelView* view() const;
    LssBrowser* browser() const;
    LssLevelInfo* online_view() const;

private:
    eng::Task title_after_transition();
    // Back from a played online level: the list as it was and the level's view.
    eng::Task restore_online_state();
    void open_character_choice(const char* name);
};

}  // namespace kestrin
