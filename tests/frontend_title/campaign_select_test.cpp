#include "core/settings.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "editor/custom_level_menu.h"
#include "frontend/campaign_select.h"
#include "frontend/speedrun_handler.h"
#include "title_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class Carousel : public TitleWorld {
protected:
    CampaignSelect* carousel = nullptr;
    void open_carousel() {
        open_title();
        carousel = title->get_node_as<CampaignSelect>(NodePath("CampaignSelect"));
        ASSERT_NE(carousel, nullptr);
        tap("ui_accept");  // PLAY
        h.step();
        ASSERT_TRUE(carousel->active);
    }
    std::string bar() { return carousel->get_node_as<Label>(NodePath("BarLabel"))->get_text(); }
    // The one name shown, or -1 when none or several are.
    int shown_name() {
        std::vector<int> at;
        const auto names = carousel->get_node_or_null(NodePath("CampaignNames"))->get_children();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i]->get("visible").as_bool()) at.push_back(int(i));
        return at.size() == 1 ? at[0] : -1;
    }
};

// Browsing wraps over the five entries and the run's campaign follows it; back restores the
// campaign the carousel opened with.
TEST_F(Carousel, BrowsingWrapsAndBackRestoresTheCampaign) {
    open_carousel();
    EXPECT_EQ(bar(), "◄┼----►");
    tap("ui_left");
    EXPECT_EQ(carousel->selected_index, 4);
    EXPECT_EQ(global->current_campaign, "Custom");
    EXPECT_EQ(bar(), "◄----┼►");
    EXPECT_EQ(shown_name(), 4);
    tap("ui_right");
    EXPECT_EQ(carousel->selected_index, 0);
    tap("ui_right");
    tap("ui_right");
    EXPECT_EQ(global->current_campaign, "KTRQ");
    EXPECT_EQ(shown_name(), 2);
    auto* middle = carousel->get_node_as<TextureRect>(NodePath("Icons/Middle"));
    auto* left = carousel->get_node_as<TextureRect>(NodePath("Icons/Left"));
    ASSERT_TRUE(middle->get_texture() && left->get_texture());
    EXPECT_NE(middle->get_texture(), left->get_texture());
    int cancelled = 0;
    carousel->cancelled.connect([&] { ++cancelled; });
    tap("ui_back");
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(global->current_campaign, "KTR1");
    EXPECT_FALSE(carousel->is_visible());
    EXPECT_TRUE(list("Options1")->active);
}

// Choosing the current campaign keeps the themed nodes as they are; another campaign loads its
// save, is stored in the settings file and re-themes.
TEST_F(Carousel, OnlyAnotherCampaignReThemes) {
    write_save("KTRQ", {{"World", 4}, {"Score", 2500}});
    open_carousel();
    int themed = 0;
    global->level_theme_changed.connect([&] { ++themed; });
    tap("ui_accept");
    EXPECT_EQ(themed, 0);
    EXPECT_TRUE(list("Options2")->is_visible());
    EXPECT_FALSE(carousel->is_visible());

    tap("ui_back");  // back to the first list
    tap("ui_accept");
    h.step();
    tap("ui_right");
    tap("ui_right");
    tap("ui_accept");
    EXPECT_GT(themed, 0);
    EXPECT_EQ(global->current_campaign, "KTRQ");
    EXPECT_EQ(global->score, 2500);
    EXPECT_EQ(global->world_num, 4);
    EXPECT_EQ(global->get_level_theme(), Level::WORLD_THEMES("KTRQ", 4));
    EXPECT_EQ(Settings::get_value("game", "campaign").as_string(), "KTRQ");
    std::string cfg = fs::read_file(fs::user_path("settings.cfg")).value_or("");
    EXPECT_NE(cfg.find("KTRQ"), std::string::npos);
}

// The custom levels' choice leads to their menu, with the first campaign as the run's.
TEST_F(Carousel, CustomLevelsLeadToTheirMenu) {
    open_carousel();
    tap("ui_left");
    tap("ui_accept");
    h.step(30);
    EXPECT_EQ(screen(), "CustomLevelMenu");
    EXPECT_EQ(global->current_campaign, "KTR1");
    EXPECT_TRUE(CustomLevelMenu::has_entered);

    // Back at the title the carousel opens on the custom levels; a choice there clears that.
    open_carousel();
    EXPECT_EQ(carousel->selected_index, CampaignSelect::CUSTOM_INDEX);
    EXPECT_EQ(bar(), "◄----┼►");
    tap("ui_right");  // the first campaign
    tap("ui_accept");
    EXPECT_FALSE(CustomLevelMenu::has_entered);
}

// Choosing a timed campaign reads its per-level best times from its recordings; the fourth
// campaign's choice reads none.
TEST_F(Carousel, ChoosingACampaignLoadsItsBestTimes) {
    const std::string rec = SpeedrunHandler::recording_file("KTRVX", 2, 3, true);
    ASSERT_TRUE(fs::write_user_file(rec, SpeedrunHandler::compress_recording(R"([33.25, "", [], [], []])")));
    SpeedrunHandler::best_time_campaign.clear();
    SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
    open_carousel();
    for (int i = 0; i < 5 && global->current_campaign != "KTRNOX"; ++i) tap("ui_right");
    tap("ui_accept");
    EXPECT_NE(SpeedrunHandler::best_time_campaign, "KTRNOX");
    EXPECT_EQ(SpeedrunHandler::best_level_warpless_times[1][2], -1);
    list("Options2Stripped")->close();
    title->get_node_or_null(NodePath("Options1"))->call("open");
    h.step(2);
    tap("ui_accept");  // PLAY
    h.step();
    for (int i = 0; i < 5 && global->current_campaign != "KTRVX"; ++i) tap("ui_right");
    tap("ui_accept");
    EXPECT_EQ(SpeedrunHandler::best_time_campaign, "KTRVX");
    EXPECT_EQ(SpeedrunHandler::best_level_warpless_times[1][2], 33.25);
}

}  // namespace
}  // namespace kestrin::test
