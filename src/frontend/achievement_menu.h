// The achievements: each one's name, description and icon cell, the screen that lists them
// (AchievementMenu with one AchievementContainer row per achievement and the share unlocked),
// the counters that show how far a locked one has come (AchievementProgressCalculator), and
// the popup that announces achievements unlocked since they were last seen (AchievementPopup).
// Names and descriptions are translation keys.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/io/texture.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"

namespace kestrin {

class AchievementMenu : public eng::Control {
    ENG_CLASS(AchievementMenu, eng::Control)
public:
    static void bind(eng::ClassBuilder<AchievementMenu>& b);
    AchievementMenu();

    static constexpr int COUNT = 28;
    // Translation keys of the names and descriptions, and the icon cells (column, row of a
    // sheet of 32 x 32 cells), in achievement order.
    static const std::array<std::string, COUNT>& ACHIEVEMENT_NAMES();
    static const std::array<std::string, COUNT>& ACHIEVEMENT_DESCS();
    static const std::array<eng::Vector2i, COUNT>& ICON_RECTS();
    static constexpr const char* LOCKED_NAME = "TITLE_LOCKED_ACHIEVEMENT";
    static constexpr eng::Vector2i LOCKED_ICON{3, 3};
    // The icon's rectangle in the sheet.
    static eng::Rect2 icon_region(eng::Vector2i cell) { return {double(cell.x * 32), double(cell.y * 32), 32, 32}; }
    static constexpr const char* ROW_SCENE = "Scenes/Prefabs/AchievementContainer";

    // The achievement string as last announced to the player or seen on this screen.
    static inline std::string unlocked_achievements = std::string(COUNT, '0');
    // Indexes unlocked in `now` that `unlocked_achievements` does not hold yet, in order.
    static std::vector<int> new_achievements(const std::string& now);
    // "50% " for 14 of 28: the whole share unlocked.
    static std::string progress_text(int unlocked);

    // Achievements truly unlocked (debug mode shows every row unlocked but counts only these).
    int total_unlocked = 0;

    // Builds one row per achievement (a locked hidden one gets none) under "%Rows".
    void build_rows();
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
};

// One row of the achievements screen.
class AchievementContainer : public eng::HBoxContainer {
    ENG_CLASS(AchievementContainer, eng::HBoxContainer)
public:
    static void bind(eng::ClassBuilder<AchievementContainer>& b);
    AchievementContainer();
    int achievement_id = 0;
    bool unlocked = false;
    int progress = 0;
    int total_needed = 0;  // the count that completes it; 0: no progress shown
    // The icon sheet the icon is cut from (none: the icon shows nothing).
    eng::Ref<eng::Texture2D> icon_sheet;
    // The icon cell the row shows (set by setup_visuals).
    eng::Vector2i icon_cell;

    // Lays the row out from its fields.
    void setup_visuals();
    // The row under the cursor shows the cursor and scrolls its texts.
    void set_active(bool active = false);
    void _ready() override;
};

// How far a locked achievement has come: a node named by the achievement's index under the
// screen's "ProgressCalculators".
class AchievementProgressCalculator : public eng::Node {
    ENG_CLASS(AchievementProgressCalculator, eng::Node)
public:
    static void bind(eng::ClassBuilder<AchievementProgressCalculator>& b);
    int target_number = 8;
    // The count reached so far (the plain calculator counts nothing).
    virtual int get_progress() { return 0; }
};

// Counts the characters of one text of a campaign's save that are among `counted`: the race
// levels beaten ("ClearedWispelLevels", "12345"), beaten by the gold rival ("5"), the P ranks
// ("Ranks", "P"). A campaign without a save counts nothing.
class SaveTextCounter : public AchievementProgressCalculator {
    ENG_CLASS(SaveTextCounter, AchievementProgressCalculator)
public:
    static void bind(eng::ClassBuilder<SaveTextCounter>& b);
    std::string campaign = "KTR1";
    std::string save_key;
    std::string counted = "1";
    int get_progress() override;
};

// Counts the levels of a campaign's save that are done in challenge mode: all five red coins
// and the egg, and a best score at or above the level's target. A campaign without a save
// counts nothing.
class ChallengeLevelCounter : public AchievementProgressCalculator {
    ENG_CLASS(ChallengeLevelCounter, AchievementProgressCalculator)
public:
    static void bind(eng::ClassBuilder<ChallengeLevelCounter>& b);
    std::string campaign = "KTR1";
    int get_progress() override;
};

// The banner that announces new achievements: a headline, up to four icons (the fourth gives
// way to "+N" past four), the name of a single one, then its appear animation.
class AchievementPopup : public eng::Control {
    ENG_CLASS(AchievementPopup, eng::Control)
public:
    static void bind(eng::ClassBuilder<AchievementPopup>& b);
    AchievementPopup();
    eng::Ref<eng::Texture2D> icon_sheet;
    // Names longer than this play the long animation, which gives the marquee time.
    static constexpr size_t LONG_NAME = 16;
    // Emitted when the animation has finished.
    eng::Signal<> finished;
    // Shows the achievements of the list (indexes) and plays the animation.
    void show_popup(const eng::Array& achievements);

private:
    uint64_t finished_link_ = 0;
};

}  // namespace kestrin
