/*
 * Copies the game state into two HUD layouts, the classic "Main" and "ModernHUD", afresh on each
 * frame. _process first runs the passes for both layouts, which put the shared nodes into their
 * default state, and then the challenge, disco and speedrun passes, which override parts of it;
 * that order must stay. Because the defaults are written again each frame, leaving a mode needs no
 * cleanup of its own. Nodes are looked up by path at each use and skipped when absent. The same
 * frame step can drive the level clock and opens the pause menu.
 */
#include "level/game_hud.h"

#include <algorithm>
#include <cstring>

#include "assets/json_document.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/translation.h"
#include "engine/render/animation_player.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "entities/key_item.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/character_select.h"
#include "frontend/speedrun_handler.h"
#include "level/disco_level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(GameHUD)

void GameHUD::bind(ClassBuilder<GameHUD>& b) {
    b.method("update_character_info", &GameHUD::update_character_info);
    b.method("on_timeout", &GameHUD::on_timeout);
    b.method("activate_pause_menu", &GameHUD::activate_pause_menu);
}

// Null when Global is absent or when the node of that name is not a GameHUD.
GameHUD* GameHUD::get() {
    Global* g = Global::get();
    return g ? dynamic_cast<GameHUD*>(g->get_node_or_null(NodePath("GameHUD"))) : nullptr;
}

void GameHUD::set_shown(bool shown) {
    // Whatever stands in Global's place for the HUD hides with it (screens are tested with a
    // plain node there).
    Global* g = Global::get();
    if (Node* hud = g ? g->get_node_or_null(NodePath("GameHUD")) : nullptr; hud && hud->has_property("visible"))
        hud->set("visible", shown);
}

GameHUD::GameHUD() {
    set_process(true);
    // The HUD keeps processing while the tree is paused, which is why the clock in _process and
    // handle_pausing test for the pause themselves.
    set_process_mode(ProcessMode::ALWAYS);
}

// Built on the first call and shared afterwards. handle_disco_combo reads "P" with at(), which
// throws for a letter that is not in the map, so that entry has to stay.
const std::map<std::string, Color>& GameHUD::RANK_COLOURS() {
    static const std::map<std::string, Color> m = [] {
        std::map<std::string, Color> c;
        auto html = [](const char* s) {
            Color col;
            Color::from_html(s, col);
            return col;
        };
        c["F"] = html("#696969");
        c["D"] = html("#800000");
        c["C"] = html("#98FB98");
        c["B"] = html("#1E90FF");
        c["A"] = html("#FF0000");
        c["S"] = html("#FFD700");
        c["P"] = html("#A020F0");
        return c;
    }();
    return m;
}

// Pads but never cuts: 7 at width 3 gives "007" and 1234 gives "1234". Negative values are shown
// as zero.
std::string GameHUD::padded(int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), '0') + s : s;
}

// Worlds 10 to 13 are written A to D, so world 11, level 2 reads "B-2". A world below 1 leaves a
// blank before the dash, and 14 and up are written as numbers.
std::string GameHUD::level_text(int world, int level) {
    std::string w = world < 1 ? " " : world >= 10 && world <= 13 ? std::string(1, char('A' + world - 10)) : std::to_string(world);
    return w + "-" + std::to_string(level);
}

std::string GameHUD::time_text(int64_t time, int64_t time_limit_setting) {
    return time_limit_setting == 0 ? " ---" : " " + padded(time, 3);
}

// Takes the bare unique name and adds the "%" itself, while set_visible_of and set_frame_of expect
// the complete path.
void GameHUD::set_text(const char* unique_name, const std::string& text) {
    if (Node* n = get_node_or_null(NodePath(std::string("%") + unique_name))) n->set("text", text);
}

void GameHUD::set_visible_of(const char* path, bool visible) {
    if (Node* n = get_node_or_null(NodePath(path)); n && n->has_property("visible")) n->set("visible", visible);
}

bool GameHUD::players_exist() const {
    return get_tree() && get_tree()->get_first_node_in_group("Players") != nullptr;
}

void GameHUD::set_frame_of(const char* path, int frame) {
    if (auto* s = dynamic_cast<Sprite2D*>(get_node_or_null(NodePath(path)))) s->set_frame(frame);
}

// The offsets have to be read before place_layouts first runs, since it overwrites the left and
// right ones. They are stored by Side value; place_layouts uses entry 0 as left and entry 2 as
// right.
void GameHUD::_ready() {
    auto offsets_of = [this](const char* path, double* out) {
        if (auto* c = dynamic_cast<Control*>(get_node_or_null(NodePath(path))))
            for (int side = 0; side < 4; ++side) out[side] = c->get_offset(Side(side));
    };
    offsets_of("Main", main_offsets_);
    offsets_of("ModernHUD", modern_offsets_);
    if (Global* g = Global::get()) g->level_theme_changed.connect(this, [this] { update_character_info(); });
    update_character_info();
}

void GameHUD::place_layouts(int hud_size) {
    // Called each frame, so the anchors are touched only when the setting has changed.
    if (hud_size == placed_hud_size_) return;
    placed_hud_size_ = hud_size;
    const bool centred = hud_size == 1;
    auto place = [&](const char* path, const double* offsets) {
        auto* c = dynamic_cast<Control*>(get_node_or_null(NodePath(path)));
        if (!c) return;
        // Centred, the layout keeps the width it has on the narrow picture, whatever the window.
        c->set_anchor(Side::LEFT, centred ? 0.5 : 0.0);
        c->set_anchor(Side::RIGHT, centred ? 0.5 : 1.0);
        // Calculated from the offsets saved in _ready and not from the current ones, so switching
        // the size back and forth does not add up. With saved offsets of 8 and -8, the centred
        // layout runs from 8 right of the half width's left end to 8 short of its right end.
        c->set_offset(Side::LEFT, offsets[0] - (centred ? CENTRED_HALF_WIDTH : 0.0));
        c->set_offset(Side::RIGHT, offsets[2] + (centred ? CENTRED_HALF_WIDTH : 0.0));
    };
    place("Main", main_offsets_);
    place("ModernHUD", modern_offsets_);
}

void GameHUD::update_character_info() {
    Global* g = Global::get();
    if (!g) return;
    // Stored before any early return below. handle_main_hud compares against it each frame, so a
    // character whose icon cannot be loaded is not tried again on every frame.
    current_chara = g->get_player_characters()[0];
    const auto& names = CharacterSelect::character_names;
    const std::string id = current_chara >= 0 ? ResourceSetterNew::character_id(current_chara) : std::string();
    const bool listed = current_chara >= 0 && size_t(current_chara) < names.size();
    // A character without an entry in the name list is shown by its id.
    character_name_ = listed ? names[size_t(current_chara)] : id;
    // A custom character the carousel has not listed yet still brings its own icon.
    std::string icon;
    if (current_chara >= 0 && size_t(current_chara) < character_icons.size()) icon = character_icons[size_t(current_chara)];
    else if (current_chara >= 4 && !id.empty()) icon = fs::user_path("custom_characters/" + id + "/LifeIcon.json");
    auto* sprite = dynamic_cast<Sprite2D*>(get_node_or_null(NodePath("%CharacterIcon")));
    if (!sprite) return;
    auto* resolver = sprite->get_node_as<ResourceSetterNew>(NodePath("ResourceSetterNew"));
    // The file test applies to custom characters, index 4 and up; the first four need only a path.
    // When nothing usable is found the texture is cleared, so the previous character's icon does
    // not stay on screen.
    const bool usable = !icon.empty() && (current_chara < 4 || fs::file_exists(icon));
    if (!resolver || !usable) {
        sprite->set_texture(nullptr);
        return;
    }
    resolver->set_resource_json(JsonDocument::at(icon));
    resolver->update_resource();
}

void GameHUD::_process(double delta) {
    Global* g = Global::get();
    if (!g) return;
    int64_t time_limit = Settings::get_int("difficulty", "time_limit", 1);
    // The real-second clock of time_limit 2.
    if (!get_tree()->is_paused() && time_limit == 2) {
        delta_time += delta;
        if (delta_time >= 1.0) {
            // Subtracting keeps the remainder: 1.01 s leaves 0.01 s for the next second. A frame
            // ticks once at most, so after a 2.5 s frame the other 1.5 s is worked off in the
            // frames that follow.
            delta_time -= 1.0;
            on_timeout();
        }
    }
    handle_main_hud();
    handle_modern_hud();
    if (g->current_game_mode == Global::CHALLENGE) handle_challenge_mode_hud();
    if (DiscoLevel::in_disco_level) handle_disco_combo();
    if (SpeedrunHandler::show_timer) handle_speedrun_timer();
    handle_pausing();
}

void GameHUD::handle_main_hud() {
    Global* g = Global::get();
    bool modern = Settings::get_int("visuals", "modern_hud", 0) != 0;
    set_visible_of("Main", !modern);
    set_visible_of("ModernHUD", modern);
    // The challenge, disco and speedrun passes show these nodes again later in the same frame if
    // their mode is on.
    set_visible_of("Main/RedCoins", false);
    set_visible_of("Main/CoinCount", true);
    for (const char* n : {"%IGT", "%Combo", "%Stopwatch", "%PB"}) set_visible_of(n, false);
    set_visible_of("%Time", players_exist());
    int64_t time_limit = Settings::get_int("difficulty", "time_limit", 1);
    place_layouts(int(Settings::get_int("video", "hud_size", 0)));
    // With time_limit 2, _process calls on_timeout by real seconds, so this clock is held
    // meanwhile.
    if (Node* clock = get_node_or_null(NodePath("ClockTimer")); clock && clock->has_property("paused"))
        clock->set("paused", time_limit == 2);
    set_visible_of("Main/CoinCount/KeyCount", KeyItem::total_collected > 0);
    set_text("KeyAmount", "*" + padded(KeyItem::total_collected, 2));
    set_text("Score", score_text(g->score));
    set_text("CoinLabel", coin_text(g->get_coins()));
    if (g->get_player_characters()[0] != current_chara) update_character_info();
    // Translated each frame: the language may change while the HUD lives.
    set_text("CharacterName", tr(character_name_));
    // update_character_info changes the icon alone; the shadow follows it here.
    if (auto* icon = dynamic_cast<Sprite2D*>(get_node_or_null(NodePath("%CharacterIcon"))))
        if (auto* shadow = icon->get_node_as<Sprite2D>(NodePath("Shadow"))) shadow->set_texture(icon->get_texture());
    bool inf = Settings::get_int("difficulty", "inf_lives", 0) != 0;
    // At least two digits: 5 lives read "*05" and 100 lives "*100".
    set_text("ModernLifeCount", inf ? "*\xE2\x88\x9E" : "*" + padded(g->lives, 2));
    bool race = g->current_game_mode == Global::WISPEL_RACE;
    // Written in both directions because the challenge pass hides the same two nodes, and this is
    // where they are shown again.
    set_visible_of("%ModernLifeCount", !race);
    set_visible_of("%CharacterIcon", !race);
    set_text("LevelNum", level_text(g->world_num, g->level_num));
    set_visible_of("%Crown", g->second_quest);
    set_text("Time", time_text(g->time, time_limit));
}

void GameHUD::handle_modern_hud() {
    Global* g = Global::get();
    set_visible_of("ModernHUD/TopLeft/RedCoins", false);
    set_visible_of("ModernHUD/TopLeft/CoinCount", true);
    set_visible_of("%ModernPB", false);
    set_visible_of("%ModernIGT", false);
    int64_t time_limit = Settings::get_int("difficulty", "time_limit", 1);
    set_text("ModernCoinCount", coin_text(g->get_coins()));
    set_text("ModernScore", padded(g->score, 9));
    // Without players or a limit this layout shows dashes, where the classic one hides its time
    // node if no player exists. handle_speedrun_timer may replace the text later in the frame.
    bool no_clock = !players_exist() || time_limit == 0;
    set_text("ModernTime", no_clock ? "\xE2\x8F\xB2---" : "\xE2\x8F\xB2" + padded(g->time, 3));
    set_visible_of("%ModernKeyCount", KeyItem::total_collected > 0);
    set_text("ModernKeyAmount", "*" + padded(KeyItem::total_collected, 2));
}

// Writes the results into the classic row and then mirrors that row into its shadows and the
// modern layout, so a new marker needs its logic in one place.
void GameHUD::handle_challenge_mode_hud() {
    using CMH = ChallengeModeHandler;
    Global* g = Global::get();
    set_visible_of("Main/RedCoins", true);
    set_visible_of("ModernHUD/TopLeft/RedCoins", true);
    set_visible_of("Main/CoinCount", false);
    set_visible_of("ModernHUD/TopLeft/CoinCount", false);
    set_visible_of("%ModernLifeCount", false);
    set_visible_of("%CharacterIcon", false);
    // The bonus worlds have no red coins: the rows stay as they were.
    if (g->world_num > 8) return;
    const int64_t saved = CMH::saved_mask(g->world_num, g->level_num);
    // On the title screen the saved result is shown in place of the current attempt's coins.
    const int64_t mask = g->in_title_screen ? saved : CMH::current_run_red_coins_collected;
    for (int i = CMH::R_COIN_1; i <= CMH::R_COIN_5; ++i) {
        const std::string coin = "Main/RedCoins/Coin" + std::to_string(i + 1);
        const bool taken = CMH::is_coin_collected(i, mask);
        set_frame_of(coin.c_str(), taken ? 1 : 0);
        // Faint: taken by an earlier attempt, not yet by this one.
        set_visible_of((coin + "Transparent").c_str(), CMH::is_coin_permanently_collected(i) && !taken);
        set_frame_of((coin + "Transparent").c_str(), 1);
    }
    // Reset first, because a level outside the table skips the test below and would keep the last
    // medal.
    set_frame_of("Main/RedCoins/ScoreMedal", 0);
    set_visible_of("Main/RedCoins/ScoreMedalTransparent", false);
    if (CMH::in_table(g->world_num, g->level_num)) {
        // World and level count from 1: world 2, level 3 reads entry [1][2]. in_table has to be
        // asked first, as it guards both indices.
        const double target = CMH::CHALLENGE_TARGETS(g->current_campaign)[size_t(g->world_num - 1)][size_t(g->level_num - 1)];
        // Either the current or the saved score earns the full medal. Otherwise the time left
        // counts at 50 points a unit: 20000 points with 200 left make 30000, so a target of 28000
        // shows the faint medal. With a score of 0 it stays hidden.
        if (double(g->score) >= target || CMH::saved_score(g->world_num, g->level_num) >= target) {
            set_frame_of("Main/RedCoins/ScoreMedal", 1);
        } else if (g->score > 0 && double(g->score + g->time * 50) >= target) {
            // Reached once the time left is tallied.
            set_visible_of("Main/RedCoins/ScoreMedalTransparent", true);
            set_frame_of("Main/RedCoins/ScoreMedalTransparent", 1);
        }
    }
    // Frame 0 means not collected, so the clamp starts at 1 to keep a collected egg apart from it.
    // Levels above 4 share frame 4.
    set_frame_of("Main/RedCoins/TalvoEgg", CMH::is_coin_collected(CMH::TALVO_EGG, mask) ? std::clamp(g->level_num, 1, 4) : 0);
    handle_talvo_radar();
    Node* classic = get_node_or_null(NodePath("Main/RedCoins"));
    Node* modern = get_node_or_null(NodePath("ModernHUD/TopLeft/RedCoins"));
    if (!classic) return;
    auto copy = [](Node* from, Node* to) {
        auto* a = dynamic_cast<Sprite2D*>(from);
        auto* b = dynamic_cast<Sprite2D*>(to);
        if (!a || !b) return;
        b->set_frame(a->get_frame());
        b->set_visible(a->is_visible());
    };
    // The rows are paired by child index and not by name, so the modern row must keep the order of
    // the classic one. Classic children beyond the end of the modern row are not mirrored.
    const auto& kids = classic->get_children();
    for (size_t i = 0; i < kids.size(); ++i) {
        // The classic shadow is brought up to date first because it is the source for the mirror's
        // shadow below.
        copy(kids[i], kids[i]->get_node_or_null(NodePath("Shadow")));
        if (!modern || int(i) >= modern->get_child_count()) continue;
        Node* mirror = modern->get_child(int(i));
        copy(kids[i], mirror);
        copy(kids[i]->get_node_or_null(NodePath("Shadow")), mirror->get_node_or_null(NodePath("Shadow")));
    }
}

// Picks one of three states for both radars: flashing near the egg's block, steadily on if an
// earlier attempt took the egg, or at rest.
void GameHUD::handle_talvo_radar() {
    using CMH = ChallengeModeHandler;
    Global* g = Global::get();
    std::vector<AnimationPlayer*> players;
    for (const char* name : {"%Radar", "%ModernRadar"}) {
        auto* radar = dynamic_cast<Sprite2D*>(get_node_or_null(NodePath(name)));
        if (!radar) continue;
        radar->set_frame(std::clamp(g->level_num, 0, radar->get_hframes() - 1));
        if (auto* ap = radar->get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"))) players.push_back(ap);
    }
    auto play_all = [&](const char* anim, double speed) {
        for (AnimationPlayer* ap : players) {
            // Has to be read before play changes the current animation. Only a change seeks to the
            // start; doing so on each frame would hold the animation at its first moment.
            const bool starts = ap->get_current_animation() != anim;
            ap->play(anim, -1.0, speed);
            if (starts) ap->seek(0.0, true);
        }
    };
    // With no level or with the egg already taken there is nothing to search for, so the players
    // are reset and stopped.
    if (!g->current_level.is_valid() || CMH::is_coin_collected(CMH::TALVO_EGG)) {
        play_all("RESET", 1.0);
        for (AnimationPlayer* ap : players) ap->stop();
        return;
    }
    // Lies beyond the 512 limit below, so a missing player or block never flashes.
    double distance = 999.0;
    auto* player = dynamic_cast<Node2D*>(get_tree()->get_first_node_in_group("Players"));
    for (Node* block : get_tree()->get_nodes_in_group("Blocks")) {
        auto* b = dynamic_cast<Node2D*>(block);
        if (!b || !b->has_property("item")) continue;
        auto item = b->get("item").as_resource();
        // The item's path is accepted with or without the scene file suffix.
        if (!item || (item->get_path() != TALVO_EGG_SCENE && item->get_path() != std::string(TALVO_EGG_SCENE) + ".scene.json"))
            continue;
        // The first block that holds the egg ends the search; further ones would not be measured.
        if (player) distance = b->get_global_position().distance_to(player->get_global_position());
        break;
    }
    // The flashing quickens as the player gets closer: speed 0.5 at 500 px, 2 at 125 px. The lower
    // bound of 1 on the distance prevents a division by zero and caps the speed at 250.
    if (distance < 512.0) play_all("Flash", 250.0 / std::max(distance, 1.0));
    else if (CMH::is_coin_permanently_collected(CMH::TALVO_EGG)) play_all("AlwaysOn", 1.0);
    else play_all("RESET", 1.0);
}

void GameHUD::handle_disco_combo() {
    set_visible_of("%Combo", true);
    set_text("ComboAmount", "Combo*" + std::to_string(DiscoLevel::combo_amount));
    if (auto* meter = dynamic_cast<ProgressBar*>(get_node_or_null(NodePath("%ComboMeter")))) {
        meter->set_value(DiscoLevel::combo_meter);
        // Purple while no combo has run out in this level.
        meter->add_theme_color_override("fill_color", DiscoLevel::combo_breaks <= 0 ? RANK_COLOURS().at("P") : Color(1, 1, 1, 1));
    }
    // The length test matters because strchr also finds the terminating zero, so an empty rank
    // would otherwise yield a frame past the last letter. The first letter of RANKS gives frame 1,
    // and an unknown rank gives 0.
    const char* at = DiscoLevel::current_rank.size() == 1 ? std::strchr(DiscoLevel::RANKS, DiscoLevel::current_rank[0]) : nullptr;
    set_frame_of("%MedalIcon", at ? int(at - DiscoLevel::RANKS) + 1 : 0);
}

void GameHUD::handle_speedrun_timer() {
    Global* g = Global::get();
    using SR = SpeedrunHandler;
    // Undoes what handle_main_hud set earlier in the frame, as the stopwatch is shown instead of
    // the level time.
    set_visible_of("%Time", false);
    set_visible_of("%Stopwatch", true);
    set_visible_of("%IGT", true);
    bool timed = g->current_game_mode == Global::MARATHON || g->current_game_mode == Global::MARATHON_PRACTICE;
    // Outside the marathon modes, or without a player, the classic IGT node stays visible but gets
    // alpha 0; the modern one is hidden as well.
    bool igt_shown = timed && players_exist();
    std::string igt = "\xE2\x8F\xB2" + padded(g->time, 3);
    for (const char* name : {"IGT", "ModernIGT"}) {
        set_text(name, igt);
        if (Node* n = get_node_or_null(NodePath(std::string("%") + name)); n && n->has_property("modulate"))
            n->set("modulate", eng::Color(1, 1, 1, igt_shown ? 1 : 0));
    }
    set_visible_of("%ModernIGT", igt_shown);
    std::string watch = SR::time_string(SR::timer);
    set_text("Stopwatch", watch);
    // Replaces the level time that handle_modern_hud has just written, so the modern layout shows
    // the stopwatch in the same label.
    set_text("ModernTime", "\xE2\x8F\xB2" + watch);
    // Needs a recorded best time, and either a timer that has started or a loaded level.
    bool pb_shown = SR::best_time > 0 && (SR::timer > 0 || g->current_level.is_valid());
    // A tie counts as not behind, so it gets the minus sign and green.
    bool behind = SR::timer > SR::best_time;
    std::string diff = (behind ? "+" : "-") + SR::time_string(SR::timer - SR::best_time);
    eng::Color colour = behind ? eng::Color(1, 0, 0, 1) : eng::Color(0, 1, 0, 1);
    for (const char* name : {"PB", "ModernPB"}) {
        set_visible_of((std::string("%") + name).c_str(), pb_shown);
        set_text(name, diff);
        if (auto* label = dynamic_cast<eng::Label*>(get_node_or_null(NodePath(std::string("%") + name))))
            label->add_theme_color_override("font_color", colour);
    }
}

// One tick of the level clock. It does nothing while ticking is off, without a level, with the
// time limit off, or in the editor outside a playtest.
void GameHUD::on_timeout() {
    Global* g = Global::get();
    if (!g || !g->can_time_tick || !g->current_level.is_valid()) return;
    if (Settings::get_int("difficulty", "time_limit", 1) <= 0) return;
    if (Node* editor = g->level_editor.get(); editor && !g->level_editor_is_playtesting()) return;
    // Tested before the decrement, so 0 stays on display for one tick: 1 becomes 0, and the next
    // tick sends time_up. Further ticks at 0 send it again while the clock may tick.
    if (g->time == 0) {
        get_tree()->call_group("Players", "time_up");
        return;
    }
    g->time -= 1;
    // Compared after the decrement, so the warning music is set on the tick from 101 to 100 and
    // not on each tick below it.
    if (g->time == 100)
        if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::TIME_WARNING, 5, true);
}

void GameHUD::handle_pausing() {
    Global* g = Global::get();
    // Without the two pause tests the key would call open again on a panel while the game is
    // already paused.
    if (!players_exist() || !g->can_pause || g->current_game_mode == Global::LEVEL_EDITOR ||
        get_tree()->is_paused() || g->game_paused)
        return;
    if (Input::get().is_action_just_pressed("pause")) activate_pause_menu();
}

// Repeats none of the tests in handle_pausing, so a direct call opens the panel whatever the
// state. Modes other than the race and the two marathon ones use "StoryPause".
void GameHUD::activate_pause_menu() {
    Global* g = Global::get();
    const char* panel = g->current_game_mode == Global::WISPEL_RACE ? "WispelRacePause"
                        : (g->current_game_mode == Global::MARATHON || g->current_game_mode == Global::MARATHON_PRACTICE)
                            ? "MarathonPause"
                            : "StoryPause";
    if (Node* p = get_node_or_null(NodePath(panel)); p && p->has_method("open")) p->call("open");
}

}  // namespace kestrin
