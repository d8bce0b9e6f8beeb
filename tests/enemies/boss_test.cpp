// The dragon-king Drakmor and its flame.
#include "core/audio_manager.h"
#include "core/settings.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/timer.h"
#include "engine/render/animation_player.h"
#include "entities/drakmor.h"
#include "entities/fireball.h"
#include "enemy_fixture.h"

namespace kestrin {
// A spawner of the kind the flame generators are: it names the scene it makes.
class TestGenerator : public eng::Node2D {
    ENG_CLASS(TestGenerator, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<TestGenerator>& b) { b.property("entity_scene", &TestGenerator::entity_scene); }
    eng::Ref<eng::PackedScene> entity_scene;
};
ENG_REGISTER(TestGenerator)
}  // namespace kestrin

namespace kestrin::test {
namespace {

using eng::NodePath;
using eng::ObjectRef;

class Boss : public EnemyWorld {
public:
    // Well inside the player's picture, clear of its camera's screen-edge walls.
    static constexpr double BOSS_X = 140.0;
    void SetUp() override {
        EnemyWorld::SetUp();
        Drakmor::hammer_scene_path = "Scenes/Test/BossHammer";
        ground(-64, 400);
    }
    void TearDown() override {
        Drakmor::hammer_scene_path = Drakmor::HAMMER_SCENE;
        if (Settings* s = Settings::get()) s->set_setting("audio", "extra_bgm", int64_t(1));
        global->level_editor = nullptr;
        global->current_game_mode = Global::NONE;
        EnemyWorld::TearDown();
    }
    Drakmor* boss(const std::string& scene = "Drakmor") {
        auto* b = enemy<Drakmor>(scene, {BOSS_X, GROUND});
        tick(2);
        return b;
    }
    void hero(const eng::Vector2& at) {
        spawn(at);
        tick(2);
    }
    eng::Timer* timer(Drakmor* b, const char* name) { return child<eng::Timer>(b, name); }
    // The whole fall as the castle bridge drives it: hung, then dropped while paused.
    void drop(Drakmor* b) {
        b->bridge_fall(true);
        h.tree().set_pause(true);
        tick(10);
        b->bridge_fall(false);
    }
};

// Four fireballs hurt (a flash and "kick"); the fifth kills, pays 5000 once and lets the cry
// play on by the corpse after the boss has gone. The first goes through the physics.
TEST_F(Boss, TheFifthFireballKillsAndTheCryOutlivesTheBoss) {
    hero({40, GROUND});
    Drakmor* b = boss();
    auto& kills = record_kills(b);
    ObjectRef<eng::Node> ref(b);
    auto fb = eng::PackedScene::load("Scenes/Prefabs/Entities/Items/Fireball")->instantiate_as<FireBall>();
    ASSERT_NE(fb, nullptr);
    fb->direction = 1;
    fb->set_position({BOSS_X - 40, GROUND - 8});
    ObjectRef<eng::Node> fb_ref(world->add_child(fb.release()));
    tick(20);
    EXPECT_TRUE(gone(fb_ref)) << "the fireball bursts on the boss";
    EXPECT_EQ(b->health, 4);
    EXPECT_EQ(child<eng::AnimationPlayer>(b, "HurtAnimation")->get_current_animation(), "Hurt");
    for (int i = 0; i < 3; ++i) b->fireball_hit();
    EXPECT_TRUE(AudioManager::get()->active_sfxs.count("kick"));
    EXPECT_EQ(b->health, 1);
    EXPECT_FALSE(gone(ref));
    EXPECT_TRUE(kills.empty());

    auto* cry = child<eng::AudioStreamPlayer>(b, "FallSFX");
    ObjectRef<eng::Node> cry_ref(cry);
    b->fireball_hit();
    EXPECT_TRUE(gone(ref));
    ASSERT_EQ(kills.size(), 1u);
    b->fireball_hit();  // a hit in the same frame changes nothing
    EXPECT_EQ(kills.size(), 1u);
    EXPECT_EQ(global->score, 5000);
    EXPECT_EQ(DiscoLevel::combo_amount, 1);
    tick();
    ASSERT_FALSE(ref.is_valid());
    ASSERT_TRUE(cry_ref.is_valid()) << "the cry was handed to the level";
    EXPECT_EQ(cry->get_parent(), world);
    EXPECT_TRUE(cry->is_playing());
    EXPECT_EQ(all<EntityGib>().size(), 1u);
    tick(150);
    EXPECT_FALSE(cry_ref.is_valid()) << "freed once it has finished";
}

TEST_F(Boss, ItFacesThePlayerAndHops) {
    hero({BOSS_X + 80, GROUND});
    Drakmor* b = boss();
    tick();
    EXPECT_EQ(b->direction, 1);
    EXPECT_EQ(child<eng::Node2D>(b, "SpriteScaleJoint")->get_scale().x, 1.0);
    EXPECT_EQ(b->target_player.get(), player);
    b->jump();
    EXPECT_EQ(b->velocity.y, Drakmor::HOP_SPEED);
    double left = timer(b, "JumpTimer")->get_time_left();
    EXPECT_GE(left, 1.0);
    EXPECT_LE(left, 2.5);
    tick();
    EXPECT_LT(b->get_position().y, GROUND);
    EXPECT_NEAR(b->velocity.y, Drakmor::HOP_SPEED + Drakmor::GRAVITY, 1e-9) << "its own, lighter gravity";
}

TEST_F(Boss, AnAimedFlameLeavesTheMouthAndLevelsOutAtThePlayer) {
    hero({40, GROUND});
    Drakmor* b = boss();
    child<eng::AnimationPlayer>(b, "MoveAnimation")->stop(true);  // hold it still to measure
    b->can_fire = true;
    b->breathe_fire();
    EXPECT_EQ(child<eng::AnimatedSprite2D>(b, "SpriteScaleJoint/Sprite")->get_animation(), "FireCharge");
    tick(59);
    EXPECT_TRUE(all<DrakmorFlame>().empty()) << "a second of charge first";
    eng::Vector2 mouth = b->get_global_position() + eng::Vector2(-18, -20);
    tick();
    auto flames = all<DrakmorFlame>();
    ASSERT_EQ(flames.size(), 1u);
    DrakmorFlame* f = flames[0];
    EXPECT_EQ(f->mode, DrakmorFlame::Mode::AIMED);
    EXPECT_EQ(f->direction, -1);
    EXPECT_EQ(f->target_y, int(GROUND - 8));
    EXPECT_NEAR(f->get_global_position().x, mouth.x, 1e-9);
    EXPECT_NEAR(f->get_global_position().y, mouth.y, 1e-9);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(b, "SpriteScaleJoint/Sprite")->get_animation(), "FireBreathe");
    double next = timer(b, "FlameTimer")->get_time_left();
    EXPECT_GE(next, 1.5);
    EXPECT_LE(next, 4.5);
    tick(30);  // half a second: short of the player it flies at
    EXPECT_NEAR(f->get_global_position().x, mouth.x - 50.0, 1e-6);
    EXPECT_NEAR(f->get_global_position().y, mouth.y + 12.0, 1e-6) << "levelled out at the target";
    EXPECT_EQ(child<eng::Node2D>(f, "Sprite")->get_scale().x, 1.0);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(b, "SpriteScaleJoint/Sprite")->get_animation(), "Idle");

    // Without fire nothing charges and the timer is left alone.
    b->can_fire = false;
    timer(b, "FlameTimer")->stop();
    b->breathe_fire();
    tick(90);
    EXPECT_EQ(all<DrakmorFlame>().size(), 1u);
    EXPECT_TRUE(timer(b, "FlameTimer")->is_stopped());
}

TEST_F(Boss, AFlameAimsHigherAtAPlayerWellAbove) {
    Drakmor* b = boss();
    auto* p = world->add_child(new eng::Node2D());
    struct Case {
        double player_y, aim;
    } cases[] = {{GROUND - 17, GROUND - 49}, {GROUND - 16, GROUND - 24}, {GROUND, GROUND - 8}, {GROUND + 30, GROUND + 22}};
    for (const auto& c : cases) {
        p->set_global_position({BOSS_X - 50, c.player_y});
        EXPECT_EQ(b->get_target_y(p), c.aim) << "player at " << c.player_y;
    }
}

// The bridge's fall swallows a flame that was being charged; the boss hangs while the tree
// stands still, then drops through the floor and goes 5 s later, paused time counted.
TEST_F(Boss, TheBridgeFallSwallowsACharge) {
    hero({40, GROUND});
    Drakmor* b = boss();
    ObjectRef<eng::Node> ref(b);
    b->breathe_fire();
    tick(30);
    b->bridge_fall(true);
    h.tree().set_pause(true);
    double y = b->get_position().y;
    tick(20);
    EXPECT_EQ(b->get_position().y, y) << "hangs in the air";
    EXPECT_EQ(b->direction, 1);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(b, "SpriteScaleJoint/Sprite")->get_animation(), "Fall");
    for (const char* name : {"JumpTimer", "HammerTime", "FlameTimer", "MoveAnimation"})
        EXPECT_EQ(b->get_node_or_null(NodePath(name)), nullptr) << name;
    b->bridge_fall(false);
    EXPECT_TRUE(b->ignore_flag_die);
    EXPECT_TRUE(child<eng::AudioStreamPlayer>(b, "FallSFX")->is_playing());
    tick(60);
    EXPECT_GT(b->get_position().y, GROUND + 16) << "falls through the floor while the game stands still";
    h.tree().set_pause(false);
    tick(120);
    EXPECT_TRUE(all<DrakmorFlame>().empty()) << "the charge was never released";
    ASSERT_TRUE(ref.is_valid());
    tick(120);
    EXPECT_FALSE(ref.is_valid()) << "5 s after the drop";
}

// A falling boss is left alone by the level-end sweep, and a second bridge call does nothing.
TEST_F(Boss, AFallingBossIsLeftAloneByTheSweep) {
    hero({40, GROUND});
    Drakmor* b = boss();
    ASSERT_TRUE(child<eng::VisibleOnScreenNotifier2D>(b, "OnScreenEnabler")->is_on_screen());
    ObjectRef<eng::Node> ref(b);
    drop(b);
    h.tree().call_group("Enemies", "flag_die");
    tick();
    EXPECT_TRUE(ref.is_valid());
    EXPECT_EQ(global->score, 0);
}

TEST_F(Boss, AVolleyThrowsThreeToSixHammersThenRestartsItsTimer) {
    hero({40, GROUND});
    Drakmor* b = boss();
    b->can_hammer = true;
    timer(b, "HammerTime")->stop();
    auto* hand = child<eng::Node2D>(b, "Hammer");
    b->throw_hammers();
    EXPECT_TRUE(hand->is_visible());
    tick(30 + 6 * 12 + 6);
    auto hammers = all<TestItem>();
    EXPECT_GE(hammers.size(), 3u);
    EXPECT_LE(hammers.size(), 6u);
    for (auto* hm : hammers) EXPECT_EQ(hm->direction, -1);
    EXPECT_FALSE(hand->is_visible());
    EXPECT_NEAR(timer(b, "HammerTime")->get_time_left(), timer(b, "HammerTime")->get_wait_time(), 0.1);

    // Without hammers nothing is thrown and the timer stays stopped.
    b->can_hammer = false;
    timer(b, "HammerTime")->stop();
    b->throw_hammers();
    tick(120);
    EXPECT_EQ(all<TestItem>().size(), hammers.size());
    EXPECT_TRUE(timer(b, "HammerTime")->is_stopped());
}

TEST_F(Boss, AVolleyStopsAtTheNextHammerOnceTheBossFalls) {
    hero({40, GROUND});
    Drakmor* b = boss();
    b->can_hammer = true;
    b->throw_hammers();
    tick(30 + 6 + 2);  // the lift, then the first hammer
    ASSERT_EQ(all<TestItem>().size(), 1u);
    drop(b);
    h.tree().set_pause(false);
    tick(120);
    EXPECT_EQ(all<TestItem>().size(), 1u);
    EXPECT_FALSE(child<eng::Node2D>(b, "Hammer")->is_visible());
}

// Coming into play stops the flame generators in every case; the boss music plays only in
// the game, with extra music on and when the boss asks for it.
TEST_F(Boss, TheFightStopsFlameGeneratorsAndStartsTheMusicWhereItMay) {
    struct Case {
        const char* name;
        int extra_bgm;
        bool editor, music_enabled, music;
    } cases[] = {
        {"in play", 1, false, true, true},
        {"extra music off", 0, false, true, false},
        {"in the editor", 1, true, true, false},
        {"music disabled", 1, false, false, false},
    };
    auto flame = eng::PackedScene::load(Drakmor::FLAME_SCENE);
    auto other = eng::PackedScene::load("Scenes/Prefabs/Entities/Enemies/Stumpel");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioManager* audio = AudioManager::get();
        audio->stop_all_music();
        Settings::get()->set_setting("audio", "extra_bgm", int64_t(c.extra_bgm));
        global->level_editor = c.editor ? world->add_child(new eng::Node()) : nullptr;
        auto* flames = world->add_child(new TestGenerator());
        flames->entity_scene = flame;
        flames->add_to_group("EntityGenerators");
        auto* walkers = world->add_child(new TestGenerator());
        walkers->entity_scene = other;
        walkers->add_to_group("EntityGenerators");
        ObjectRef<eng::Node> flames_ref(flames), walkers_ref(walkers);
        // Placed ahead, it comes into play when it first shows on screen.
        auto* b = enemy<Drakmor>("Drakmor", {600, GROUND});
        b->music_enabled = c.music_enabled;
        tick(2);
        EXPECT_TRUE(flames_ref.is_valid());
        EXPECT_NE(audio->current_music_override, AudioManager::DRAKMOR);
        b->set_position({BOSS_X, GROUND});
        tick(2);
        EXPECT_FALSE(flames_ref.is_valid());
        EXPECT_TRUE(walkers_ref.is_valid());
        EXPECT_EQ(audio->current_music_override == AudioManager::DRAKMOR, c.music);
        if (c.music) {
            EXPECT_EQ(audio->music_override_priority, Drakmor::MUSIC_PRIORITY);
        }
        b->queue_free();
        walkers->queue_free();
        tick();
    }
}

// A fake boss dies in a puff of smoke; in a custom level the corpse it leaves is a Stumpel,
// elsewhere the disguise its scene shows.
TEST_F(Boss, AFakeBossShowsItsTrueFormWhenItDies) {
    for (int mode : {Global::CUSTOM_LEVEL, Global::CAMPAIGN}) {
        SCOPED_TRACE(mode);
        global->current_game_mode = Global::GameMode(mode);
        Drakmor* b = boss("DrakmorFake");
        ASSERT_FALSE(b->is_real);
        auto* cry = child<eng::Node>(b, "FallSFX");
        ObjectRef<eng::Node> cry_ref(cry);
        for (int i = 0; i < Drakmor::MAX_HEALTH; ++i) b->fireball_hit();
        tick();
        EXPECT_FALSE(cry_ref.is_valid()) << "a fake boss has no cry";
        EXPECT_TRUE(AudioManager::get()->active_sfxs.count("magic"));
        int smokes = 0;
        for (eng::Node* n : world->get_children())
            if (n->get_scene_file_path().find("SmokeParticle") != std::string::npos) {
                ++smokes;
                EXPECT_EQ(static_cast<eng::Node2D*>(n)->get_scale(), eng::Vector2(2, 2));
                EXPECT_EQ(static_cast<eng::Node2D*>(n)->get_global_position(), eng::Vector2(BOSS_X, GROUND));
                n->queue_free();
            }
        EXPECT_EQ(smokes, 1);
        auto gibs = all<EntityGib>();
        ASSERT_EQ(gibs.size(), 1u);
        auto* pic = dynamic_cast<eng::AnimatedSprite2D*>(gibs[0]->visuals.get());
        ASSERT_NE(pic, nullptr);
        auto frames = pic->get_sprite_frames();
        ASSERT_NE(frames, nullptr);
        if (mode == Global::CUSTOM_LEVEL) {
            EXPECT_TRUE(frames->has_animation("Walk")) << "a Stumpel from its sprite document";
            EXPECT_EQ(pic->get_animation(), "Walk");
        } else {
            EXPECT_TRUE(frames->has_animation("Dead")) << "the scene's own disguise";
        }
        gibs[0]->queue_free();
        tick();
    }
}

// Flames from a generator fly straight; every flame passes through walls.
TEST_F(Boss, AStraightFlameFliesLevelThroughWalls) {
    box({150, GROUND - 20}, {16, 64});
    auto* f = enemy<DrakmorFlame>("DrakmorFlame", {200, GROUND - 20});
    f->direction = -1;
    f->target_y = -200;
    tick(60);
    EXPECT_NEAR(f->get_position().x, 100.0, 1e-6);
    EXPECT_NEAR(f->get_position().y, GROUND - 20, 1e-9);
    EXPECT_TRUE(AudioManager::get()->active_sfxs.count("drakmor_flame")) << "heard once it shows";
}

}  // namespace
}  // namespace kestrin::test
