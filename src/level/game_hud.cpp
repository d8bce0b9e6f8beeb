#include "level/game_hud.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "entities/key_item.h"
#include "engine/ui/label.h"
#include "frontend/speedrun_handler.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(GameHUD)

void GameHUD::bind(ClassBuilder<GameHUD>& b) {
    b.method("update_character_info", &GameHUD::update_character_info);
    b.method("on_timeout", &GameHUD::on_timeout);
    b.method("activate_pause_menu", &GameHUD::activate_pause_menu);
}

GameHUD* GameHUD::get() {
    Global* g = Global::get();
    return g ? dynamic_cast<GameHUD*>(g->get_node_or_null(NodePath("GameHUD"))) : nullptr;
}

void GameHUD::set_shown(bool shown) {
    if (GameHUD* hud = get()) hud->set_visible(shown);
}

GameHUD::GameHUD() {
    set_process(true);
    set_process_mode(ProcessMode::ALWAYS);
}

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

std::string GameHUD::padded(int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), '0') + s : s;
}

std::string GameHUD::level_text(int world, int level) {
    std::string w = world < 1 ? " " : world >= 10 && world <= 13 ? std::string(1, char('A' + world - 10)) : std::to_string(world);
    return w + "-" + std::to_string(level);
}

std::string GameHUD::time_text(int64_t time, int64_t time_limit_setting) {
    return time_limit_setting == 0 ? " ---" : " " + padded(time, 3);
}

void GameHUD::set_text(const char* unique_name, const std::string& text) {
    if (Node* n = get_node_or_null(NodePath(std::string("%") + unique_name))) n->set("text", text);
}

void GameHUD::set_visible_of(const char* path, bool visible) {
    if (Node* n = get_node_or_null(NodePath(path)); n && n->has_property("visible")) n->set("visible", visible);
}

bool GameHUD::players_exist() const {
    return get_tree() && get_tree()->get_first_node_in_group("Players") != nullptr;
}

void GameHUD::_ready() {
    if (Global* g = Global::get()) g->level_theme_changed.connect(this, [this] { update_character_info(); });
    update_character_info();
}

void GameHUD::update_character_info() {
    Global* g = Global::get();
    if (!g) return;
    current_chara = g->get_player_characters()[0];
    static const char* const NAMES[] = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};
    std::string name = current_chara >= 0 && current_chara < 4 ? NAMES[current_chara] : "";
    set_text("CharacterName", tr(name));
}

void GameHUD::_process(double delta) {
    Global* g = Global::get();
    if (!g) return;
    int64_t time_limit = Settings::get_int("difficulty", "time_limit", 1);
    // The real-second clock of time_limit 2.
    if (!get_tree()->is_paused() && time_limit == 2) {
        delta_time += delta;
        if (delta_time >= 1.0) {
            delta_time -= 1.0;
            on_timeout();
        }
    }
    handle_main_hud();
    handle_modern_hud();
    if (SpeedrunHandler::show_timer) handle_speedrun_timer();
    handle_pausing();
}

void GameHUD::handle_main_hud() {
    Global* g = Global::get();
    bool modern = Settings::get_int("visuals", "modern_hud", 0) != 0;
    set_visible_of("Main", !modern);
    set_visible_of("ModernHUD", modern);
    set_visible_of("Main/RedCoins", false);
    set_visible_of("Main/CoinCount", true);
    for (const char* n : {"%IGT", "%Combo", "%Stopwatch", "%PB"}) set_visible_of(n, false);
    set_visible_of("%Time", players_exist());
    int64_t time_limit = Settings::get_int("difficulty", "time_limit", 1);
    if (Node* clock = get_node_or_null(NodePath("ClockTimer")); clock && clock->has_property("paused"))
        clock->set("paused", time_limit == 2);
    set_visible_of("Main/CoinCount/KeyCount", KeyItem::total_collected > 0);
    set_text("KeyAmount", "*" + padded(KeyItem::total_collected, 2));
    set_text("Score", score_text(g->score));
    set_text("CoinLabel", coin_text(g->get_coins()));
    if (g->get_player_characters()[0] != current_chara) update_character_info();
    bool inf = Settings::get_int("difficulty", "inf_lives", 0) != 0;
    set_text("ModernLifeCount", inf ? "*\xE2\x88\x9E" : "*" + padded(g->lives, 2));
    bool race = g->current_game_mode == Global::WISPEL_RACE;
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
    bool no_clock = !players_exist() || time_limit == 0;
    set_text("ModernTime", no_clock ? "\xE2\x8F\xB2---" : "\xE2\x8F\xB2" + padded(g->time, 3));
    set_visible_of("%ModernKeyCount", KeyItem::total_collected > 0);
    set_text("ModernKeyAmount", "*" + padded(KeyItem::total_collected, 2));
}

void GameHUD::handle_speedrun_timer() {
    Global* g = Global::get();
    using SR = SpeedrunHandler;
    set_visible_of("%Time", false);
    set_visible_of("%Stopwatch", true);
    set_visible_of("%IGT", true);
    bool timed = g->current_game_mode == Global::MARATHON || g->current_game_mode == Global::MARATHON_PRACTICE;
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
    set_text("ModernTime", "\xE2\x8F\xB2" + watch);
    bool pb_shown = SR::best_time > 0 && (SR::timer > 0 || g->current_level.is_valid());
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

void GameHUD::on_timeout() {
    Global* g = Global::get();
    if (!g || !g->can_time_tick || !g->current_level.is_valid()) return;
    if (Settings::get_int("difficulty", "time_limit", 1) <= 0) return;
    if (Node* editor = g->level_editor.get(); editor && !g->level_editor_is_playtesting()) return;
    if (g->time == 0) {
        get_tree()->call_group("Players", "time_up");
        return;
    }
    g->time -= 1;
    if (g->time == 100)
        if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::TIME_WARNING, 5, true);
}

void GameHUD::handle_pausing() {
    Global* g = Global::get();
    if (!players_exist() || !g->can_pause || g->current_game_mode == Global::LEVEL_EDITOR ||
        get_tree()->is_paused() || g->game_paused)
        return;
    if (Input::get().is_action_just_pressed("pause")) activate_pause_menu();
}

void GameHUD::activate_pause_menu() {
    Global* g = Global::get();
    const char* panel = g->current_game_mode == Global::WISPEL_RACE ? "WispelRacePause"
                        : (g->current_game_mode == Global::MARATHON || g->current_game_mode == Global::MARATHON_PRACTICE)
                            ? "MarathonPause"
                            : "StoryPause";
    if (Node* p = get_node_or_null(NodePath(panel)); p && p->has_method("open")) p->call("open");
}

}  // namespace kestrin
