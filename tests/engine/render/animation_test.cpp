/*
 * Drives AnimationPlayer, AnimatedSprite2D and CPUParticles2D with hand-fed time steps and checks
 * the state after them. The player cases animate AnimTarget, a registered node whose properties
 * and methods the tracks reach by name and whose log keeps the order of calls. The sprite cases
 * collect signals in an event list. Time comes from the steps alone, so expected values follow
 * from their sum.
 */
#include <gtest/gtest.h>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"

using namespace eng;

namespace eng {
// Stands in for an audio player and a node with methods and properties to animate.
class AnimTarget : public Node2D {
    ENG_CLASS(AnimTarget, Node2D)
public:
    static void bind(ClassBuilder<AnimTarget>& b) {
        // Tracks address members by these strings, so a member can be renamed freely while a
        // changed string breaks the paths and keys that use it.
        b.property("level", &AnimTarget::level);
        b.property("stream", &AnimTarget::stream);
        b.method("mark", &AnimTarget::mark);
        b.method("play", &AnimTarget::play);
    }
    int level = 0;
    Ref<Resource> stream;
    std::vector<std::string> log;
    void mark(const std::string& s) { log.push_back(s); }
    // Logs the stream that is set at the moment of the call and the start offset in tenths of a
    // second, cut to an integer: 0.5 gives @5. A missing stream is logged as a dash.
    void play(double from) { log.push_back("play " + (stream ? stream->get_path() : "-") + " @" + std::to_string(int(from * 10))); }
};
ENG_REGISTER(AnimTarget)
}  // namespace eng

namespace {

struct AnimScene {
    SceneTree tree;
    AnimTarget* target;
    AnimationPlayer* player;
    AnimScene() {
        target = new AnimTarget();
        target->set_name("T");
        tree.get_root()->add_child(target);
        player = new AnimationPlayer();
        player->set_name("P");
        // Track paths resolve from this node, so in the cases "." is the target and ".:position:x"
        // is one component of its position.
        player->root_node = NodePath("..");
        target->add_child(player);  // root is the target itself
    }
    void step(double dt, int n = 1) {
        for (int i = 0; i < n; ++i) tree.process_step(dt);
    }
};

// Builds the value of a method key: the bound name and the argument list.
Dictionary call(const std::string& m, const std::string& arg) { return Dictionary{{"method", m}, {"args", Array{arg}}}; }

Ref<Resource> stream_named(const std::string& path) {
    auto r = std::make_shared<Resource>();
    r->set_path(path);
    return r;
}

}  // namespace

TEST(AnimationPlayer, PropertyTrackLinearAndDiscrete) {
    AnimScene s;
    auto a = std::make_shared<Animation>();
    a->length = 1.0;
    int pos = a->add_track(Animation::TrackType::VALUE, NodePath(".:position:x"));
    a->track_insert_key(pos, 0.0, 0.0);
    a->track_insert_key(pos, 1.0, 10.0);
    int lvl = a->add_track(Animation::TrackType::VALUE, NodePath(".:level"));
    a->value_track_set_update_mode(lvl, Animation::UpdateMode::DISCRETE);
    a->track_insert_key(lvl, 0.0, 1);
    a->track_insert_key(lvl, 0.5, 2);
    s.player->add_animation("Move", a);
    std::vector<std::string> finished;
    s.player->animation_finished.connect([&](std::string n) { finished.push_back(n); });

    s.player->play("Move");
    EXPECT_EQ(s.target->level, 1);  // the start state is applied at once
    s.step(0.25);
    // A quarter of the way from 0 to 10. The steps in this case are sums of powers of two, so the
    // times add up exactly.
    EXPECT_DOUBLE_EQ(s.target->get_position().x, 2.5);
    s.target->level = 9;  // a discrete track does not fight the game between its keys
    // Brings the time to 0.375, short of the key at 0.5, so the 9 written by hand survives; the
    // next step reaches 0.625 and crosses the key.
    s.step(0.125);
    EXPECT_EQ(s.target->level, 9);
    s.step(0.25);
    EXPECT_EQ(s.target->level, 2);
    EXPECT_DOUBLE_EQ(s.target->get_position().x, 6.25);
    s.player->speed_scale = 2.0;
    // At double speed this advances by 0.5, from 0.625 to 1.125, which is cut to the length of
    // 1.0.
    s.step(0.25);
    EXPECT_DOUBLE_EQ(s.target->get_position().x, 10.0);
    EXPECT_FALSE(s.player->is_playing());
    EXPECT_EQ(finished, std::vector<std::string>{"Move"});
    s.step(0.25);
    EXPECT_EQ(finished.size(), 1u);
}

TEST(AnimationPlayer, MethodTracksCallInOrderForwardsAndBackwards) {
    AnimScene s;
    auto a = std::make_shared<Animation>();
    a->length = 1.0;
    int t1 = a->add_track(Animation::TrackType::METHOD, NodePath("."));
    a->track_insert_key(t1, 0.0, call("mark", "start"));
    a->track_insert_key(t1, 0.5, call("mark", "mid-a"));
    a->track_insert_key(t1, 1.0, call("mark", "end"));
    int t2 = a->add_track(Animation::TrackType::METHOD, NodePath("."));
    a->track_insert_key(t2, 0.25, call("mark", "quarter"));
    a->track_insert_key(t2, 0.5, call("mark", "mid-b"));
    s.player->add_animation("Seq", a);
    s.player->play("Seq");
    EXPECT_TRUE(s.target->log.empty());  // method keys fire on the first step, not inside play
    // The three steps end at 0.3, 0.6 and 1.0, the last one cut from 1.2. The keys mid-a and mid-b
    // share the time 0.5 and fire in the order of their tracks.
    s.step(0.3);
    s.step(0.3);
    s.step(0.6);
    EXPECT_EQ(s.target->log, (std::vector<std::string>{"start", "quarter", "mid-a", "mid-b", "end"}));
    EXPECT_DOUBLE_EQ(s.player->get_current_animation_position(), 1.0);

    // Played backwards from where it ended: every key again, last to first.
    s.target->log.clear();
    s.player->play_backwards("Seq");
    s.step(0.6);
    s.step(0.6);
    // Time runs backwards, but keys at the same time still go in track order: mid-a stays ahead of
    // mid-b.
    EXPECT_EQ(s.target->log, (std::vector<std::string>{"end", "mid-a", "mid-b", "quarter", "start"}));
    EXPECT_FALSE(s.player->is_playing());
    EXPECT_DOUBLE_EQ(s.player->get_current_animation_position(), 0.0);
}

TEST(AnimationPlayer, BackwardsPropertyFadeAndReset) {
    AnimScene s;
    auto fade = std::make_shared<Animation>();
    fade->length = 0.5;
    int t = fade->add_track(Animation::TrackType::VALUE, NodePath(".:modulate:a"));
    fade->track_insert_key(t, 0.0, 0.0);
    fade->track_insert_key(t, 0.5, 1.0);
    auto reset = std::make_shared<Animation>();
    // With no length, the animation applies its key when play is called and is over after the next
    // step.
    reset->length = 0.0;
    int r = reset->add_track(Animation::TrackType::VALUE, NodePath(".:modulate:a"));
    reset->track_insert_key(r, 0.0, 0.0);
    s.player->add_animation("FadeIn", fade);
    s.player->add_animation("RESET", reset);

    s.player->play("FadeIn");
    s.step(0.5);
    EXPECT_FLOAT_EQ(s.target->modulate.a, 1.0f);
    s.player->play_backwards("FadeIn");
    s.step(0.125);
    // Going back 0.125 s from 0.5 leaves 0.375, and 0.375 / 0.5 = 0.75.
    EXPECT_FLOAT_EQ(s.target->modulate.a, 0.75f);
    EXPECT_LT(s.player->get_playing_speed(), 0);
    // Asking again for the animation that plays does not restart it.
    s.player->play_backwards("FadeIn");
    s.step(0.125);
    EXPECT_FLOAT_EQ(s.target->modulate.a, 0.5f);
    s.player->play("RESET");
    EXPECT_FLOAT_EQ(s.target->modulate.a, 0.0f);
    s.step(0.1);
    EXPECT_FALSE(s.player->is_playing());
}

TEST(AnimationPlayer, LoopingWrapsAndFiresKeysAcrossTheSeam) {
    AnimScene s;
    auto a = std::make_shared<Animation>();
    a->length = 1.0;
    a->loop_mode = Animation::LoopMode::LINEAR;
    int t = a->add_track(Animation::TrackType::METHOD, NodePath("."));
    a->track_insert_key(t, 0.0, call("mark", "0"));
    a->track_insert_key(t, 0.9, call("mark", "9"));
    s.player->add_animation("Loop", a);
    s.player->play("Loop");
    s.step(0.5);
    s.step(0.6);  // passes 0.9, wraps, passes 0.0
    s.step(0.5);
    EXPECT_EQ(s.target->log, (std::vector<std::string>{"0", "9", "0"}));
    // 0.5 + 0.6 + 0.5 = 1.6, less one length of 1.0. The last step crosses no key.
    EXPECT_NEAR(s.player->get_current_animation_position(), 0.6, 1e-9);
    EXPECT_TRUE(s.player->is_playing());
}

TEST(AnimationPlayer, AudioTrackPlaysTheKeysStreamWhichCanBeReplaced) {
    AnimScene s;
    auto a = std::make_shared<Animation>();
    a->length = 1.0;
    int t = a->add_track(Animation::TrackType::AUDIO, NodePath("."));
    // The key at 0.2 s starts the sound 0.5 s into the stream.
    a->audio_track_insert_key(t, 0.2, stream_named("Audio/a.wav"), 0.5);
    s.player->add_animation("Go", a);
    s.player->play("Go");
    s.step(0.5);
    EXPECT_EQ(s.target->log, std::vector<std::string>{"play Audio/a.wav @5"});
    a->audio_track_set_key_stream(t, 0, stream_named("Packs/b.wav"));
    EXPECT_EQ(a->audio_track_get_key_stream(t, 0)->get_path(), "Packs/b.wav");
    // At 0.5 s the animation still plays, and play alone would not restart it, so the key at 0.2
    // would not be crossed again.
    s.player->stop();
    s.player->play("Go");
    s.step(0.5);
    EXPECT_EQ(s.target->log.back(), "play Packs/b.wav @5");
}

TEST(AnimationPlayer, BadTracksAndNamesAreReportedNotFatal) {
    AnimScene s;
    std::vector<std::string> errors;
    auto old = set_log_sink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::ERROR) errors.push_back(m);
    });
    auto a = std::make_shared<Animation>();
    a->length = 0.5;
    int t = a->add_track(Animation::TrackType::METHOD, NodePath("Missing"));
    a->track_insert_key(t, 0.1, call("mark", "x"));
    // Both tracks point at the same missing node, and the count below expects one error for the
    // pair besides the one for the unknown name.
    int v = a->add_track(Animation::TrackType::VALUE, NodePath("Missing:position"));
    a->track_insert_key(v, 0.0, Vector2(1, 1));
    s.player->add_animation("Bad", a);
    s.player->play("Nope");
    s.player->play("Bad");
    s.step(1.0);
    set_log_sink(old);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Nope"), std::string::npos);
    EXPECT_NE(errors[1].find("Missing"), std::string::npos);
    // The animation still ran its 0.5 s to the end although neither track found its node.
    EXPECT_FALSE(s.player->is_playing());
}

// ---------------------------------------------------------------------------------------------

namespace {
struct SpriteScene {
    SceneTree tree;
    AnimatedSprite2D* spr;
    std::vector<std::string> events;
    SpriteScene() {
        auto frames = std::make_shared<SpriteFrames>();
        frames->add_animation("walk");
        frames->set_animation_speed("walk", 10);
        for (int i = 0; i < 3; ++i) frames->add_frame("walk", std::make_shared<Texture2D>(Image(2, 2)));
        frames->add_animation("die");
        frames->set_animation_speed("die", 10);
        frames->set_animation_loop("die", false);
        frames->add_frame("die", std::make_shared<Texture2D>(Image(2, 2)));
        frames->add_frame("die", std::make_shared<Texture2D>(Image(2, 2)), 2.0);  // twice as long
        spr = new AnimatedSprite2D();
        spr->set_sprite_frames(frames);
        tree.get_root()->add_child(spr);
        // The lambdas hold this, so a SpriteScene must stay where it was built. They are connected
        // after the frames are set, so the events begin with what a case does.
        spr->frame_changed.connect([this] { events.push_back("f" + std::to_string(spr->get_frame())); });
        spr->animation_looped.connect([this] { events.push_back("looped"); });
        spr->animation_finished.connect([this] { events.push_back("finished"); });
    }
    void step(double dt, int n = 1) {
        for (int i = 0; i < n; ++i) tree.process_step(dt);
    }
};
}  // namespace

TEST(AnimatedSprite2D, FramesAdvanceLoopAndFinish) {
    SpriteScene s;
    s.spr->play("walk");
    s.step(0.05);
    EXPECT_EQ(s.spr->get_frame(), 0);
    s.step(0.05);
    EXPECT_EQ(s.spr->get_frame(), 1);
    // One step that passes two frame ends still reports each change, with the loop signal between
    // them.
    s.step(0.2);  // frames 2, then 0 again
    // Switching to "walk" reports frame 0 first.
    EXPECT_EQ(s.events, (std::vector<std::string>{"f0", "f1", "f2", "looped", "f0"}));
    s.events.clear();
    s.spr->play("die");  // frame 0 of 0.1 s, frame 1 of 0.2 s
    s.step(0.1);
    EXPECT_EQ(s.spr->get_frame(), 1);
    // Now 0.25 s in: a plain 0.1 s frame would have ended at 0.2, but the doubled one lasts until
    // 0.3.
    s.step(0.15);
    EXPECT_TRUE(s.spr->is_playing());
    s.step(0.05);
    EXPECT_FALSE(s.spr->is_playing());
    EXPECT_EQ(s.spr->get_frame(), 1);
    EXPECT_EQ(s.events.back(), "finished");
    // Playing the finished animation again starts it over.
    s.spr->play("die");
    EXPECT_EQ(s.spr->get_frame(), 0);
}

TEST(AnimatedSprite2D, SameAnimationDoesNotRestartAndSetFrameResetsItsTime) {
    SpriteScene s;
    s.spr->play("walk");
    s.step(0.08);
    s.spr->play("walk");
    s.step(0.03);
    EXPECT_EQ(s.spr->get_frame(), 1);  // 0.11 s in: not restarted
    s.step(0.08);                      // 0.09 s into frame 1
    // Setting the frame it already shows still restarts that frame's time. Otherwise the next 0.08
    // s would bring it to 0.17 s and on to frame 2.
    s.spr->set_frame(1);
    EXPECT_DOUBLE_EQ(s.spr->get_frame_progress(), 0.0);
    s.step(0.08);
    EXPECT_EQ(s.spr->get_frame(), 1);
    s.spr->speed_scale = 2.0;
    // 0.08 + 2 * 0.03 = 0.14 s, past the frame's 0.1 s.
    s.step(0.03);
    EXPECT_EQ(s.spr->get_frame(), 2);
}

TEST(AnimatedSprite2D, BackwardsPlayStartsAtTheEnd) {
    SpriteScene s;
    s.spr->play_backwards("walk");
    EXPECT_EQ(s.spr->get_frame(), 2);
    s.step(0.1);
    EXPECT_EQ(s.spr->get_frame(), 1);
    // Goes back to frame 0 and then over the start to the last frame, which counts as a loop as
    // well.
    s.step(0.2);
    EXPECT_EQ(s.spr->get_frame(), 2);
    EXPECT_NE(std::find(s.events.begin(), s.events.end(), "looped"), s.events.end());
    s.spr->stop();
    EXPECT_EQ(s.spr->get_frame(), 0);
    EXPECT_FALSE(s.spr->is_playing());
}

// ---------------------------------------------------------------------------------------------

#include "engine/render/cpu_particles2d.h"

TEST(CPUParticles2D, EmitsEvenlyFallsAndFades) {
    SceneTree tree;
    auto* p = new CPUParticles2D();
    p->set_amount(4);
    p->lifetime = 1.0;
    p->direction = {0, -1};
    // No spread and equal speed limits take out the randomness, so each particle starts with
    // velocity (0, -100) and the checks can use a formula.
    p->spread = 0;
    p->initial_velocity_min = p->initial_velocity_max = 100;
    p->gravity = {0, 100};
    p->local_coords = true;
    tree.get_root()->add_child(p);
    tree.process_step(0.1);
    EXPECT_EQ(p->get_alive_count(), 1);  // slots start at 0, 0.25, 0.5, 0.75
    tree.process_step(0.2);
    EXPECT_EQ(p->get_alive_count(), 2);
    tree.process_step(0.5);
    EXPECT_EQ(p->get_alive_count(), 4);
    tree.process_step(0.3);  // 1.1 s: the first has died and started again at 1.0
    EXPECT_EQ(p->get_alive_count(), 4);
    // Slot 0 started again at 1.0 s, so at 1.1 s it is 0.1 s old; slot 1 started at 0.25 s and is
    // 0.85 s old.
    EXPECT_NEAR(p->particles()[0].age, 0.1, 1e-9);
    EXPECT_NEAR(p->particles()[1].age, 0.85, 1e-9);
    // The oldest particle has flown up and is slowing down under gravity.
    const auto& parts = p->particles();
    // For an age of 0.85 this is -100 + 85 = -15, still upwards.
    EXPECT_NEAR(parts[1].velocity.y, -100 + 100 * parts[1].age, 1e-9);
    EXPECT_LT(parts[1].position.y, 0);
}

TEST(CPUParticles2D, OneShotBurstsOnceThenFinishes) {
    SceneTree tree;
    auto* p = new CPUParticles2D();
    p->set_amount(5);
    p->one_shot = true;
    // Full explosiveness starts all five at once instead of spreading them over the lifetime, so
    // the first step already shows them all.
    p->explosiveness = 1.0;
    p->lifetime = 0.5;
    tree.get_root()->add_child(p);
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    tree.process_step(0.1);
    EXPECT_EQ(p->get_alive_count(), 5);
    // Runs for another second, twice the lifetime, so that an unwanted second burst or a repeated
    // finished signal would show.
    for (int i = 0; i < 10; ++i) tree.process_step(0.1);
    EXPECT_EQ(p->get_alive_count(), 0);
    EXPECT_FALSE(p->is_emitting());
    EXPECT_EQ(finished, 1);
    p->set_emitting(true);  // another burst
    tree.process_step(0.1);
    EXPECT_EQ(p->get_alive_count(), 5);
    // The same seed gives the same particles.
    auto* q = new CPUParticles2D();
    auto* r = new CPUParticles2D();
    for (auto* e : {q, r}) {
        e->initial_velocity_min = 10;
        e->initial_velocity_max = 90;
        e->spread = 180;
        // With such wide ranges of direction and speed, equal velocities are unlikely unless both
        // emitters draw the same sequence from the seed.
        e->seed = 42;
        tree.get_root()->add_child(e);
    }
    tree.process_step(0.4);
    for (size_t i = 0; i < q->particles().size(); ++i)
        EXPECT_EQ(q->particles()[i].velocity, r->particles()[i].velocity);
}
