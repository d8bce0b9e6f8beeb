/*
 * Keeps the state of a run and drives its timed parts: the score tally, the P-switch countdown and
 * the frame_rule pulse. The tally hands score and time to two tweens and ends through a signal
 * connection, while the P-switch is started by a call and counted down from the per-frame step.
 * Two resets share the clean-up: reset_values clears mainly what checkpoints, doors, keys and
 * levels keep in static members, and clear_saved_values restores values held here. Sounds and
 * messages use child nodes found by name, and the game runs on when those are absent.
 */
#include "core/global.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "entities/door.h"
#include "entities/key_item.h"
#include "level/checkpoint.h"
#include "level/level.h"
#include "level/level_persistance.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/packed_scene.h"
#include "engine/render/font.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Global)

Global* Global::instance_ = nullptr;

// Indexed by GameMode, so the order must follow the enum: CHALLENGE is 3 and entry 3 is
// "Challenge". A mode added to the enum alone would shift the names after it.
const std::array<std::string, 9> Global::game_mode_strings = {
    "Default", "Campaign", "WispelRace", "Challenge", "Marathon", "MarathonPractice", "LevelEditor", "CustomLevel",
    "Disco"};
const std::array<std::string, 5> Global::room_strings = {"MainRoom", "BonusRoom", "CoinHeaven", "PipeCutscene",
                                                         "TitleScreen"};
const std::array<std::string, 4> Global::CAMPAIGNS = {"KTR1", "KTRVX", "KTRQ", "KTRNOX"};
const std::vector<Global::AchievementID> Global::HIDDEN_ACHIEVEMENTS = {COMPLETIONIST};
const std::array<std::string, 13> Global::lang_codes = {"en", "fr", "es", "de", "it",  "pt", "pl",
                                                        "tr", "ru", "jp", "fil", "id", "ga"};
// World 9 reads index 8, which is "Space" here but "Autumn" in the KTRQ list. This list has 13
// worlds and the other 12, so a world number must be checked against the list of its own campaign.
const std::vector<std::string> Global::KTR1_LEVEL_THEMES = {
    "Overworld", "Desert", "Snow", "Jungle", "Desert", "Snow", "Jungle", "Overworld", "Space", "Autumn",
    "Pipeland", "Skyland", "Volcano"};
const std::vector<std::string> Global::KTRQ_LEVEL_THEMES = {
    "Overworld", "Garden", "Beach", "Mountain", "Garden", "Beach", "Mountain", "Overworld", "Autumn", "Pipeland",
    "Skyland", "Volcano"};

// Every id other than "KTRQ", unknown ones included, gets the KTR1 list. Both lists are static, so
// the returned reference stays valid after the call.
const std::vector<std::string>& Global::LEVEL_THEMES(const std::string& campaign) {
    return campaign == "KTRQ" ? KTRQ_LEVEL_THEMES : KTR1_LEVEL_THEMES;
}

// Takes a plain int, so the range is checked before indexing: -1 or 9 gives "Default", the same
// name as NONE.
std::string Global::game_mode_string(int mode) {
    return mode >= 0 && mode < int(game_mode_strings.size()) ? game_mode_strings[size_t(mode)] : "Default";
}
std::string Global::room_string(int room) {
    return room >= 0 && room < int(room_strings.size()) ? room_strings[size_t(room)] : "MainRoom";
}

void Global::bind(ClassBuilder<Global>& b) {
    b.property("current_campaign", &Global::current_campaign);
    b.property("current_game_mode", &Global::current_game_mode, PropertyHint::ENUM,
               "NONE,CAMPAIGN,WISPEL_RACE,CHALLENGE,MARATHON,MARATHON_PRACTICE,LEVEL_EDITOR,CUSTOM_LEVEL,DISCO");
    b.property("world_num", &Global::world_num);
    b.property("level_num", &Global::level_num);
    b.property("level_theme", &Global::get_level_theme, &Global::set_level_theme);
    b.property("theme_time", &Global::get_theme_time, &Global::set_theme_time);
    b.property("current_room", &Global::current_room, PropertyHint::ENUM,
               "MAIN_ROOM,BONUS_ROOM,COIN_HEAVEN,PIPE_CUTSCENE,TITLE_SCREEN");
    b.property("score", &Global::score);
    b.property("coins", &Global::get_coins, &Global::set_coins);
    b.property("time", &Global::time);
    b.property("lives", &Global::lives);
    b.property("high_score", &Global::high_score);
    b.property("total_deaths", &Global::total_deaths);
    b.property("player_power_states", &Global::player_power_states);
    b.property("second_quest", &Global::second_quest);
    b.property("game_beaten", &Global::game_beaten);
    b.property("extra_worlds_win", &Global::extra_worlds_win);
    b.property("achievements", &Global::achievements);
    b.property("entity_gravity", &Global::entity_gravity);
    b.property("can_time_tick", &Global::can_time_tick);
    b.property("can_pause", &Global::can_pause);
    b.property("game_paused", &Global::game_paused);
    b.property("debugged_in", &Global::debugged_in);
    b.property("debug_mode", &Global::debug_mode);
    b.property("p_switch_active", &Global::p_switch_active);
    b.property("p_switch_timer", &Global::p_switch_timer);
    b.property("p_switch_timer_paused", &Global::p_switch_timer_paused);
    b.property("transitioning_scene", &Global::transitioning_scene);
    b.property("fade_transition", &Global::fade_transition);
    b.method("cancel_score_tally", &Global::cancel_score_tally);
    b.method("on_score_sfx_finished", &Global::on_score_sfx_finished);
    b.method("activate_p_switch", &Global::activate_p_switch);
    b.method("clear_saved_values", &Global::clear_saved_values);
    b.method("reset_values", &Global::reset_values);
    b.method("unlock_achievement", &Global::unlock_achievement, {int(KTR1_CLEAR)});
    b.method("log_error", &Global::log_error, {""});
    b.method("log_warning", &Global::log_warning, {""});
    b.method("log_comment", &Global::log_comment, {""});
    b.method("sanitize_string", &Global::sanitize_string, {""});
    b.signal("level_theme_changed", &Global::level_theme_changed);
    b.signal("level_time_changed", &Global::level_time_changed);
    b.signal("text_shadow_changed", &Global::text_shadow_changed);
    b.signal("transition_finished", &Global::transition_finished);
    b.signal("level_complete_begin", &Global::level_complete_begin);
    b.signal("score_tally_finished", &Global::score_tally_finished);
    b.signal("player_characters_changed", &Global::player_characters_changed);
    b.signal("disco_level_continued", &Global::disco_level_continued);
    b.signal("frame_rule", &Global::frame_rule);
    b.signal("p_switch_toggle", &Global::p_switch_toggle);
}

// ALWAYS keeps the frame and physics steps running while the tree is paused. Work that must stop
// with the game has to test the pause itself, as update_p_switch does.
Global::Global() {
    instance_ = this;
    set_name("Global");
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    set_physics_process(true);
}

// Clears the pointer only if it still names this object, so destroying an older Global leaves a
// newer one reachable through get().
Global::~Global() {
    if (instance_ == this) instance_ = nullptr;
}

Global* Global::get() { return instance_; }

void Global::_ready() {
    // The replay ghost is the player module's, which not every program links: made by name.
    static constexpr const char* GHOST_SCENE = "Scenes/Prefabs/PlayerGhost";
    // The ghost is made only if no child has that name yet, its class is registered and its scene
    // file exists. Otherwise the lookup below decides, and without a ghost player_ghost is left as
    // it was.
    if (!get_node_or_null(NodePath("PlayerGhost")) && eng::ClassDB::find("PlayerGhost") &&
        ResourceLoader::exists(PackedScene::file_of(GHOST_SCENE)))
        if (auto scene = PackedScene::load(GHOST_SCENE))
            if (auto ghost = scene->instantiate_as<Node>()) add_child(ghost.release())->set_name("PlayerGhost");
    if (Node* ghost = get_node_or_null(NodePath("PlayerGhost"))) player_ghost = ghost;
}

// ---------------------------------------------------------------------------------------------
// Setters

void Global::set_coins(int64_t value) {
    // With 250 coins, lives grows by 2 and 50 coins stay; 99 returns early and is kept as it is.
    // Where no lives are granted, the modulo at the end still drops the hundreds.
    coins_ = value;
    if (coins_ < 100) return;
    bool inf_lives = Settings::get_int("difficulty", "inf_lives", 0) != 0;
    if (!inf_lives && current_game_mode != CHALLENGE && current_campaign != "KTRNOX") {
        lives += coins_ / 100;
        // The sound plays at the centre of the game camera; without a camera there is none.
        Node* cam = nullptr;
        // Viewport and camera are reached by method name. If either is missing only the sound is
        // lost, since the lives were added above.
        if (Node* vp = game_viewport.get())
            if (vp->has_method("get_camera_2d")) cam = vp->call("get_camera_2d").as<Node>();
        if (cam && cam->has_method("get_screen_center_position"))
            if (AudioManager* audio = AudioManager::get())
                audio->play_sfx("1_up", cam->call("get_screen_center_position").as_vector2());
    }
    coins_ %= 100;
}

// Emits even when the theme is unchanged, so assigning the current theme again makes the listeners
// run again.
void Global::set_level_theme(const std::string& theme) {
    level_theme_ = theme;
    level_theme_changed.emit();
}

void Global::set_theme_time(const std::string& t) {
    theme_time_ = t;
    level_time_changed.emit();
}

void Global::set_player_characters(const std::array<int, 4>& chars) {
    player_characters_ = chars;
    player_characters_changed.emit();
}

// A slot outside 0 to 3 is ignored. A caller that changes single slots and needs listeners told
// must emit player_characters_changed itself.
void Global::set_player_character(int slot, int character) {
    if (slot >= 0 && slot < 4) player_characters_[size_t(slot)] = character;
}

// ---------------------------------------------------------------------------------------------
// Tally

void Global::play_sound_node(const std::string& name, bool play) {
    // A missing child, or one without the method, means silence and not an error.
    Node* n = get_node_or_null(NodePath(name));
    if (n && n->has_method(play ? "play" : "stop")) n->call(play ? "play" : "stop");
}

// Both tweens get the same duration, so score and time arrive together. With score 1000 and time
// 300 the target is 1000 + 300 * 50 = 16000, reached in 300 / 120 = 2.5 seconds.
Task Global::tally_time() {
    if (tallying_score) co_return;
    play_sound_node("ScoreTally", true);
    tallying_score = true;
    // Target and duration are worked out before the tweens start, because time is counted down to
    // 0 while they run and would give too small a bonus if read later.
    int64_t target = score + time * 50;
    double duration = double(time) / 120.0;
    score_tween = create_tween();
    score_tween->tween_property(this, "score", target, duration);
    time_tween = create_tween();
    time_tween->tween_property(this, "time", int64_t(0), duration);
    // The end runs from Global's own connection, so it happens even if the caller is gone.
    score_tween->finished.connect(this, [this] { finish_tally(); }, CONNECT_ONE_SHOT);
    // The local reference keeps this tween alive for the wait, even if score_tween is replaced
    // meanwhile.
    Ref<Tween> mine = score_tween;
    co_await wait_for(mine);
}

// The flag falls before the sound is stopped: on_score_sfx_finished restarts the sound only while
// the flag is true, so a stop cannot set it going again. The signal comes last, when listeners
// find the tally closed.
void Global::finish_tally() {
    tallying_score = false;
    play_sound_node("ScoreTally", false);
    play_sound_node("ScoreTallyEnd", true);
    score_tally_finished.emit();
}

// Leaves score and time at the values the tweens had reached. finish_tally does not run for a
// killed tween, so the flag and the looping sound are put right here.
void Global::cancel_score_tally() {
    // A caller waiting on the cancelled tally stays suspended; it is destroyed with its owner.
    if (score_tween) score_tween->kill();
    if (time_tween) time_tween->kill();
    tallying_score = false;
    play_sound_node("ScoreTally", false);
}

// Makes the tally sound loop: when it runs out before the tally does, it is started again.
void Global::on_score_sfx_finished() {
    if (tallying_score) play_sound_node("ScoreTally", true);
}

// ---------------------------------------------------------------------------------------------
// P-switch

void Global::activate_p_switch() {
    // Emitted only on the change from off to on. A second activation with 4 seconds left puts the
    // timer back to 10 without a toggle, so a listener that flips its state on each signal stays
    // in step.
    if (!p_switch_active) p_switch_toggle.emit();
    if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::PSWITCH, 99, false);
    p_switch_timer = 10.0;
    p_switch_active = true;
}

// p_switch_timer_paused holds only the countdown; the switch stays active and its music override
// stays in place.
void Global::update_p_switch(double delta) {
    if (!p_switch_active || get_tree()->is_paused()) return;
    if (!p_switch_timer_paused) p_switch_timer -= delta;
    if (p_switch_timer <= 0.0) {
        // Cleared before the emit, so a listener reads the switch as off, and the next frame
        // returns early instead of ending it a second time.
        p_switch_active = false;
        p_switch_toggle.emit();
        if (AudioManager* audio = AudioManager::get()) audio->stop_music_override(AudioManager::PSWITCH);
    }
}

// ---------------------------------------------------------------------------------------------
// Resets and achievements

void Global::reset_values() {
    if (Node* ghost = player_ghost.get() ? player_ghost.get() : get_node_or_null(NodePath("PlayerGhost")))
        if (ghost->has_property("idx")) ghost->set("idx", 0);
    Checkpoint::passed_checkpoints.clear();
    Checkpoint::sublevel_id = 0;
    total_deaths = 0;
    Door::unlocked_doors.clear();
    Checkpoint::unlocked_doors.clear();
    KeyItem::total_collected = 0;
    Checkpoint::keys_collected = 0;
    // Built from the current world_num and level_num, so a caller that starts another level must
    // set both before it calls reset_values.
    Level::start_level_path = Level::get_scene_string(world_num, level_num);
    LevelPersistance::reset_states();
    Level::first_load = true;
    Level::can_set_time = true;
    Level::in_vine_level = false;
    Level::vine_return_level = "";
    Level::vine_warp_level = "";
    p_switch_active = false;
    p_switch_timer = 0.0;
}

// Puts these four back to the values a new Global starts with; high_score, total_deaths and
// achievements are left alone.
void Global::clear_saved_values() {
    set_coins(0);
    score = 0;
    lives = 3;
    player_power_states = "0000";
}

void Global::unlock_achievement(int achievement_id) {
    // Valid ids are 0 to 27, the positions in the achievements string. Another id is reported and
    // nothing is written.
    if (achievement_id < 0 || achievement_id >= ACHIEVEMENT_COUNT) {
        push_error("unknown achievement " + std::to_string(achievement_id));
        return;
    }
    achievements[size_t(achievement_id)] = '1';
    // A single '0' left after this unlock stands for COMPLETIONIST when the other 27 are done, so
    // it follows by itself. With 26 of those 27 done the count is 2 and nothing more happens. The
    // test on the id ends the recursion after one step.
    if (achievement_id != COMPLETIONIST && std::count(achievements.begin(), achievements.end(), '0') == 1)
        unlock_achievement(COMPLETIONIST);
    // Runs on every valid call, even for an achievement already held. When COMPLETIONIST follows,
    // the nested call writes first and this one writes again.
    if (SaveManager* sm = SaveManager::get()) sm->write_achievements();
}

// ---------------------------------------------------------------------------------------------
// Per-player input

static std::string player_action(const std::string& action, int player_id) {
    return action + "_" + std::to_string(player_id);
}
bool Global::player_action_pressed(const std::string& action, int player_id) const {
    return Input::get().is_action_pressed(player_action(action, player_id));
}
bool Global::player_action_just_pressed(const std::string& action, int player_id) const {
    return Input::get().is_action_just_pressed(player_action(action, player_id));
}
bool Global::player_action_just_released(const std::string& action, int player_id) const {
    return Input::get().is_action_just_released(player_action(action, player_id));
}

// The mode alone is not enough: an editor that is gone or has no is_playtesting method counts as
// not testing.
bool Global::level_editor_is_playtesting() const {
    Node* editor = level_editor.get();
    return current_game_mode == LEVEL_EDITOR && editor && editor->has_method("is_playtesting") &&
           editor->call("is_playtesting").as_bool();
}

// ---------------------------------------------------------------------------------------------
// Messages

void Global::add_message(const std::string& template_name, const std::string& text, double seconds) {
    // The column holds hidden template labels; each message is a copy of its kind's template.
    Node* templ = find_child(template_name, true, false);
    // Without a template there is no column to fill, so the text goes to the printed output and is
    // not lost.
    if (!templ || !templ->get_parent()) {
        print_line(text);
        return;
    }
    // The copy inherits the template's look but also its hidden state, hence the explicit
    // "visible". Ownership passes to the column at release().
    std::unique_ptr<Node> copy = templ->duplicate();
    if (!copy) return;
    copy->set("text", text);
    copy->set("visible", true);
    Node* label = templ->get_parent()->add_child(copy.release());
    ObjectRef<Node> ref(label);
    // Game time: the message stays longer while the game is paused.
    auto timer = get_tree()->create_timer(seconds, false);
    // The label can be freed before its time is up, so the callback holds an ObjectRef and does
    // nothing once the node is gone.
    timer->timeout.connect(label, [ref] {
        if (Node* n = ref.get()) n->queue_free();
    });
}

void Global::log_error(const std::string& msg) { add_message("ErrorMessage", "Error - " + msg, ERROR_SECONDS); }
void Global::log_warning(const std::string& msg) { add_message("Warning", "Warning - " + msg, WARNING_SECONDS); }
void Global::log_comment(const std::string& msg) { add_message("Comment", msg, COMMENT_SECONDS); }

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string Global::sanitize_string(const std::string& text) const {
    std::vector<uint32_t> cps;
    // utf8_next moves i forward itself, so the loop has no step of its own. Working on code points
    // lets a letter of several bytes be upper-cased and tested as one character.
    for (size_t i = 0; i < text.size();) cps.push_back(unicode_to_upper(utf8_next(text, i)));
    Ref<Font> font = ResourceLoader::load_as<Font>("Assets/Sprites/UI/Font.fnt");
    if (font) {
        // The test runs on the upper-cased characters, so "a" is kept if the font has "A". Line
        // breaks are kept even without a glyph. If the font cannot be loaded, the text is only
        // upper-cased.
        std::vector<uint32_t> missing;
        for (uint32_t c : cps)
            if (c != '\n' && !font->has_char(c)) missing.push_back(c);
        for (auto& c : cps)
            if (std::find(missing.begin(), missing.end(), c) != missing.end()) c = ' ';
    }
    std::string out;
    for (uint32_t c : cps) utf8_append(out, c);
    return out;
}

// Merging {a: {y: 3}, b: {z: 4}} into {a: {x: 1}, b: 2} gives {a: {x: 1, y: 3}, b: {z: 4}}. Only a
// key that holds dictionaries on both sides is merged; keys found in the target alone stay.
void Global::merge_dict(Dictionary& target, const Dictionary& source) {
    for (size_t i = 0; i < source.size(); ++i) {
        const Variant& key = source.key_at(i);
        const Variant& value = source.value_at(i);
        if (target.has(key) && target.get(key).is(VariantType::DICTIONARY) && value.is(VariantType::DICTIONARY)) {
            Dictionary inner = target.get(key).as_dictionary();
            merge_dict(inner, value.as_dictionary());
            // Stored back explicitly, so the result does not depend on whether as_dictionary gave
            // a copy or shared data.
            target[key] = inner;
        } else {
            target[key] = value;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Per-frame and per-tick work

void Global::_process(double) { per_frame_actions(); }

// The counter rises before the test, so the pulses fall on ticks 21, 42, 63 and so on. It keeps
// counting while the game is paused.
void Global::_physics_process(double) {
    if (++frame_rule_ticks_ % FRAME_RULE_TICKS == 0) frame_rule.emit();
}

}  // namespace kestrin
