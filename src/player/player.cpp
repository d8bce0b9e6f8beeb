/*
 * Holds the player's body and the values its states work on, and runs what goes on in any state:
 * reading input, contacts, water, skid effects and the power state's upkeep. _ready finds the
 * child nodes, then the character, then the power state, since sprite paths are built from the
 * last two. Afterwards the physics tick refreshes input_direction, velocity_direction and
 * in_water, and NormalState reads these and calls back into jump, apply_gravity and
 * play_animation. Delayed effects such as the stomp bounce are tasks that resume later and change
 * the same members.
 */
#include "player/player.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "assets/json_document.h"
#include "assets/pack_paths.h"
#include "core/global.h"
#include "player/camera_handler.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/cpu_particles2d.h"
#include "engine/render/viewport.h"
#include "entities/pipe_area.h"
#include "level/disco_level.h"
#include "level/level.h"
#include "level/level_persistance.h"
#include "level/level_transition.h"
#include "player/character_folder.h"
#include "player/normal_state.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Player)

const std::array<Player::Tunable, 26>& Player::TUNABLES() {
    // One row ties a JSON key to a member and its default. bind, apply_physics and reset_physics
    // all walk this table, so a new tunable needs only its row here and the array size raised.
    static const std::array<Tunable, 26> t = {{
        {"JUMP_GRAVITY", &Player::JUMP_GRAVITY, 11.0},
        {"JUMP_HEIGHT", &Player::JUMP_HEIGHT, 300.0},
        {"JUMP_INCR", &Player::JUMP_INCR, 8.0},
        {"JUMP_CANCEL_DIVIDE", &Player::JUMP_CANCEL_DIVIDE, 1.5},
        {"JUMP_HOLD_SPEED_THRESHOLD", &Player::JUMP_HOLD_SPEED_THRESHOLD, 0.0},
        {"BOUNCE_HEIGHT", &Player::BOUNCE_HEIGHT, 200.0},
        {"BOUNCE_JUMP_HEIGHT", &Player::BOUNCE_JUMP_HEIGHT, 300.0},
        {"FALL_GRAVITY", &Player::FALL_GRAVITY, 25.0},
        {"MAX_FALL_SPEED", &Player::MAX_FALL_SPEED, 280.0},
        {"CEILING_BUMP_SPEED", &Player::CEILING_BUMP_SPEED, 45.0},
        {"WALK_SPEED", &Player::WALK_SPEED, 96.0},
        {"GROUND_WALK_ACCEL", &Player::GROUND_WALK_ACCEL, 4.0},
        {"WALK_SKID", &Player::WALK_SKID, 8.0},
        {"RUN_SPEED", &Player::RUN_SPEED, 160.0},
        {"GROUND_RUN_ACCEL", &Player::GROUND_RUN_ACCEL, 1.25},
        {"RUN_SKID", &Player::RUN_SKID, 8.0},
        {"SKID_THRESHOLD", &Player::SKID_THRESHOLD, 100.0},
        {"DECEL", &Player::DECEL, 3.0},
        {"AIR_ACCEL", &Player::AIR_ACCEL, 3.0},
        {"AIR_SKID", &Player::AIR_SKID, 1.5},
        {"SWIM_SPEED", &Player::SWIM_SPEED, 95.0},
        {"SWIM_GROUND_SPEED", &Player::SWIM_GROUND_SPEED, 45.0},
        {"SWIM_HEIGHT", &Player::SWIM_HEIGHT, 100.0},
        {"SWIM_GRAVITY", &Player::SWIM_GRAVITY, 2.5},
        {"MAX_SWIM_FALL_SPEED", &Player::MAX_SWIM_FALL_SPEED, 200.0},
        {"DEATH_JUMP_HEIGHT", &Player::DEATH_JUMP_HEIGHT, 300.0},
    }};
    return t;
}

const std::array<int, 11>& Player::COMBO_VALS() {
    // Indexed by stomp_combo before it is raised. add_stomp_combo pays from indexes 0 to 9 and
    // never reaches the closing 0.
    static const std::array<int, 11> v = {100, 200, 400, 500, 800, 1000, 2000, 4000, 5000, 8000, 0};
    return v;
}
const std::array<std::string, 3>& Player::POWER_STATES() {
    // The order must match the enum hint of starting_power_state and the children of PowerStates,
    // which are picked by the same numbers 0 to 2.
    static const std::array<std::string, 3> p = {"Small", "Big", "Fire"};
    return p;
}
const std::array<std::string, 4>& Player::CHARACTERS() {
    static const std::array<std::string, 4> c = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};
    return c;
}

void Player::bind(ClassBuilder<Player>& b) {
    b.property("player_id", &Player::player_id);
    b.property("starting_power_state", &Player::starting_power_state, PropertyHint::ENUM, "Small,Big,Fire");
    b.property("auto_death_pit", &Player::auto_death_pit);
    for (const auto& t : TUNABLES()) b.property(t.name, t.field);
    b.property("gravity_vector", &Player::gravity_vector);
    b.property("low_gravity", &Player::low_gravity);
    b.property("gravity", &Player::gravity);
    b.property("direction", &Player::direction);
    b.property("input_direction", &Player::input_direction);
    b.property("has_jumped", &Player::has_jumped);
    b.property("jump_cancelled", &Player::jump_cancelled);
    // Bound through the getter, so scripts get the same answer as get_crouching, including its
    // check of the sprite set.
    b.property("crouching", &Player::get_crouching, &Player::set_crouching);
    b.property("stomp_combo", &Player::stomp_combo);
    b.property("in_water", &Player::in_water);
    b.property("spring_bouncing", &Player::spring_bouncing);
    b.property("can_run", &Player::can_run);
    b.property("is_invincible", &Player::is_invincible);
    b.method("jump", &Player::jump);
    b.method("calculate_jump_height", &Player::calculate_jump_height);
    b.method("apply_gravity", &Player::apply_gravity);
    b.method("enemy_bounce_off", &Player::enemy_bounce_off, {true, true});
    b.method("add_stomp_combo", &Player::add_stomp_combo, {true});
    b.method("bump_ceiling", &Player::bump_ceiling);
    b.method("kick_anim", &Player::kick_anim);
    b.method("is_actually_on_floor", &Player::is_actually_on_floor);
    b.method("is_actually_on_wall", &Player::is_actually_on_wall);
    b.method("is_actually_on_ceiling", &Player::is_actually_on_ceiling);
    b.method("play_animation", &Player::play_animation, {std::string()});
    b.method("get_fallback_animation", &Player::get_fallback_animation);
    b.property("can_pose", &Player::can_pose);
    b.method("handle_water_detection", &Player::handle_water_detection);
    b.method("water_exited", &Player::water_exited);
    b.method("on_area_entered", &Player::on_area_entered);
    b.method("on_area_exited", &Player::on_area_exited);
    b.property("has_hammer", &Player::has_hammer);
    b.property("can_hurt", &Player::can_hurt);
    b.property("is_dead", &Player::is_dead);
    b.method("get_power_up", &Player::get_power_up, {std::string(), true});
    b.method("damage", &Player::damage);
    b.method("super_star", &Player::super_star);
    b.method("hammer_get", &Player::hammer_get);
    b.property("transforming", &Player::transforming);
    b.method("check_for_block", &Player::check_for_block);
    b.method("do_i_frames", &Player::do_i_frames);
    b.method("refresh_hitbox", &Player::refresh_hitbox);
    b.method("on_timeout", &Player::on_timeout);
    b.method("on_hammer_timeout", &Player::on_hammer_timeout);
    b.method("stop_all_timers", &Player::stop_all_timers);
    b.method("handle_power_up_states", &Player::handle_power_up_states, {0.0});
    b.method("die", &Player::die, {false});
    b.method("time_up", &Player::time_up);
    b.method("death_load", &Player::death_load);
    b.property("pipe_enter_direction", &Player::pipe_enter_direction);
    b.property("is_posing", &Player::is_posing);
    b.method("enter_pipe", &Player::enter_pipe, {Variant(), true});
    b.method("go_to_exit_pipe", &Player::go_to_exit_pipe);
    b.method("exit_pipe", &Player::exit_pipe);
    b.method("teleport_player", &Player::teleport_player, {Vector2()});
    b.signal("pipe_exited", &Player::pipe_exited);
    b.method("recenter_camera", &Player::recenter_camera);
    b.method("reset_camera_to_center", &Player::reset_camera_to_center);
    b.method("editor_level_start", &Player::editor_level_start);
    b.method("apply_character_physics", &Player::apply_character_physics);
    b.method("apply_character_sfx_map", &Player::apply_character_sfx_map);
    b.method("set_power_state_frame", &Player::set_power_state_frame);
    b.method("get_character_sprite_path", &Player::get_character_sprite_path, {Variant("")});
    b.method("handle_invincible_palette", &Player::handle_invincible_palette);
    b.method("passed_checkpoint", &Player::passed_checkpoint);
    b.method("camera_make_current", &Player::camera_make_current);
    b.signal("moved", &Player::moved);
    b.signal("dead", &Player::dead);
}

Player::Player() {
    set_physics_process(true);
    set_process(true);
    add_to_group("Players");
}

// Sets the members named in the map and returns how many were set. A bad entry is warned about and
// passed over, so one typo costs one value. Tunables the map leaves out keep what they had; for
// the defaults, reset_physics has to run first.
int Player::apply_physics(const Dictionary& physics, const std::string& source) {
    int applied = 0;
    for (size_t i = 0; i < physics.size(); ++i) {
        std::string key = physics.key_at(i).as_string();
        const Variant& value = physics.value_at(i);
        const Tunable* t = nullptr;
        for (const auto& c : TUNABLES())
            if (key == c.name) t = &c;
        if (!t) {
            push_warning(source + ": unknown physics value '" + key + "'");
            continue;
        }
        if (!value.is(VariantType::INT) && !value.is(VariantType::FLOAT)) {
            push_warning(source + ": physics value '" + key + "' is not a number");
            continue;
        }
        this->*(t->field) = value.as_float();
        ++applied;
    }
    return applied;
}

void Player::reset_physics() {
    for (const auto& t : TUNABLES()) this->*(t.field) = t.default_value;
}

// Lays the packaged values over the present ones without resetting. When the file is missing or
// malformed, no member changes.
void Player::load_classic_physics() {
    auto text = fs::read_packaged(CLASSIC_PHYSICS_PATH);
    if (!text) {
        push_warning(std::string(CLASSIC_PHYSICS_PATH) + ": missing; the built-in defaults hold");
        return;
    }
    JsonParse doc = json_parse(*text);
    if (!doc.ok() || !doc.value.is(VariantType::DICTIONARY)) {
        push_warning(std::string(CLASSIC_PHYSICS_PATH) + ": not a JSON object; the built-in defaults hold");
        return;
    }
    apply_physics(doc.value.as_dictionary(), CLASSIC_PHYSICS_PATH);
}

bool Player::get_crouching() const {
    AnimatedSprite2D* s = sprite_.get();
    // A sprite set without a "Crouch" animation makes the answer false even while crouching_ is
    // set. The set itself is asked, not the fallback table. With no sprite or no frames the plain
    // flag counts.
    if (s && s->get_sprite_frames() && !s->get_sprite_frames()->has_animation("Crouch")) return false;
    return crouching_;
}

std::string Player::hitbox_size() const {
    PowerUpState* p = power_state_.get();
    // Before a power state is set the player counts as "Small", which lets the collision and sound
    // code run early.
    return p ? p->hitbox_size : "Small";
}


Ref<SpriteFrames> Player::frames_of(const PowerUpState* s) const {
    ResourceSetterNew* resolver = resource_setter_.get();
    if (!s || !resolver) return nullptr;
    const std::string path = get_character_sprite_path(s->state_name);
    // A resource of another type fails the cast and gives null, the same as one that does not
    // resolve.
    return std::dynamic_pointer_cast<SpriteFrames>(CharacterFolder::resolve(*resolver, path, ResourceSetterNew::SPRITE_FRAMES));
}

std::string Player::get_character_sprite_path(const std::string& power_state) const {
    std::string name = power_state;
    // An empty argument means the current power state, or "Small" when there is none yet.
    if (name.empty()) name = power_state_ ? power_state_->state_name : POWER_STATES()[0];
    return CharacterFolder::file_path(character, is_custom_character(), name + ".json");
}

// Swaps the sprite set while keeping the pose if the new set has it. The offset is half the first
// frame's height upward, so a frame 32 px high is drawn with offset.y = -16 and its lower edge
// stays on the origin.
void Player::show_frames(const Ref<SpriteFrames>& frames) {
    AnimatedSprite2D* sprite = sprite_.get();
    if (!sprite) return;
    std::string anim = sprite->get_animation();
    sprite->set_sprite_frames(frames);
    // These flags ask for the animation itself, without fallbacks. NormalState tests the bump and
    // kick ones before choosing such a pose, so a set lacking it keeps the ordinary pose.
    can_bump_jump = frames && frames->has_animation("JumpBump");
    can_bump_crouch = frames && frames->has_animation("CrouchBump");
    can_bump_swim = frames && frames->has_animation("SwimBump");
    can_kick_anim = frames && frames->has_animation("Kick");
    can_pose = frames && frames->has_animation("PoseDoor");
    // Null frames have already emptied the sprite and cleared the flags by this point.
    if (!frames) return;
    // Frames of every height stand on the player's origin.
    if (auto tex = frames->get_frame_texture(frames->has_animation(anim) ? anim : "Idle", 0))
        sprite->offset.y = -tex->get_height() / 2.0;
    if (frames->has_animation(anim)) sprite->play(anim);
}

void Player::set_power_state_frame() {
    palette_built_for_ = -1;
    Ref<SpriteFrames> frames = frames_of(power_state_.get());
    if (!frames && power_state_) {
        const std::string path = get_character_sprite_path();
        // Reported only when the path was refused or no file exists at it.
        if (path.empty() || !packs::exists(CharacterFolder::pack_path(path)))
            push_error("character " + character + ": " + (path.empty() ? std::string("not a folder name") : path) +
                       ": no sprite set for " + power_state_->state_name + "; the player is not drawn");
    }
    show_frames(frames);
}

// power_state_ is assigned first because the frames and the hitbox size are both looked up through
// it. The call with 0.0 applies the state's upkeep at once, with no time passing, rather than at
// the next _process.
void Player::set_power_state(PowerUpState* s) {
    power_state_ = s;
    set_power_state_frame();
    handle_power_up_states(0.0);
}

void Player::collect_hitbox_shapes(Node* under) {
    for (Node* c : under->get_children()) {
        // Shapes are gathered at any depth below the player, a parent ahead of its children.
        if (c->is_in_group("SmallCollisions") || c->is_in_group("BigCollisions")) hitbox_shapes_.emplace_back(c);
        collect_hitbox_shapes(c);
    }
}

NormalState* Player::normal_state() const {
    return states_ ? dynamic_cast<NormalState*>(states_->get_node_or_null(NodePath("Normal"))) : nullptr;
}

void Player::_ready() {
    sprite_ = get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
    states_ = get_node_as<StateMachine>(NodePath("States"));
    hitbox_ = get_node_as<Area2D>(NodePath("Hitbox"));
    water_detect_ = get_node_as<Area2D>(NodePath("WaterDetect"));
    block_collision_ = get_node_as<Area2D>(NodePath("BlockCollision"));
    small_collision_ = get_node_as<CollisionPolygon2D>(NodePath("SmallCollision"));
    big_collision_ = get_node_as<CollisionPolygon2D>(NodePath("BigCollision"));
    lwall_ = get_node_as<RayCast2D>(NodePath("StepWallChecks/LWall"));
    rwall_ = get_node_as<RayCast2D>(NodePath("StepWallChecks/RWall"));
    skid_sfx_ = get_node_or_null(NodePath("SkidSFX"));
    camera_ = get_node_as<Camera2D>(NodePath("Camera"));
    camera_handler_ = get_node_as<CameraHandler>(NodePath("CameraHandler"));
    star_timer_ = get_node_as<Timer>(NodePath("StarTimer"));
    hammer_timer_ = get_node_as<Timer>(NodePath("HammerTimer"));
    hammer_ = get_node_as<Node2D>(NodePath("Hammer"));
    hammer_hitbox_ = get_node_as<Area2D>(NodePath("HammerHitbox"));
    checkpoint_indicator_ = get_node_as<Node2D>(NodePath("Checkpoint"));
    grow_animation_ = get_node_as<AnimationPlayer>(NodePath("GrowAnimation"));
    resource_setter_ = get_node_as<ResourceSetterNew>(NodePath("ResourceSetterNew"));
    // Emptied first so that a repeated _ready does not list the shapes twice.
    hitbox_shapes_.clear();
    collect_hitbox_shapes(this);
    if (player_id == 0) {
        // The combo crowd of the fourth campaign cheers the first player's star.
        ObjectRef<Player> self(this);
        // The callback is static and may outlast this player, so it holds a reference that it
        // tests on each call and answers false once the player is gone.
        DiscoLevel::first_player_invincible = [self] {
            Player* p = self.get();
            return p && p->is_invincible;
        };
    }

    Global* g = Global::get();
    // A change of the game picture's size recentres the camera.
    Node* vp = g ? g->get_game_viewport() : get_viewport_node();
    if (auto* v = dynamic_cast<Viewport*>(vp))
        v->size_changed.connect(this, [this] {
            // The mode is looked up when the signal arrives, not when it is connected, as it may
            // have changed in between.
            Global* gl = Global::get();
            if (!gl || gl->current_game_mode != Global::LEVEL_EDITOR) recenter_camera();
        });
    if (g) {
        g->can_pause = true;
        g->can_time_tick = true;
        int idx = g->get_player_characters()[size_t(std::clamp(player_id, 0, 3))];
        character = CharacterFolder::id_for_index(idx);
        // id_for_index answers with the first character for an index that names none. That shows
        // as the first id with a non-zero idx, and 0 is stored so that index and id agree. With no
        // custom characters, 9 becomes Ferrow and 0, while 2 stays Spudge and 2.
        character_index = character == CharacterFolder::id_for_index(0) && idx != 0 ? 0 : std::max(idx, 0);
        // Character-keyed asset variations see the custom characters as well.
        ResourceSetterNew::character_id = CharacterFolder::id_at;
    }
    apply_character_physics();
    apply_character_sfx_map();
    setup_checkpoint_indicator();
    // Every theme change applies the character's physics and sounds again.
    if (g)
        g->level_theme_changed.connect(this, [this] {
            apply_character_physics();
            apply_character_sfx_map();
            set_power_state_frame();
        });
    // Set after the character's physics has been applied, so that it starts from the value then in
    // FALL_GRAVITY.
    gravity = FALL_GRAVITY;

    int digit = 0;
    // The string holds one digit per player: in "021" player 1 has '2', so child 2 of PowerStates.
    // Other characters are clamped into 0 to 2, and a player beyond the end of the string keeps 0.
    if (g && size_t(player_id) < g->player_power_states.size())
        digit = std::clamp(g->player_power_states[size_t(player_id)] - '0', 0, 2);
    if (Node* ps = get_node_or_null(NodePath("PowerStates")))
        set_power_state(dynamic_cast<PowerUpState*>(ps->get_child(digit)));
    // In the editor the player's camera stays off until editor_level_start calls
    // camera_make_current.
    if (g && g->current_game_mode == Global::LEVEL_EDITOR && camera_) camera_->set_enabled(false);
    if (g && g->current_game_mode != Global::LEVEL_EDITOR) recenter_camera();
}

void Player::camera_make_current() {
    if (Camera2D* c = camera_.get()) {
        // Enabled first, because _ready may have switched this camera off.
        c->set_enabled(true);
        c->make_current();
    }
}

void Player::clear_limit_left_of_player() {
    // A right limit at or behind the player would hold the view back, so it is replaced by a
    // number too large to matter. With the player at x = 600, a limit of 500 is lifted and one of
    // 700 stays.
    if (camera_right_limit <= get_global_position().x) camera_right_limit = 99999999;
}

Task Player::clear_limit_later() {
    // A second look after a short wait catches a limit that was set just after editor_level_start
    // made its own check.
    co_await wait(0.1);
    clear_limit_left_of_player();
}

void Player::editor_level_start() {
    // A pending pipe trip keeps the power state the player arrives with.
    if (PipeArea::exiting_pipe_id == -1)
        if (Node* ps = get_node_or_null(NodePath("PowerStates")))
            set_power_state(dynamic_cast<PowerUpState*>(ps->get_child(std::clamp(starting_power_state, 0, 2))));
    camera_make_current();
    recenter_camera();
    if (states_) states_->transition_to("Normal");
    clear_limit_left_of_player();
    start(clear_limit_later());
}

// Lists the extra bodies among the direct children. It is built on each call, so bodies added or
// removed later are taken into account.
std::vector<CharacterBody2D*> Player::collision_rays() const {
    std::vector<CharacterBody2D*> out;
    for (Node* c : get_children())
        if (c->is_in_group("CollisionRays"))
            if (auto* b = dynamic_cast<CharacterBody2D*>(c)) out.push_back(b);
    return out;
}

// The player's own body or any of its ray bodies is enough. air_frames and the skid effects use
// is_on_floor instead, which speaks for the main body alone.
bool Player::is_actually_on_floor() const {
    if (is_on_floor()) return true;
    for (auto* r : collision_rays())
        if (r->is_on_floor()) return true;
    return false;
}
bool Player::is_actually_on_wall() const {
    if (is_on_wall()) return true;
    for (auto* r : collision_rays())
        if (r->is_on_wall()) return true;
    return false;
}
bool Player::is_actually_on_ceiling() const {
    if (is_on_ceiling()) return true;
    for (auto* r : collision_rays())
        if (r->is_on_ceiling()) return true;
    return false;
}

void Player::_physics_process(double /*delta*/) {
    handle_noclip_toggle();
    // Floor and ceiling are judged against up_direction, so it has to follow gravity_vector or a
    // flip of gravity would leave them swapped.
    up_direction = -gravity_vector;
    Global* g = Global::get();
    if (g) {
        bool right = g->player_action_pressed("move_right", player_id);
        bool left = g->player_action_pressed("move_left", player_id);
        // Right wins when both directions are held.
        input_direction = right ? 1 : left ? -1 : 0;
    }
    velocity_direction = int(sign(velocity.x));
    // This has to run before bump_ceiling. By default that sets velocity.y to 45, above the limit
    // of 25 tested in the block check, and the block overhead would not be told of the hit.
    handle_block_collision_detection();
    air_frames = is_on_floor() ? 0 : air_frames + 1;
    handle_step_collision();
    // bump_ceiling clears can_bump_sfx, and moving down faster than 15 sets it again, so resting
    // against a ceiling does not repeat the bump. The middle branch ends a stomp combo on landing,
    // except during invincibility, when the combo carries on.
    if (is_actually_on_ceiling() && can_bump_sfx)
        bump_ceiling();
    else if (is_actually_on_floor() && !is_invincible)
        stomp_combo = 0;
    else if (velocity.y > 15.0)
        can_bump_sfx = true;
    handle_water_detection();
    handle_skid_effects();
}

void Player::_process(double delta) {
    handle_power_up_states(delta);
    handle_invincible_palette();
}

void Player::handle_block_collision_detection() {
    if (states_ && states_->is_state("Pipe")) return;
    Area2D* area = block_collision_.get();
    CollisionPolygon2D* poly = (hitbox_size() == "Small" ? small_collision_ : big_collision_).get();
    if (!area || !poly) return;
    // y grows downward, so the smallest y is the top edge. Starting from 0 keeps the result at or
    // above the polygon's origin.
    double top = 0.0;
    for (const Vector2& p : poly->get_polygon()) top = std::min(top, p.y);
    // The shape's top edge as placed on the player (shapes are centred on their own node).
    area->set_position(Vector2(area->get_position().x, poly->get_position().y + top * poly->get_scale().y));
    // The detection area has been moved by now in either case. Speeds up to one tick of fall
    // gravity still pass, since a head stopped by a block has about zero speed plus at most that
    // much.
    if (velocity.y > FALL_GRAVITY) return;
    for (Node2D* body : area->get_overlapping_bodies()) {
        if (!body->has_signal("player_block_hit")) continue;
        // Overlap alone is not enough: the body must really have touched a ceiling. All
        // overlapping blocks with the signal are told, so a hit between two reaches both.
        if (is_on_ceiling()) body->emit_signal("player_block_hit", {Variant(static_cast<Object*>(this))});
    }
}

void Player::handle_step_collision() {
    bool walls = (lwall_ && lwall_->is_colliding()) || (rwall_ && rwall_->is_colliding());
    // The step shapes work only with no wall beside the player, when it is not rising, and up to
    // the third tick off the floor. The fourth tick switches them off.
    bool on = !walls && air_frames < 4 && velocity.y >= 0.0;
    for (Node* c : get_children()) {
        if (!c->is_in_group("StepCollision")) continue;
        // is_disabled() equal to on means the shape is in the wrong state, so only shapes that
        // need a change are touched.
        if (auto* shape = dynamic_cast<CollisionShapeNode2D*>(c); shape && shape->is_disabled() == on)
            shape->set_disabled(!on);
    }
}

void Player::handle_skid_effects() {
    bool floor_skid = is_on_floor() && skidding;
    if (auto* particles = get_node_as<CPUParticles2D>(NodePath("SkidParticles"))) {
        bool extra = Settings::get_int("visuals", "extra_particles") == 1;
        particles->set_visible(extra);
        // Dust needs floor contact and more than 25 px/s, plus either a skid in at least its third
        // frame or a crouching slide.
        particles->set_emitting(extra && is_on_floor() && std::abs(velocity.x) > 25.0 &&
                                ((skidding && skid_frames > 2) || get_crouching()));
    }
    auto* sfx = dynamic_cast<AudioStreamPlayer*>(skid_sfx_.get());
    if (!sfx) return;
    // A sound already playing is only stopped, never restarted, so one skid gives one start. The
    // setting is read just when the sound would begin.
    if (sfx->is_playing()) {
        if (!floor_skid) sfx->stop();
    } else if (floor_skid && Settings::get_int("audio", "skid_sfx", 1) == 1) {
        sfx->play();
    }
}

void Player::handle_water_detection() {
    Area2D* hb = hitbox_.get();
    // With the hitbox not monitoring, in_water keeps its last value.
    if (!hb || !hb->is_monitoring()) return;
    bool was = in_water;
    bool water = false;
    for (Area2D* a : hb->get_overlapping_areas())
        if (a->is_class("WaterArea")) water = true;
    // Water counts from either source: a WaterArea overlapping the hitbox, or a body overlapping
    // WaterDetect.
    if (water_detect_ && water_detect_->has_overlapping_bodies()) water = true;
    in_water = water;
    // Only the change from wet to dry counts, so water_exited is not started again on each dry
    // tick.
    if (was && !in_water) water_exited();
}

void Player::water_exited() { start(water_exit_step()); }

Task Player::water_exit_step() {
    // Passing from one water area into the next also ends an overlap. After a tick in_water tells
    // whether the player is really out, and if not nothing happens.
    co_await next_tick();
    if (in_water) co_return;
    if (NormalState* n = normal_state()) n->swim_up_meter = 0.0;
    Global* g = Global::get();
    bool up = g && g->player_action_pressed("move_up", player_id);
    // A fast rise leaps out of the water by itself, a slow one only with up held: -30 stays -30
    // without up and becomes -250 with it.
    if (velocity.y < 0.0 && (velocity.y < -50.0 || up)) velocity.y = -250.0;
    // From here NormalState treats the exit as a jump, with the jump poses instead of "Fall".
    has_jumped = true;
    gravity = up ? JUMP_GRAVITY : FALL_GRAVITY;
}

void Player::on_area_entered(Area2D* area) {
    // Another player landing on this one bounces off it.
    Node* other = area ? area->get_owner() : nullptr;
    auto* p = dynamic_cast<Player*>(other);
    // Only the other player's hitbox counts, not its further areas, and never this player's own.
    if (!p || p == this || area != p->hitbox()) return;
    if (p->velocity.y > 0.0 && !p->is_on_floor()) {
        // The one on top bounces without raising its combo, while this one is pushed down at 50.
        p->enemy_bounce_off(false);
        velocity.y = 50.0;
        play_sfx("bump");
    }
}

void Player::on_area_exited(Area2D* area) {
    if (area && area->is_class("WaterArea")) water_exited();
}

double Player::calculate_jump_height() const {
    // Faster running jumps higher, in steps of 25 px/s. By default standing gives -300, walking at
    // 96 gives -(300 + 8 * 3) = -324 and running at 160 gives -(300 + 8 * 6) = -348.
    return -(JUMP_HEIGHT + JUMP_INCR * std::floor(std::abs(velocity.x) / 25.0));
}

void Player::jump() {
    if (spring_bouncing) return;
    // The factor turns the jump over when gravity points up.
    velocity.y = calculate_jump_height() * gravity_vector.y;
    velocity_x_jump_stored = velocity.x;
    // The lighter gravity lasts until apply_gravity finds the player falling or the release cut in
    // NormalState replaces it.
    gravity = JUMP_GRAVITY;
    play_sfx(hitbox_size() == "Small" ? "small_jump" : "big_jump");
    has_jumped = true;
    start(jump_confirm());
}

Task Player::jump_confirm() {
    co_await next_tick();
    // Set once more a tick later in case NormalState::grounded has cleared it since the jump.
    has_jumped = true;
}

void Player::apply_gravity(double /*delta*/) {
    if (in_water)
        gravity = SWIM_GRAVITY;
    else if (velocity.dot(gravity_vector) + JUMP_HOLD_SPEED_THRESHOLD > 0.0)
        gravity = FALL_GRAVITY;
    // The amount is added per tick and not scaled by delta, so the tunables are tied to the
    // physics rate. Low gravity turns 25 into about 16.7, and the cap of 280 below into about 233.
    velocity += gravity_vector * (low_gravity ? gravity / 1.5 : gravity);
    double cap = in_water ? MAX_SWIM_FALL_SPEED : MAX_FALL_SPEED;
    if (low_gravity) cap /= 1.2;
    // Only the falling side is capped, so jumps and springs may rise at any speed.
    if (gravity_vector.y >= 0.0)
        velocity.y = std::min(velocity.y, cap);
    else
        velocity.y = std::max(velocity.y, -cap);
}

void Player::enemy_bounce_off(bool add_combo, bool award_score) {
    if (add_combo) add_stomp_combo(award_score);
    Global* g = Global::get();
    bool held = g && g->player_action_pressed("jump", player_id);
    // With jump not held, the release cut is marked as already spent, or air_acceleration could
    // divide the bounce speed. With it held, letting go later can still shorten the bounce.
    jump_cancelled = !held;
    start(bounce(held));
}

Task Player::bounce(bool /*held_at_stomp*/) {
    // The button is read again after the wait, so a press one tick late still gives the high
    // bounce, by default 300 instead of 200.
    co_await next_tick();
    Global* g = Global::get();
    double s = sign(gravity_vector.y);
    if (g && g->player_action_pressed("jump", player_id)) {
        velocity.y = -BOUNCE_JUMP_HEIGHT * s;
        gravity = JUMP_GRAVITY;
        has_jumped = true;
    } else {
        velocity.y = -BOUNCE_HEIGHT * s;
    }
}

void Player::add_stomp_combo(bool award_score) {
    Global* g = Global::get();
    // The first stomp pays 100 and the tenth, at index 9, pays 8000 and brings the count to 10. It
    // stays there, and further stomps give the life or the 10000 points below. The count rises
    // even when no score is awarded.
    if (stomp_combo < 10) {
        if (award_score && g) {
            g->score += COMBO_VALS()[size_t(stomp_combo)];
            spawn_score_note(COMBO_VALS()[size_t(stomp_combo)]);
        }
        ++stomp_combo;
        return;
    }
    if (!award_score || !g) return;
    // Where lives are not counted an extra one would mean nothing, so points are given in its
    // place.
    bool no_lives = g->current_game_mode == Global::CHALLENGE || g->current_game_mode == Global::WISPEL_RACE ||
                    Settings::get_int("difficulty", "inf_lives") != 0;
    if (no_lives) {
        g->score += 10000;
        spawn_score_note(10000);
    } else {
        g->lives += 1;
        spawn_one_up_note();
        if (AudioManager* audio = AudioManager::get())
            audio->play_global_sfx("1_up");
        else
            play_sfx("1_up");
    }
}

void Player::bump_ceiling() {
    play_sfx("bump");
    // Positive y is down, so the player leaves the ceiling at once instead of hanging there until
    // gravity takes over.
    velocity.y = CEILING_BUMP_SPEED;
    can_bump_sfx = false;
    bumping = true;
    start(bump_timers());
}

Task Player::bump_timers() {
    // The jump sound overlaps the bump for 0.1 s and is then cut. The bump pose lasts 0.2 s in
    // all.
    co_await wait_real(0.1);
    stop_sfx("small_jump");
    stop_sfx("big_jump");
    co_await wait_real(0.1);
    bumping = false;
}

void Player::kick_anim() {
    kicking = true;
    start(kick_timer());
}

Task Player::kick_timer() {
    co_await wait_real(0.2);
    kicking = false;
}

const std::vector<std::pair<std::string, std::string>>& Player::ANIMATION_FALLBACKS() {
    // Each row gives the next best name and chains are followed: "RunJumpFall" leads to "JumpFall"
    // and then to "Jump". The first match is used, so a second row with the same name would have
    // no effect.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"JumpFall", "Jump"},          {"JumpBump", "Bump"},
        {"Fall", "Move"},              {"Pipe", "Idle"},
        {"Walk", "Move"},              {"Run", "Move"},
        {"PipeWalk", "Walk"},          {"LookUp", "Idle"},
        {"WaterLookUp", "LookUp"},     {"WingLookUp", "WaterLookUp"},
        {"Crouch", "Idle"},            {"WaterCrouch", "Crouch"},
        {"WingCrouch", "WaterCrouch"}, {"CrouchFall", "Crouch"},
        {"CrouchMove", "Crouch"},      {"WingCrouchMove", "WaterCrouchMove"},
        {"IdleAttack", "MoveAttack"},  {"CrouchAttack", "IdleAttack"},
        {"MoveAttack", "Attack"},      {"WalkAttack", "MoveAttack"},
        {"RunAttack", "MoveAttack"},   {"SkidAttack", "MoveAttack"},
        {"WingIdle", "WaterIdle"},     {"FlyUp", "SwimUp"},
        {"WingMove", "WaterMove"},     {"FlyAttack", "SwimAttack"},
        {"FlyBump", "SwimBump"},       {"CrouchJump", "Crouch"},
        {"CrouchBump", "Bump"},        {"WaterCrouchMove", "CrouchMove"},
        {"FlagSlide", "Climb"},        {"WaterMove", "Move"},
        {"WaterIdle", "Idle"},         {"FlyIdle", "SwimIdle"},
        {"SwimBump", "Bump"},          {"DieFreeze", "Die"},
        {"RunJump", "Jump"},           {"RunJumpFall", "JumpFall"},
        {"RunJumpBump", "JumpBump"},   {"StarJump", "Jump"},
        {"StarFall", "JumpFall"},
    };
    return table;
}

// Follows the table until the sprite set has the name or no row is left. The result can therefore
// still be missing from the set, and play_animation checks it again.
std::string Player::get_fallback_animation(const std::string& name) const {
    AnimatedSprite2D* s = sprite_.get();
    Ref<SpriteFrames> frames = s ? s->get_sprite_frames() : nullptr;
    std::string anim = name;
    const auto& table = ANIMATION_FALLBACKS();
    // The table has no cycle; the bound only guards against an edited one.
    for (size_t guard = 0; guard <= table.size() && !(frames && frames->has_animation(anim)); ++guard) {
        auto it = std::find_if(table.begin(), table.end(), [&](const auto& f) { return f.first == anim; });
        if (it == table.end()) break;
        anim = it->second;
    }
    return anim;
}

void Player::play_animation(const std::string& name) {
    AnimatedSprite2D* s = sprite_.get();
    if (!s || !s->get_sprite_frames()) return;
    // An empty name means the current animation, which is put through the fallbacks again.
    std::string anim = get_fallback_animation(name.empty() ? s->get_animation() : name);
    if (!s->get_sprite_frames()->has_animation(anim)) return;
    // Called each tick by NormalState, so a running animation must not be restarted or it would
    // stick on its first frame. One that has stopped is started again.
    if (s->get_animation() != anim || !s->is_playing()) s->play(anim);
}

void Player::face_sprite() {
    AnimatedSprite2D* s = sprite_.get();
    if (!s) return;
    double gy = gravity_vector.y < 0.0 ? -1.0 : 1.0;
    // The mirroring is the sign of scale.x, and upward gravity reverses it. Taking the absolute
    // value first keeps repeated calls from flipping back and forth, and a scale of 0 is replaced
    // by 1 so that the sprite does not stay flat.
    double x = direction * gy * std::abs(s->get_scale().x == 0.0 ? 1.0 : s->get_scale().x);
    s->flip_h = false;
    if (s->get_scale().x != x) s->set_scale(Vector2(x, s->get_scale().y));
}

void Player::play_sfx(const std::string& name) {
    // With an audio manager the sound is placed at the player. Without one the player's own node
    // under Sounds is used, and a name with no such node stays silent.
    if (AudioManager* audio = AudioManager::get()) {
        audio->play_sfx(name, get_global_position());
        return;
    }
    if (auto* p = get_node_as<AudioStreamPlayer>(NodePath("Sounds/" + name))) p->play();
}

void Player::stop_sfx(const std::string& name) {
    if (AudioManager* audio = AudioManager::get()) {
        audio->kill_sfx(name);
        return;
    }
    if (auto* p = get_node_as<AudioStreamPlayer>(NodePath("Sounds/" + name))) p->stop();
}

void Player::recenter_camera() {
    if (CameraHandler* h = camera_handler_.get()) {
        // The walls are placed around the view, so the camera has to be moved before them.
        h->recenter_camera();
        h->update_camera_barriers();
    }
}

void Player::reset_camera_to_center() {
    CameraHandler* h = camera_handler_.get();
    Global* g = Global::get();
    auto* vp = dynamic_cast<Viewport*>(g ? g->get_game_viewport() : get_viewport_node());
    // The current camera may be a different one from the player's. Starting the slide at its
    // centre means the picture moves on from what is being shown instead of jumping.
    Camera2D* current = vp ? vp->get_camera_2d() : nullptr;
    if (!h || !current) return;
    h->glide_from(current->get_screen_center_position(), 0.5);
}

}  // namespace kestrin
