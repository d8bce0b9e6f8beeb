// The campaign carousel of the title screen: the chosen campaign in the middle, its neighbours
// left and right, wrapping at both ends; the fifth entry stands for the custom levels. While
// browsing, the run's campaign follows the highlighted entry; back gives the old one back.
// Choosing a campaign loads its save and stores it as the player's campaign; choosing another
// campaign than the one it opened with re-themes every themed node under a frozen picture.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class CampaignSelect : public eng::Control {
    ENG_CLASS(CampaignSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<CampaignSelect>& b);
    CampaignSelect();

    static constexpr int CUSTOM_INDEX = 4;
    // Set while the custom-level menu has been entered since the last choice here (that menu's
    // has_entered is this flag): the carousel then starts on the custom levels.
    static inline bool custom_menu_entered = false;
    static constexpr const char* CUSTOM_LEVEL_MENU = "Scenes/Levels/CustomLevelMenu";

    eng::Array campaign{"KTR1", "KTRVX", "KTRQ", "KTRNOX", "Custom"};  // the entries
    eng::Array campaign_icons;  // one texture per entry, each replaced by its pack version
    int selected_index = 0;
    bool active = false;
    std::string old_campaign;  // the campaign when the carousel opened

    eng::Signal<> selected, cancelled;

    // Shows the carousel on the run's campaign; input starts one frame later.
    void open();
    // Hides it and stops input.
    void close();
    // The entry the carousel starts on: the custom levels when already there, else the run's campaign.
    int starting_index() const;
    // Shows the icons, the position bar and the name of the highlighted entry.
    void update_display();
    // The bar under the icons: arrows around one mark per entry, a cross at the chosen one.
    static std::string bar_text(int selected, int count);
    // Replaces each icon by its pack version.
    void resolve_icons();

    void _ready() override;
    void _process(double delta) override;

private:
    eng::Array resolved_icons_;
    int open_generation_ = 0;
    eng::Task start_input(int generation);
    eng::Task close_freeze_later();
    void choose();
    std::string entry(int index) const;
};

}  // namespace kestrin
