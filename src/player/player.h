// Player: the body the person playing steers through a level. Movement runs in the physics tick
// in px/s, with every acceleration and gravity a fixed step per tick. Order of one tick: the
// player's own step (floor direction, input, block hits, air ticks, step shapes, head bump,
// water), then the current state's step (see NormalState). The player scene names the child
// nodes read here: Sprite, States, PowerStates, Hitbox, WaterDetect, BlockCollision,
// SmallCollision, BigCollision, StepWallChecks/LWall and RWall, SkidSFX, Camera, CameraHandler,
// CameraCenterJoint, StarTimer, HammerTimer, Hammer, HammerHitbox, GrowAnimation, Checkpoint and
// ScoreNoteSpawner (the last two optional).
#pragma once

#include <array>
#include <string>

#include "assets/resource_setter_new.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/task.h"
#include "engine/core/timer.h"
#include "engine/io/texture.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera2d.h"
#include "player/camera_handler.h"
#include "player/power_up_state.h"
#include "player/state_machine.h"

namespace kestrin {

class NormalState;

class Player : public eng::CharacterBody2D {
    ENG_CLASS(Player, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<Player>& b);
    Player();

    // ----- Movement tunables (a character's CharacterInfo.json may replace them by name) -----
    double JUMP_GRAVITY = 11.0;
    double JUMP_HEIGHT = 300.0;
    double JUMP_INCR = 8.0;
    double JUMP_CANCEL_DIVIDE = 1.5;
    double JUMP_HOLD_SPEED_THRESHOLD = 0.0;
    double BOUNCE_HEIGHT = 200.0;
    double BOUNCE_JUMP_HEIGHT = 300.0;
    double FALL_GRAVITY = 25.0;
    double MAX_FALL_SPEED = 280.0;
    double CEILING_BUMP_SPEED = 45.0;
    double WALK_SPEED = 96.0;
    double GROUND_WALK_ACCEL = 4.0;
    double WALK_SKID = 8.0;
    double RUN_SPEED = 160.0;
    double GROUND_RUN_ACCEL = 1.25;
    double RUN_SKID = 8.0;
    double SKID_THRESHOLD = 100.0;
    double DECEL = 3.0;
    double AIR_ACCEL = 3.0;
    double AIR_SKID = 1.5;
    double SWIM_SPEED = 95.0;
    double SWIM_GROUND_SPEED = 45.0;
    double SWIM_HEIGHT = 100.0;
    double SWIM_GRAVITY = 2.5;
    double MAX_SWIM_FALL_SPEED = 200.0;
    double DEATH_JUMP_HEIGHT = 300.0;

    struct Tunable {
        const char* name;
        double Player::*field;
        double default_value;
    };
    // The 26 tunables with their defaults, in table order.
    static const std::array<Tunable, 26>& TUNABLES();
    // Packaged file with the classic tunables (a flat object of the 26 names).
    static constexpr const char* CLASSIC_PHYSICS_PATH = "ClassicPhysics.json";
    // Writes every entry of a name-to-number object into the tunable of that name; unknown
    // names and non-numbers are reported with `source` and skipped. Returns how many applied.
    int apply_physics(const eng::Dictionary& physics, const std::string& source);
    // Puts every tunable back to its default.
    void reset_physics();

    static const std::array<int, 11>& COMBO_VALS();  // 10 entries read; the 11th is none
    static const std::array<std::string, 3>& POWER_STATES();
    static const std::array<std::string, 4>& CHARACTERS();

    // Class-level: the x beyond which the camera shows nothing.
    static inline int camera_right_limit = 999999;

    // ----- Settings of the scene -----
    int player_id = 0;
    int starting_power_state = 0;  // Small, Big, Fire
    bool auto_death_pit = true;

    // ----- Movement fields -----
    eng::Vector2 gravity_vector{0, 1};
    bool low_gravity = false;
    double gravity = 25.0;
    int direction = 1;
    int input_direction = 0;
    int velocity_direction = 1;
    bool has_jumped = false;
    bool jump_cancelled = false;
    double velocity_x_jump_stored = 0.0;
    bool skidding = false;
    int skid_frames = 0;
    int air_frames = 0;
    bool bumping = false;
    bool can_bump_sfx = true;
    bool kicking = false;
    bool attacking = false;
    int stomp_combo = 0;
    bool in_water = false;
    bool spring_bouncing = false;
    bool can_run = true;
    bool is_invincible = false;
    bool has_hammer = false;
    bool can_hurt = true;
    bool is_dead = false;
    std::string character = "Ferrow";

    // Crouching always reads false while the sprite set has no "Crouch" animation.
    bool get_crouching() const;
    void set_crouching(bool c) { crouching_ = c; }

    // The current power state node.
    PowerUpState* get_power_state() const { return power_state_.get(); }
    void set_power_state(PowerUpState* s);
    std::string hitbox_size() const;
    // Loads the character's sprite set of the current power state into the sprite (none when
    // it does not resolve) and has the palette rebuilt.
    void set_power_state_frame();
    // The character's sprite-set document of a power state ("" for the current one): packaged
    // for a built-in character, in its custom folder otherwise; "" when that cannot be named.
    std::string get_character_sprite_path(const std::string& power_state = "") const;

    eng::Signal<> moved;
    eng::Signal<> dead;

    // ----- Operations -----
    void jump();
    // Minus (JUMP_HEIGHT + JUMP_INCR for every whole 25 px/s of horizontal speed).
    double calculate_jump_height() const;
    // One full gravity step whatever the seconds given.
    void apply_gravity(double delta);
    // The stomp bounce, one tick later; with add_combo one combo step first.
    void enemy_bounce_off(bool add_combo = true, bool award_score = true);
    void add_stomp_combo(bool award_score = true);
    void bump_ceiling();
    void kick_anim();
    // The body's answer, or that of any member of "CollisionRays" among the player's nodes.
    bool is_actually_on_floor() const;
    bool is_actually_on_wall() const;
    bool is_actually_on_ceiling() const;
    // Plays the name (or the fallback the sprite set has) unless it already plays; nothing
    // while the sprite has no sprite set.
    void play_animation(const std::string& name = "");
    // The name itself, or the first fallback along ANIMATION_FALLBACKS that the sprite set has,
    // or the last name found when the chain ends.
    std::string get_fallback_animation(const std::string& name) const;
    // The 41 requested-to-fallback pairs.
    static const std::vector<std::pair<std::string, std::string>>& ANIMATION_FALLBACKS();
    // Mirrors the sprite to face `direction` (and again under upside-down gravity).
    void face_sprite();
    // Optional animations of the sprite set, read whenever it loads.
    bool can_bump_jump = false;
    bool can_bump_crouch = false;
    bool can_bump_swim = false;
    bool can_kick_anim = false;
    bool can_pose = false;
    void handle_water_detection();
    void water_exited();
    void on_area_entered(eng::Area2D* area);
    void on_area_exited(eng::Area2D* area);
    // ----- Power, damage and death -----
    // A power-up item or a checkpoint: points (with give_points), the sound, and when the named
    // power ranks at least as high as the current one and differs from it, the transformation
    // with the game paused, then the new power; one tick later the crouch test under a ceiling.
    void get_power_up(const std::string& power_name = "", bool give_points = true);
    // The transformation to the named power state (paused game, real-time waits); the task
    // ends when it is over and the game runs again.
    eng::Task power_up_animation(std::string new_state);
    // Crouches when the body would collide on a move of 4 px against gravity.
    void check_for_block();
    // A hit: ignored while unhurtable or invincible; a power with a damage state shrinks to it
    // (to Small under damage_style 0) and flickers; without one the player dies.
    void damage();
    // Two seconds of game time of flicker without hits, then the hitbox is met afresh.
    void do_i_frames();
    // The hurt area stops detecting and being detected, and starts again one tick later.
    void refresh_hitbox();
    // The star: invincible until 1 s after StarTimer runs out (unless a new star came since).
    void super_star();
    void on_timeout();
    // The hammer until HammerTimer runs out or the player leaves "Normal".
    void hammer_get();
    void on_hammer_timeout();
    // Stops StarTimer and HammerTimer without their time-out actions.
    void stop_all_timers();
    // Switches the hitbox shapes to the power's size, places the checkpoint indicator, runs the
    // power state's update, holds the combo meter while invincible and shows the hammer.
    void handle_power_up_states(double delta = 0.0);
    // A pit or a hit while small: the death and the reload of the level.
    void die(bool pit = false);
    // The level clock ran out (or the race rival won).
    void time_up() { die(); }
    // After a death: every player small, then (only the first time) the reload by game mode.
    void death_load();
    // A floating note over the player (ScoreNoteSpawner; the points are added by the caller).
    void spawn_score_note(int64_t points);
    void spawn_one_up_note();
    // The power-state node of that name under PowerStates, or null.
    PowerUpState* find_power_state(const std::string& name) const;
    // Index of a power state among PowerStates (its digit in player_power_states), or 0.
    int power_state_index(const PowerUpState* s) const;
    bool transforming = false;
    // ----- Pipes and teleports -----
    // Pipes are 2D nodes that give enter_direction (0 down, 1 up, 2 left, 3 right), pipe_id,
    // target_level and target_sub_level by name.
    static eng::Vector2 pipe_vector(int enter_direction);
    // Into a pipe: no pause, the clock stops, the state "Pipe" along the pipe's direction, hidden
    // 0.3 s (sideways) or 0.6 s later; with warp_to_level, 1 s later the pipe's target level (or
    // sublevel in the editor modes) is entered.
    void enter_pipe(eng::Node2D* pipe, bool warp_to_level = true);
    // Put, hidden and frozen, at the mouth of an exit pipe, the camera recentred.
    void go_to_exit_pipe(eng::Node2D* pipe);
    // Out of the exit pipe: shown, "Pipe" for 0.65 s, then "Normal" with the clock and pause
    // back; `pipe_exited` is emitted when the player is out.
    void exit_pipe(eng::Node2D* pipe);
    // Hidden in smoke, frozen, moved after 0.5 s, back in its state after another 0.5 s.
    void teleport_player(eng::Vector2 new_position = {});
    // Smoke at the player (twice for a big one) with the sound "magic".
    void summon_smoke_particle();
    static constexpr const char* SMOKE_PARTICLE = "Scenes/Prefabs/Particles/SmokeParticle";
    static constexpr const char* BUBBLE_PARTICLE = "Scenes/Prefabs/Entities/Gadgets/BubbleParticle";
    // Adds a node the player made (a fireball, an air bubble) beside it at the end of the frame:
    // the tree may be walking the level's children now. It is deleted if the level goes first.
    void add_beside(std::unique_ptr<eng::Node> node);
    eng::Signal<> pipe_exited;
    eng::Vector2 pipe_enter_direction{0, 0};
    bool is_posing = false;

    // Recentres the camera handler and moves the screen-edge walls.
    void recenter_camera();
    // The camera jumps to the centre of the current view and slides back over 0.5 s.
    void reset_camera_to_center();
    // The editor's play start: the starting power state, the camera made current and
    // recentred, the state "Normal", a right limit at or left of the player cleared.
    void editor_level_start();
    // Switches the player's camera on and makes it the current one.
    void camera_make_current();
    // Reads the classic tunables, then the character's own (outside timed and raced modes), and
    // sets the hitbox scales (the defaults in timed and raced modes or when the file is bad).
    void apply_character_physics();
    // Lays the character's sound map (SFX.json) over the audio manager's default library.
    void apply_character_sfx_map();
    // Feeds the sprite's palette shader: the star colours while invincible or transforming.
    void handle_invincible_palette();
    // A checkpoint was passed: the indicator's "Show" (checkpoint_style 0) and the sound.
    void passed_checkpoint();
    // The checkpoint indicator's label: the player number in the player's colour, shown only
    // with more than one player connected.
    void setup_checkpoint_indicator();
    // The palette texture: row 0 the key colours of the current power state's art, then one
    // row per star colour step (palette_size wide). A built-in character's comes from the
    // generated player palettes; a custom character's is its ColourPalette.json picture in
    // the same layout. Null when there is none: the star then leaves the colours alone.
    eng::Ref<eng::Texture2D> colour_palette;
    // Row of colour_palette the shader shows (0: the character's own colours).
    int palette_row() const { return palette_row_; }
    // Hitbox scales of the character (CharacterInfo.json; defaults outside campaign play).
    eng::Vector2 small_hitbox_scale{1, 1}, big_hitbox_scale{1, 1};
    double small_crouch_scale = 0.75, big_crouch_scale = 0.5;
    // Index of the character (0-3 built-in, 4 and up custom) and whether it is custom.
    int character_index = 0;
    bool is_custom_character() const { return character_index >= 4; }
    // Plays a named sound at the player through the AudioManager when there is one, else
    // through a child AudioStreamPlayer of that name.
    void play_sfx(const std::string& name);
    void stop_sfx(const std::string& name);

    // Nodes of the player scene.
    eng::AnimatedSprite2D* sprite() const { return sprite_.get(); }
    StateMachine* states() const { return states_.get(); }
    NormalState* normal_state() const;
    CameraHandler* camera_handler() const { return camera_handler_.get(); }
    eng::Camera2D* camera() const { return camera_.get(); }
    eng::Area2D* hitbox() const { return hitbox_.get(); }

    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    bool crouching_ = false;
    eng::ObjectRef<PowerUpState> power_state_;
    eng::ObjectRef<eng::AnimatedSprite2D> sprite_;
    eng::ObjectRef<StateMachine> states_;
    eng::ObjectRef<eng::Area2D> hitbox_, water_detect_, block_collision_;
    eng::ObjectRef<eng::CollisionPolygon2D> small_collision_, big_collision_;
    eng::ObjectRef<eng::RayCast2D> lwall_, rwall_;
    eng::ObjectRef<eng::Node> skid_sfx_;
    eng::ObjectRef<eng::Camera2D> camera_;
    eng::ObjectRef<CameraHandler> camera_handler_;
    bool was_in_water_ = false;
    std::vector<eng::CharacterBody2D*> collision_rays() const;
    void handle_block_collision_detection();
    void handle_step_collision();
    void handle_skid_effects();
    eng::Task jump_confirm();
    eng::Task bounce(bool jump_held);
    eng::Task water_exit_step();
    eng::Task bump_timers();
    eng::Task kick_timer();
    eng::Task death_wait();
    // The transformation into target, then the power state and its digit (both sequences).
    eng::Task transform_into(eng::ObjectRef<PowerUpState> target);
    eng::Task power_up_sequence(eng::ObjectRef<PowerUpState> target);
    eng::Task damage_sequence(eng::ObjectRef<PowerUpState> target);
    eng::Task i_frames();
    eng::Task hitbox_back();
    eng::Task star_end(uint64_t star);
    eng::Task hide_in_pipe(double seconds);
    eng::Task warp_through_pipe(eng::ObjectRef<eng::Node2D> pipe);
    eng::Task exit_pipe_sequence();
    eng::Task teleport_sequence(eng::Vector2 new_position);
    void handle_noclip_toggle();
    // The character's sprite set of a power state, resolved through the packs; null when it
    // does not resolve.
    eng::Ref<eng::SpriteFrames> frames_of(const PowerUpState* s) const;
    eng::ObjectRef<ResourceSetterNew> resource_setter_;
    // The body and hurt-area shapes of the groups "SmallCollisions" and "BigCollisions".
    std::vector<eng::ObjectRef<eng::Node>> hitbox_shapes_;
    void collect_hitbox_shapes(eng::Node* under);
    void show_frames(const eng::Ref<eng::SpriteFrames>& frames);
    void write_power_digit();
    uint64_t star_count_ = 0;
    bool transformation_running_ = false;
    eng::ObjectRef<eng::Timer> star_timer_, hammer_timer_;
    eng::ObjectRef<eng::Node2D> hammer_;
    eng::ObjectRef<eng::Area2D> hammer_hitbox_;
    eng::ObjectRef<eng::Node2D> checkpoint_indicator_;
    eng::ObjectRef<eng::AnimationPlayer> grow_animation_;
    eng::Ref<eng::ShaderMaterial> palette_material_;
    int palette_row_ = 0;
    uint64_t palette_frames_ = 0;
    int palette_built_for_ = -1;
    void build_colour_palette(int power_index);
    eng::Task palette_flash();
    eng::Task clear_limit_later();
    void clear_limit_left_of_player();
    void load_classic_physics();
};

}  // namespace kestrin
