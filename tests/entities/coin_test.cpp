#include "entities/coin.h"
#include "entities/key_item.h"
#include "entities/score_note_spawner.h"
#include "entities/talvo_egg.h"
#include "frontend/challenge_mode_handler.h"
#include "item_fixture.h"
#include "level/disco_level.h"

using namespace eng;

namespace kestrin::test {
namespace {

constexpr const char* ITEMS = "Scenes/Prefabs/Entities/Items/";

class Coins : public ItemWorld {
public:
    void SetUp() override {
        ItemWorld::SetUp();
        ChallengeModeHandler::current_run_red_coins_collected = 0;
        ChallengeModeHandler::red_coins_collected = {};
        ChallengeModeHandler::red_coins = 0;
        KeyItem::total_collected = 0;
    }
    // The player's own hit area, for handing to pick-up handlers.
    Area2D* player_area() {
        if (!player) {
            box({-200, 8}, {64, 16});
            spawn({-200, 0});
        }
        return player->hitbox();
    }
    // The last effect the audio manager started, or null.
    AudioStreamPlayer2D* last_sound() {
        Node* last = audio->get_child(-1);
        return dynamic_cast<AudioStreamPlayer2D*>(last);
    }
    // A red coin with its id set before it enters, as the level file does.
    RedCoin* red_coin(int id, const Vector2& at) {
        auto node = PackedScene::load(std::string(ITEMS) + "RedCoin")->instantiate_as<RedCoin>();
        node->id = id;
        node->set_position(at);
        return world->add_child(node.release());
    }
    // Red coin 2 taken earlier in this attempt (1), in a saved attempt (2) or not at all (0).
    void red_coin_2_taken(int where) {
        global->score = 0;
        ChallengeModeHandler::current_run_red_coins_collected = where == 1 ? 4 : 0;
        ChallengeModeHandler::red_coins_collected[0][0] = where == 2 ? 4.0 : 0.0;
        ChallengeModeHandler::red_coins = 0;
    }
    static std::string file_of(AudioStreamPlayer2D* p) {
        return p && p->get_stream() ? p->get_stream()->get_path() : "<none>";
    }
};

// With and without the sparkle, a coin counts once (coins, score and its 10 on the combo
// meter): a second touch while it sparkles gives nothing.
TEST_F(Coins, PlacedCoinCountsOnceAlsoWhileItsSparklePlays) {
    for (int particles : {0, 1}) {
        set_setting("visuals", "extra_particles", particles);
        global->score = 0;
        global->set_coins(0);
        DiscoLevel::combo_meter = 0;
        auto* coin = place<Coin>(std::string(ITEMS) + "Coin", {64, -16});
        ASSERT_NE(coin, nullptr);
        ObjectRef<Coin> ref(coin);
        int signals = 0;
        coin->collected.connect(coin, [&] { ++signals; });
        EXPECT_TRUE(coin->is_in_group("Coins"));
        hush("coin");
        coin->area_entered(player_area());
        coin->area_entered(player_area());
        coin->collect();
        EXPECT_EQ(signals, 1);
        EXPECT_EQ(global->get_coins(), 1);
        EXPECT_EQ(global->score, 200);
        EXPECT_EQ(DiscoLevel::combo_meter, 10);
        EXPECT_NE(playing("coin"), nullptr);
        EXPECT_FALSE(coin->is_in_group("Coins"));
        tick();
        if (particles) {
            ASSERT_TRUE(ref.is_valid()) << "the coin waits for its sparkle";
            EXPECT_EQ(coin->get_node_or_null(NodePath("Sprite")), nullptr);
            coin->area_entered(player_area());
            EXPECT_EQ(global->get_coins(), 1);
            tick(60);
        }
        EXPECT_FALSE(ref.is_valid()) << particles;
    }
}

// A player walking into a placed coin takes it; the hundredth coin, placed or popped, is a life.
TEST_F(Coins, TheHundredthCoinPlacedOrPoppedGivesALife) {
    for (int i = -4; i < 12; ++i) box({i * 16.0 + 8.0, 8.0}, {16, 16});
    spawn({0, 0});
    place<Coin>(std::string(ITEMS) + "Coin", {40, 0});
    global->set_coins(99);
    press("move_right");
    for (int t = 0; t < 90 && global->get_coins() != 0; ++t) tick();
    eng::Input::get().action_release("move_right_0");
    EXPECT_EQ(global->get_coins(), 0);
    EXPECT_EQ(global->lives, 4);
    EXPECT_TRUE(all<Coin>().empty());

    global->set_coins(99);
    auto* popped = place<SpinningCoin>(std::string(ITEMS) + "SpinningCoin", {100, -40});
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(global->get_coins(), 0) << "a popped coin counts as it enters";
    EXPECT_EQ(global->lives, 5);
    ObjectRef<SpinningCoin> ref(popped);
    tick(10);
    EXPECT_LT(popped->get_position().y, -40.0 - 30.0) << "it rises first";
    tick(60);
    EXPECT_FALSE(ref.is_valid()) << "it vanishes at the end of its pop";
}

TEST_F(Coins, BumpedCoinTurnsIntoAPoppedCoin) {
    auto* coin = place<Coin>(std::string(ITEMS) + "Coin", {32, -48});
    coin->summon_block_coin();
    tick();
    EXPECT_TRUE(all<Coin>().empty());
    auto popped = all<SpinningCoin>();
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(global->get_coins(), 1);
    EXPECT_EQ(global->score, 200);
}

// Taken before (in this attempt or a saved one): drawn only off the game picture, "coin" at
// pitch 2, 200 points, the sound table not advanced; a red coin never counts as a coin.
TEST_F(Coins, RedCoinTakenBeforeShowsAsTakenAndKeepsTheCount) {
    enum Before { NEW, THIS_RUN, SAVED };
    for (Before before : {NEW, THIS_RUN, SAVED}) {
        red_coin_2_taken(before);
        auto* coin = red_coin(2, {16, -16});
        auto* sprite = coin->get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
        EXPECT_EQ(coin->already_collected, before != NEW);
        EXPECT_EQ((sprite->visibility_layer & 1u) != 0, before == NEW);
        EXPECT_EQ(sprite->get_animation(), before == NEW ? "default" : "Collected");
        coin->on_area_entered(player_area());
        AudioStreamPlayer2D* sound = last_sound();
        ASSERT_NE(sound, nullptr);
        if (before == NEW) {
            EXPECT_EQ(file_of(sound), "Assets/Audio/SFX/RedCoin1.wav");
            EXPECT_EQ(ChallengeModeHandler::red_coins, 1);
        } else {
            EXPECT_EQ(sound, playing("coin"));
            EXPECT_DOUBLE_EQ(sound->get_pitch_scale(), 2.0);
            EXPECT_EQ(ChallengeModeHandler::red_coins, 0);
        }
        EXPECT_EQ(global->score, 200);
        EXPECT_EQ(global->get_coins(), 0);
        EXPECT_TRUE(ChallengeModeHandler::is_coin_collected(2));
        tick();
        EXPECT_TRUE(all<RedCoin>().empty());
    }
}

// Five red coins of a fresh count play the table in order whatever their ids; a count past the
// table keeps its last sound.
TEST_F(Coins, FiveRedCoinsPlayTheTableInOrder) {
    const int ids[] = {3, 0, 4, 1, 2};
    for (int i = 0; i < 5; ++i) {
        red_coin(ids[i], {16.0 * i, -16})->collect();
        EXPECT_EQ(file_of(last_sound()), "Assets/Audio/SFX/RedCoin" + std::to_string(i + 1) + ".wav");
    }
    EXPECT_EQ(ChallengeModeHandler::current_run_red_coins_collected, 31);
    Array table{Variant("a"), Variant("b")};
    EXPECT_EQ(RedCoinSounds::pick(table, 7).as_string(), "b");
    EXPECT_EQ(RedCoinSounds::pick(table, -1).as_string(), "a");
    EXPECT_TRUE(RedCoinSounds::pick({}, 0).is_nil());
}

TEST_F(Coins, BumpedRedCoinPopsWithItsOwnIdAndCountsAtOnce) {
    red_coin(4, {48, -32})->summon_bounced_coin();
    tick();
    auto popped = all<SpinningRedCoin>();
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0]->id, 4);
    EXPECT_TRUE(ChallengeModeHandler::is_coin_collected(4));
    EXPECT_EQ(ChallengeModeHandler::red_coins, 1);
    EXPECT_EQ(global->score, 200);
    EXPECT_LT(popped[0]->get_position().y, -24.0);
}

// The egg's points come as it leaves the block; its note only shows them.
TEST_F(Coins, EggGivesItsPointsOnAppearingAndShowsThemAtTheEnd) {
    for (int i = -2; i < 4; ++i) box({i * 16.0 + 8.0, 8.0}, {16, 16});
    global->level_num = 3;
    auto* egg = place<TalvoEgg>(std::string(ITEMS) + "TalvoEgg", {8, -40});
    ASSERT_NE(egg, nullptr);
    EXPECT_EQ(global->score, 5000);
    EXPECT_TRUE(ChallengeModeHandler::is_coin_collected(ChallengeModeHandler::TALVO_EGG));
    EXPECT_EQ(egg->get_node_as<AnimatedSprite2D>(NodePath("Egg"))->get_animation(), "Red");
    tick();
    EXPECT_LT(egg->velocity.y, 0.0) << "it hops out";
    ObjectRef<TalvoEgg> ref(egg);
    tick(90);
    EXPECT_FALSE(ref.is_valid());
    EXPECT_EQ(global->score, 5000);
    auto notes = all<FloatingNote>();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->get_node_as<Label>(NodePath("Container/Label"))->get_text(), "5000");
    EXPECT_EQ(TalvoEgg::colour_of(5), "Green");
}

TEST_F(Coins, KeyIsTakenOnceByAPlayer) {
    auto* key = place<KeyItem>(std::string(ITEMS) + "Key", {24, -24});
    ASSERT_NE(key, nullptr);
    key->on_area_entered(nullptr);
    EXPECT_EQ(KeyItem::total_collected, 0);
    key->on_area_entered(player_area());
    key->on_area_entered(player_area());
    EXPECT_EQ(KeyItem::total_collected, 1);
    EXPECT_NE(playing("key_collect"), nullptr);
    tick();
    EXPECT_TRUE(all<KeyItem>().empty());
    EXPECT_EQ(all<CPUParticles2D>().size(), 1u) << "a puff of smoke where it was";
}

}  // namespace
}  // namespace kestrin::test
