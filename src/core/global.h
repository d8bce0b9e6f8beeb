// Global: the run-state hub. It holds the run (campaign, mode, world and level, score, coins,
// clock, lives, characters, power states, theme and time of day), the vocabulary every part of
// the game shares (game modes, rooms, campaigns, achievements, themes) and the broadcasts by
// which themed nodes, level endings and switches learn of changes. It is a process-wide
// service: Global::get() is the one instance, which runs while the game is paused.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace kestrin {

class Global : public eng::Node {
    ENG_CLASS(Global, eng::Node)
public:
    enum GameMode { NONE, CAMPAIGN, WISPEL_RACE, CHALLENGE, MARATHON, MARATHON_PRACTICE, LEVEL_EDITOR, CUSTOM_LEVEL, DISCO };
    enum Room { MAIN_ROOM, BONUS_ROOM, COIN_HEAVEN, PIPE_CUTSCENE, TITLE_SCREEN };
    enum AchievementID {
        KTR1_CLEAR, KTRVX_CLEAR, KTRQ_CLEAR, KTRNOX_CLEAR,
        KTR1_CHALLENGE, KTRVX_CHALLENGE, KTRQ_CHALLENGE,
        KTR1_WISPEL, KTRVX_WISPEL, KTRQ_WISPEL,
        KTR1_GOLD_WISPEL, KTRVX_GOLD_WISPEL, KTRQ_GOLD_WISPEL,
        KTR1_BRONZE, KTRVX_BRONZE, KTRQ_BRONZE,
        KTR1_SILVER, KTRVX_SILVER, KTRQ_SILVER,
        KTR1_GOLD, KTRVX_GOLD, KTRQ_GOLD,
        KTR1_RUN, KTRVX_RUN, KTRQ_RUN,
        NOX_PRANK, KTRVX_WORLD9, COMPLETIONIST,
    };
    static constexpr int ACHIEVEMENT_COUNT = 28;

    static const std::array<std::string, 9> game_mode_strings;
    static const std::array<std::string, 5> room_strings;
    static const std::array<std::string, 4> CAMPAIGNS;
    static const std::vector<AchievementID> HIDDEN_ACHIEVEMENTS;
    static const std::array<std::string, 13> lang_codes;
    static const std::vector<std::string> KTR1_LEVEL_THEMES;
    static const std::vector<std::string> KTRQ_LEVEL_THEMES;
    // Themes of each world (index = world - 1) by campaign id.
    static const std::vector<std::string>& LEVEL_THEMES(const std::string& campaign);
    static constexpr int LSS_GAME_ID = 0;  // the game's id at the level-sharing service (none yet)
    static constexpr const char* ROM_PACK_NAME = "BaseAssets";
    static constexpr int ROM_ASSETS_VERSION = 3;
    // Period of the frame_rule signal, in physics ticks.
    static constexpr int FRAME_RULE_TICKS = 21;
    // Seconds a message stays in the message column.
    static constexpr double ERROR_SECONDS = 10.0, WARNING_SECONDS = 10.0, COMMENT_SECONDS = 2.0;

    static void bind(eng::ClassBuilder<Global>& b);
    Global();
    ~Global() override;
    // The running instance, or null before it is made.
    static Global* get();

    // ----- Run state -----
    std::string current_campaign = "KTR1";
    GameMode current_game_mode = NONE;
    int world_num = 1;
    int level_num = 1;
    Room current_room = MAIN_ROOM;
    eng::ObjectRef<eng::Node> current_level;
    eng::ObjectRef<eng::Node> level_editor;
    int64_t score = 0;
    int64_t time = 300;
    int64_t lives = 3;
    int64_t high_score = 0;
    int64_t total_deaths = 0;
    std::string player_power_states = "0000";
    int connected_players = 1;
    bool second_quest = false;
    bool game_beaten = false;
    bool extra_worlds_win = false;
    std::string achievements = std::string(ACHIEVEMENT_COUNT, '0');
    double entity_gravity = 10.0;
    int entity_max_fall_speed = 280;
    bool can_time_tick = true;
    bool can_pause = true;
    bool game_paused = false;
    bool death_load = false;
    bool tallying_score = false;
    bool in_title_screen = false;
    bool debugged_in = true;
    bool debug_mode = false;
    bool p_switch_active = false;
    double p_switch_timer = 0.0;
    bool p_switch_timer_paused = false;
    eng::ObjectRef<eng::Node> player_ghost;
    eng::Ref<eng::Tween> score_tween;
    eng::Ref<eng::Tween> time_tween;

    // ----- Start-up and scene host state -----
    bool transitioning_scene = false;
    bool fade_transition = true;
    eng::ObjectRef<eng::Node> game_viewport;
    std::string config_path;
    std::string ROM_PATH;
    std::string ROM_ASSETS_PATH;
    std::string rom_path;
    bool rom_assets_exist = false;
    std::string version_number;
    int server_version = -1;
    bool is_snapshot = false;

    // Setters that do more than store.
    int64_t get_coins() const { return coins_; }
    // Stores coins; 100 or more give a life per hundred (unless lives are infinite, in
    // challenge mode or in the fourth campaign) and keep the rest below 100.
    void set_coins(int64_t value);
    const std::string& get_level_theme() const { return level_theme_; }
    void set_level_theme(const std::string& theme);  // emits level_theme_changed
    const std::string& get_theme_time() const { return theme_time_; }
    void set_theme_time(const std::string& t);  // emits level_time_changed
    const std::array<int, 4>& get_player_characters() const { return player_characters_; }
    // Assigning the whole list emits player_characters_changed; one element does not.
    void set_player_characters(const std::array<int, 4>& chars);
    void set_player_character(int slot, int character);

    // ----- Signals (none carries arguments) -----
    eng::Signal<> level_theme_changed;
    eng::Signal<> level_time_changed;
    eng::Signal<> text_shadow_changed;
    eng::Signal<> transition_finished;
    eng::Signal<> level_complete_begin;
    eng::Signal<> score_tally_finished;
    eng::Signal<> player_characters_changed;
    eng::Signal<> disco_level_continued;
    eng::Signal<> frame_rule;
    eng::Signal<> p_switch_toggle;

    // ----- Operations -----
    // Tallies the remaining time into the score (50 points a clock step, time / 120 seconds).
    // A second call while one runs returns at once. Completes when the tally ends.
    eng::Task tally_time();
    // Stops a running tally without its end sound or score_tally_finished.
    void cancel_score_tally();
    void on_score_sfx_finished();
    void activate_p_switch();
    // Per-frame countdown of the P-switch (the Global's frame step calls it).
    void update_p_switch(double delta);
    // Clears the per-run state that other classes keep (ghost index, checkpoints, deaths,
    // doors, keys, level persistence, the level's first-load flags, the P-switch).
    void reset_values();
    void clear_saved_values();
    void unlock_achievement(int achievement_id);
    // Whether the action of a player ("jump" of player 0 is "jump_0") is held, was pressed or
    // was released this frame.
    bool player_action_pressed(const std::string& action = "", int player_id = 0) const;
    bool player_action_just_pressed(const std::string& action = "", int player_id = 0) const;
    bool player_action_just_released(const std::string& action = "", int player_id = 0) const;
    // True while the level editor runs a play-test (its is_playtesting answers).
    bool level_editor_is_playtesting() const;
    void log_error(const std::string& msg);
    void log_warning(const std::string& msg);
    void log_comment(const std::string& msg);
    // Upper-cases the text and blanks every character the interface font cannot draw.
    std::string sanitize_string(const std::string& text) const;
    // Merges source into target in place: nested dictionaries merge, other values replace.
    static void merge_dict(eng::Dictionary& target, const eng::Dictionary& source);
    static std::string game_mode_string(int mode);
    static std::string room_string(int room);

    // ----- Scene host -----
    // Changes screen under a cover: returns at once; transition_finished is emitted when the
    // picture is uncovered. A request made while a transition runs is dropped.
    void transition_to_scene(const std::string& scene_path = "");
    // Covers and uncovers without a scene change; completes when the uncovering starts.
    eng::Task do_fake_transition(double duration = 0.2);
    // Shows or takes away the opaque transition cover at once, without its fade.
    void cover_screen(bool covered);
    void freeze_screen();
    void close_freeze();
    // The game viewport, or the tree's main viewport when the game runs without its root scene.
    eng::Node* get_game_viewport() const;
    void take_screenshot();
    // Sets rom_path and rom_assets_exist from the stored ROM and base pack; a stale base pack
    // goes to the trash.
    void check_for_rom();
    void open_marathon_results();
    void open_disco_results();
    // Addresses of outside services from the packaged Services.json ("" when not set).
    static std::string service_setting(const std::string& key);

    void _enter_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    static Global* instance_;
    int64_t coins_ = 0;
    std::string level_theme_ = "Overworld";
    std::string theme_time_ = "Day";
    std::array<int, 4> player_characters_{0, 0, 0, 0};
    uint64_t frame_rule_ticks_ = 0;
    void add_message(const std::string& template_name, const std::string& text, double seconds);
    void play_sound_node(const std::string& name, bool play);
    void finish_tally();
    eng::Task run_transition(std::string scene_path);
    eng::Task move_into_game_viewport();
    void start_version_check();
    void per_frame_actions();
    eng::Node* transition_part(const std::string& name) const;
};

}  // namespace kestrin
