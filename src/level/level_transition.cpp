/*
 * Runs the card shown between levels and the pipe cut-scene that may follow it. When the card
 * becomes ready it resets state left by the previous level, marks the level visited, fills its
 * labels and starts a short input delay. After that, a key press or the skip button leads to
 * transition(), which picks either the cut-scene or the level itself. The cut-scene sets a static
 * flag when it starts, so later cards go straight to the level while that flag stands, and its own
 * exit leads to the same target level.
 */
#include "level/level_transition.h"

#include <cmath>
#include <cstdio>

#include "assets/pack_loaders.h"
#include "assets/pack_paths.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/on_screen_controls.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"
#include "engine/render/atlas_texture.h"
#include "engine/ui/picture_rects.h"
#include "entities/door.h"
#include "entities/pipe_area.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/speedrun_handler.h"
#include "level/checkpoint.h"
#include "level/disco_level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(LevelTransition)
ENG_REGISTER(PipeCutscene)

using Pairs = std::vector<std::pair<int, int>>;

// Returns a reference to static tables, so it stays valid after the call. An unknown campaign gets
// the empty list and therefore no cut-scenes.
const Pairs& LevelTransition::PIPE_CUTSCENE_LEVELS(const std::string& campaign) {
    static const Pairs ktr1 = {{1, 2}, {2, 2}, {4, 2}, {7, 2}};
    static const Pairs vx = {{1, 2}, {3, 2}, {5, 2}, {6, 2}, {10, 2}, {11, 2}};
    static const Pairs q = {{1, 2}, {2, 2}, {3, 1}, {7, 2}, {8, 3}};
    static const Pairs none;
    if (campaign == "KTR1") return ktr1;
    if (campaign == "KTRVX") return vx;
    if (campaign == "KTRQ") return q;
    return none;
}

// Only chooses the scene and doesn't check that the level has a cut-scene; transition() asks
// has_pipe_cutscene first. KTR1 2-2 gets the water scene, while KTR1 1-2 has no entry and gets the
// default.
std::string LevelTransition::pipe_cutscene_scene(const std::string& campaign, int world, int level) {
    struct Override {
        const char* campaign;
        int world, level;
        const char* scene;
    };
    static const Override overrides[] = {
        {"KTR1", 2, 2, "Scenes/Levels/PipeCutsceneWater"},
        {"KTR1", 7, 2, "Scenes/Levels/PipeCutsceneWater"},
        {"KTRVX", 3, 2, "Scenes/Levels/PipeCutsceneWater"},
        {"KTRVX", 11, 2, "Scenes/Levels/PipeCutsceneWater"},
        {"KTRQ", 3, 1, "Scenes/Levels/KTRQ/CastlePipeCutscene"},
        {"KTRQ", 7, 2, "Scenes/Levels/PipeCutsceneWater"},
    };
    for (const Override& o : overrides)
        if (campaign == o.campaign && world == o.world && level == o.level) return o.scene;
    return DEFAULT_CUTSCENE;
}

bool LevelTransition::has_pipe_cutscene(const std::string& campaign, int world, int level) {
    for (auto [w, l] : PIPE_CUTSCENE_LEVELS(campaign))
        if (w == world && l == level) return true;
    return false;
}

std::string LevelTransition::world_text(int world) {
    if (world == -1) return " ";
    // Worlds 10 to 13 show as A to D, so world 11, level 2 reads "B-2"; world 14 would read "14"
    // again.
    if (world >= 10 && world <= 13) return std::string(1, char('A' + world - 10));
    return std::to_string(world);
}

std::string LevelTransition::world_level_text(int world, int level) {
    return world_text(world) + "-" + std::to_string(level);
}

// The checks run in order: custom levels and the editor show deaths even when infinite lives is
// on, and infinite lives hides the count whatever its size.
std::string LevelTransition::lives_text(int game_mode, int64_t lives, bool inf_lives, int64_t total_deaths) {
    if (game_mode == Global::CUSTOM_LEVEL || game_mode == Global::LEVEL_EDITOR)
        return "☠ * " + std::to_string(total_deaths);
    if (inf_lives) return "*  ∞";
    if (lives < 100) {
        std::string n = std::to_string(lives);
        // Pads to two characters so the label keeps its width: 5 lives give "*  5" and 12 give "*
        // 12". From 100 on, the crown replaces the number.
        if (n.size() < 2) n = std::string(2 - n.size(), ' ') + n;
        return "* " + n;
    }
    return "*  ♕";
}

std::string LevelTransition::time_text(double seconds) {
    // Whole hundredths first, so 59.999 s never shows as 00:59:100.
    int64_t hundredths = int64_t(std::floor(std::max(0.0, seconds) * 100.0 + 1e-6));
    char buf[32];
    // The fields are minutes, seconds and hundredths: 83.456 s is 8345 hundredths, which gives
    // "01:23:45". Minutes aren't wrapped into hours, so they may grow past two digits.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(hundredths / 6000),
                  (long long)(hundredths / 100 % 60), (long long)(hundredths % 100));
    return buf;
}

std::string LevelTransition::marathon_pb_text(double best_time) {
    // A best time of zero or less means that none is recorded. Both texts span two lines.
    return best_time > 0.0 ? "PB\n" + time_text(best_time) : "\nNO PB";
}

void LevelTransition::bind(ClassBuilder<LevelTransition>& b) {
    b.method("transition", &LevelTransition::transition);
    b.method("on_skip_button_pressed", &LevelTransition::on_skip_button_pressed);
    b.method("handle_challenge_mode_transition", &LevelTransition::handle_challenge_mode_transition);
    b.method("show_best_time", &LevelTransition::show_best_time);
}

LevelTransition::LevelTransition() {
    // Turns on the per-frame call, since _process polls the keys.
    set_process(true);
}

// Does nothing for a null node or one without the property, so callers can pass lookups straight
// in and a scene may leave out labels.
static void set_visible(Node* n, bool v) {
    if (n && n->has_property("visible")) n->set("visible", v);
}

static void set_text(Node* n, const std::string& text) {
    if (n && n->has_property("text")) n->set("text", text);
}

void LevelTransition::_ready() {
    Global* g = Global::get();
    // Returning here also skips the input delay, so nothing in this method enables input.
    // fill_texts relies on this check, as it uses Global without testing it.
    if (!g) {
        push_error("the between-level card needs Global");
        return;
    }
    // Hidden only while the card is in the tree; _exit_tree shows the controls again.
    if (OnScreenControls* osc = OnScreenControls::get()) osc->should_show = false;
    WarpPipeArea::has_warped = false;
    g->set_level_theme("Underground");
    const int mode = g->current_game_mode;
    set_visible(get_node_or_null(NodePath("MarathonPB")), mode == Global::MARATHON_PRACTICE);
    set_visible(get_node_or_null(NodePath("LivesCount")), mode != Global::MARATHON_PRACTICE);

    Level::can_set_time = true;
    ResourceSetterNew::clear_cache(true);
    AudioManager* audio = AudioManager::get();
    if (audio) audio->current_level_theme = "";

    // Drops any unfinished vine trip, so the next level doesn't start as a vine level or keep its
    // return target.
    Level::vine_return_level = "";
    Level::vine_warp_level = "";
    Level::in_vine_level = false;
    g->p_switch_active = false;
    g->p_switch_timer = -1.0;
    // With no checkpoint passed every door is locked again; otherwise the doors return to the set
    // stored with the checkpoint.
    Door::unlocked_doors = Checkpoint::passed_checkpoints.empty() ? Array() : Checkpoint::unlocked_doors;

    if (g->current_campaign == "KTRNOX") DiscoLevel::reset_values();
    DiscoLevel::first_load = true;

    if (mode == Global::MARATHON_PRACTICE) {
        g->clear_saved_values();
        // Racing the saved ghost: its best recording of this level, played from the start once
        // the level begins.
        // Through the tree by name: the stopwatch's class lives in a module this one does not link.
        if (SpeedrunHandler::ghost_enabled)
            if (Node* speedrun = get_tree()->get_root()->get_node_or_null(NodePath("SpeedrunHandler")))
                speedrun->call("load_best_marathon");
        // The ghost and the timer are only rewound and left inactive here, so time spent on the
        // card isn't counted.
        SpeedrunHandler::ghost_active = false;
        show_best_time();
        Level::first_load = true;
        SpeedrunHandler::ghost_idx = -1;
        SpeedrunHandler::timer_active = false;
        SpeedrunHandler::timer = 0.0;
    }

    get_tree()->call_group("PlayerGhosts", "delete");
    // Unpausing comes before the timer and the input delay start, so neither begins under a pause
    // left by the previous scene.
    get_tree()->set_pause(false);

    if (auto* timer = dynamic_cast<Timer*>(get_node_or_null(NodePath("Timer")))) timer->start();

    if (audio) {
        audio->stop_music_override(AudioManager::NONE, true);
        if (audio->music_player) audio->music_player->stop();
    }
    // A trip whose exit never came ends here.
    PipeArea::exiting_pipe_id = -1;

    if (SaveManager* saves = SaveManager::get()) {
        // The flag is set before write_save, so the save written for a campaign already counts
        // this level as visited. Other modes change the flag in memory but write nothing here.
        int idx = SaveManager::get_level_idx(g->world_num, g->level_num);
        // The minus world has no flag of its own: its index falls outside the string.
        if (idx >= 0 && size_t(idx) < saves->visited_levels.size()) saves->visited_levels[size_t(idx)] = '1';
        if (mode == Global::CAMPAIGN) saves->write_save(g->current_campaign);
    }

    fill_texts();
    start(take_input_later());
}

// Runs as a task beside the card. Until it completes, both key presses and the skip button are
// ignored, so a press carried over from the last scene can't dismiss the card at once.
Task LevelTransition::take_input_later() {
    co_await wait(INPUT_DELAY);
    can_transition = true;
}

// The first player's character standing small, on the card and in the pipe cut-scenes. Its
// sheet comes through the packs like every other picture: the packaged one is only a template.
static void show_character(Node* figure) {
    Global* g = Global::get();
    if (!figure || !g) return;
    const int index = g->get_player_characters()[0];
    // The character_id hook may be unset or return nothing; the id then falls back to the first
    // built-in character.
    std::string id = ResourceSetterNew::character_id ? ResourceSetterNew::character_id(index) : std::string();
    if (id.empty()) id = "Ferrow";
    std::string sheet_path;
    // Indices below 4 use the packaged sheets, higher ones the user's custom_characters folder. An
    // id that contains a path separator, or is "." or "..", leaves the path empty, and the figure
    // keeps its scene picture.
    if (index < 4)
        sheet_path = "Assets/Sprites/Players/" + id + "/Small.png";
    else if (id.find_first_of("/\\") == std::string::npos && id != "." && id != "..")
        sheet_path = fs::join_inside(fs::user_path("custom_characters"), id + "/Small.png");
    if (sheet_path.empty()) return;
    const std::string found = ResourceSetter::get_pure_resource_path(sheet_path);
    Ref<Texture2D> sheet;
    // Files in the user folder aren't packaged resources, so they are decoded directly; other
    // paths go through the resource loader.
    if (packs::is_user_path(found))
        sheet = packs::decode_texture_file(found);
    else if (ResourceLoader::exists(found))
        sheet = ResourceLoader::load_as<Texture2D>(found);
    if (!sheet) return;  // a character without a picture keeps what the scene shows
    // Both branches show the sheet's top left 16 x 16 cell. A node with a region crops the sheet
    // itself, while any other node gets an atlas texture that does the cropping.
    if (figure->has_property("region_rect")) {
        figure->set("texture", Variant(sheet));
        figure->set("region_enabled", true);
        figure->set("region_rect", Rect2(0, 0, 16, 16));
    } else {
        figure->set("texture", Variant(Ref<Texture2D>(std::make_shared<AtlasTexture>(sheet, Rect2(0, 0, 16, 16)))));
    }
}

// The mode decides which labels show. Challenge mode hides the lives and the character, and a
// custom level replaces the world number with its author and name.
void LevelTransition::fill_texts() {
    Global* g = Global::get();
    const int mode = g->current_game_mode;
    show_character(get_node_or_null(NodePath("Sprite")));
    set_text(get_node_or_null(NodePath("BG/WorldNum")), world_level_text(g->world_num, g->level_num));
    bool inf = Settings::get_int("difficulty", "inf_lives") != 0;
    set_text(get_node_or_null(NodePath("LivesCount")), lives_text(mode, g->lives, inf, g->total_deaths));
    Node* challenge_nodes[] = {get_node_or_null(NodePath("%ChallengeScore")),
                               get_node_or_null(NodePath("%ChallengeCoins")),
                               get_node_or_null(NodePath("%ChallengeCoins2"))};
    for (Node* n : challenge_nodes) set_visible(n, mode == Global::CHALLENGE);
    if (mode == Global::CHALLENGE) handle_challenge_mode_transition();
    if (mode == Global::CUSTOM_LEVEL) {
        set_visible(get_node_or_null(NodePath("BG/World")), false);
        set_visible(get_node_or_null(NodePath("BG/WorldNum")), false);
        // An optional hook; while it is unset, the author and name labels still show, with the
        // text the scene gave them.
        if (custom_level_info) {
            auto [author, name] = custom_level_info();
            set_text(get_node_or_null(NodePath("%CustomLevelAuthor")), "By " + author);
            set_text(get_node_or_null(NodePath("%CustomLevelName")), name);
        }
    }
    set_visible(get_node_or_null(NodePath("%CustomLevelAuthor")), mode == Global::CUSTOM_LEVEL);
    set_visible(get_node_or_null(NodePath("%CustomLevelName")), mode == Global::CUSTOM_LEVEL);
}

void LevelTransition::handle_challenge_mode_transition() {
    Global* g = Global::get();
    if (!g) return;
    set_visible(get_node_or_null(NodePath("LivesCount")), false);
    set_visible(get_node_or_null(NodePath("Sprite")), false);
    int w = g->world_num - 1, l = g->level_num - 1;
    // The score tables hold 8 worlds of 4 levels, counted from zero, so 3-2 reads [2][1]. A level
    // outside them shows 0 for both score and target instead of indexing past the end.
    bool in_table = w >= 0 && w < 8 && l >= 0 && l < 4;
    double best = in_table ? ChallengeModeHandler::top_challenge_scores[size_t(w)][size_t(l)] : 0.0;
    double target =
        in_table ? ChallengeModeHandler::CHALLENGE_TARGETS(g->current_campaign)[size_t(w)][size_t(l)] : 0.0;
    // Saves may hand a mask back as a decimal number (or a damaged one): take its whole value.
    int64_t mask = ChallengeModeHandler::saved_mask(w + 1, l + 1);
    Node* text = get_node_or_null(NodePath("%ChallengeScoreText"));
    set_text(text, std::to_string(int64_t(best)));
    // The target label is a child of the score text, hence the null check before looking it up.
    set_text(text ? text->get_node_or_null(NodePath("Target")) : nullptr,
             "/ " + std::to_string(int64_t(target)));
    // Coin ids run through the first row, then on through the second (the egg).
    int coin_id = 0;
    for (const char* row : {"%ChallengeCoins", "%ChallengeCoins2"}) {
        Node* coins = get_node_or_null(NodePath(row));
        if (!coins) continue;
        for (Node* coin : coins->get_children()) {
            // Bit n of the mask belongs to coin n: mask 5 (binary 101) gives coins 0 and 2 frame 1
            // and the others frame 0.
            if (coin->has_property("frame")) coin->set("frame", ((mask >> coin_id) & 1) ? 1 : 0);
            // Counts children without a frame too, so the position in the row, not the node's
            // kind, decides the bit.
            ++coin_id;
        }
    }
}

void LevelTransition::show_best_time() {
    set_text(get_node_or_null(NodePath("MarathonPB")), marathon_pb_text(SpeedrunHandler::best_time));
}

void LevelTransition::_process(double) {
    if (!can_transition) return;
    Input& in = Input::get();
    // Only "jump_0", the first player's jump, counts besides the menu's accept action.
    if (in.is_action_just_pressed("ui_accept") || in.is_action_just_pressed("jump_0")) transition();
}

void LevelTransition::on_skip_button_pressed() {
    if (can_transition) transition();
}

// Doesn't check can_transition itself; _process and the skip button do that before calling, while
// a call by its bound name goes through at once.
void LevelTransition::transition() {
    Global* g = Global::get();
    if (!g) return;
    g->can_time_tick = true;
    const int mode = g->current_game_mode;
    // The cut-scene plays only while its flag is unset, and never in marathon practice or a race,
    // which go straight to the level.
    if (has_pipe_cutscene(g->current_campaign, g->world_num, g->level_num) && !PipeCutscene::seen_cutscene &&
        mode != Global::MARATHON_PRACTICE && mode != Global::WISPEL_RACE) {
        g->transition_to_scene(pipe_cutscene_scene(g->current_campaign, g->world_num, g->level_num));
        return;
    }
    g->transition_to_scene(level_to_transition_to);
}

void LevelTransition::_exit_tree() {
    // death_load is cleared on leaving rather than in _ready, so it keeps its value for as long as
    // the card is up.
    if (Global* g = Global::get()) g->death_load = false;
    if (OnScreenControls* osc = OnScreenControls::get()) osc->should_show = true;
}

// ---------------------------------------------------------------------------------------------

void PipeCutscene::bind(ClassBuilder<PipeCutscene>& b) {
    b.method("go_to_level", &PipeCutscene::go_to_level);
    b.method("play_pipe_sfx", &PipeCutscene::play_pipe_sfx);
}

// Prepares theme, time of day and room for the cut-scene, taking them from the campaign and world
// that Global holds now.
void PipeCutscene::enter_level() {
    Global* g = Global::get();
    if (!g) return;
    g->game_paused = false;
    theme = WORLD_THEMES(g->current_campaign, g->world_num);
    if (theme.empty()) theme = "Overworld";  // a world outside the campaign's table
    // Worlds 5 to 8 are night; all others, including those past 8, are day.
    theme_time = g->world_num >= 5 && g->world_num <= 8 ? "Night" : "Day";
    g->current_room = Global::PIPE_CUTSCENE;
    g->set_level_theme(theme);
    g->set_theme_time(theme_time);
}

void PipeCutscene::_ready() {
    Global* g = Global::get();
    // No level runs during the cut-scene, so code that reads current_level must cope with null
    // here.
    if (g) g->current_level = nullptr;
    // Set on arrival rather than at the end, so a cut-scene left early still counts as seen.
    seen_cutscene = true;
    first_load = true;
    show_character(get_node_or_null(NodePath("Player1")));
    if (auto* music = dynamic_cast<AudioStreamPlayer*>(get_node_or_null(NodePath("Music")))) music->play();
}

void PipeCutscene::go_to_level() {
    first_load = true;
    // Goes directly to the level without passing through the card again, using the same static
    // target that the card uses.
    if (Global* g = Global::get()) g->transition_to_scene(LevelTransition::level_to_transition_to);
}

void PipeCutscene::play_pipe_sfx() {
    auto* puppet = dynamic_cast<Node2D*>(get_node_or_null(NodePath("Player1")));
    // Plays at the character's position, or at the origin when the scene has no such 2D node.
    if (AudioManager* audio = AudioManager::get())
        audio->play_sfx("pipe", puppet ? puppet->get_global_position() : Vector2());
}

}  // namespace kestrin
