// The play side of the level editor: the start of the scene in both game modes, play-testing
// with snapshots of the entity layers, sublevel changes, the save and quit dialogs and the
// level settings the menu changes.
#include <algorithm>
#include <cctype>

#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "editor/level_document.h"
#include "editor/level_editor.h"
#include "editor/level_loader.h"
#include "editor/level_saver.h"
#include "editor/level_settings.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/translation.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/range.h"
#include "entities/door.h"
#include "entities/key_item.h"
#include "entities/pipe_area.h"
#include "level/checkpoint.h"
#include "level/level.h"
#include "level/level_bg.h"
#include "level/level_persistance.h"
#include "core/settings.h"
#include "player/player.h"

namespace kestrin {

namespace {

constexpr const char* kEditorScene = "Scenes/Levels/LevelEditor";
constexpr const char* kCustomLevelMenu = "Scenes/Levels/CustomLevelMenu";

void set_if(eng::Node* n, const char* property, const eng::Variant& v) {
    if (n && n->has_property(property)) n->set(property, v);
}

std::vector<Player*> players(eng::SceneTree* tree) {
    std::vector<Player*> out;
    if (!tree) return out;
    for (eng::Node* n : tree->get_nodes_in_group("Players"))
        if (auto* p = dynamic_cast<Player*>(n); p && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
}

// The theme, time and campaign change the look of everything the resolver set up.
void forget_resolved_looks() {
    ResourceSetterNew::clear_cache(true);
    if (AudioManager* a = AudioManager::get()) a->current_level_theme.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start of the scene

eng::Task LevelEditor::start_scene() {
    Global* g = Global::get();
    co_await eng::next_frame();
    Level::start_level_path = get_scene_file_path().empty() ? kEditorScene : get_scene_file_path();
    for (int i = 0; i < LAYER_COUNT; ++i) {
        entity_tiles[size_t(i)].clear();
        if (eng::Node2D* layer = entity_layer(i))
            for (eng::Node* child : layer->get_children())
                if (child->has_meta("tile_position"))
                    entity_tiles[size_t(i)][child->get_meta("tile_position").as_vector2i()] = child;
    }
    Level::can_set_time = true;
    // Low gravity belongs to the session, not to the level file.
    if (g) g->entity_gravity = 10.0;
    if (auto* loader = get_node_as<LevelLoader>(eng::NodePath("LevelLoader")))
        loader->load_level(std::clamp(Checkpoint::sublevel_id, 0, LAYER_COUNT - 1));
    index_unlisted_entities();
    refresh_settings_controls();
    if (g && g->current_game_mode == Global::CUSTOM_LEVEL) {
        play_level();
        handle_layers();
        update_labels();
        // The editing tools are gone for the rest of the scene.
        set_physics_process(false);
        if (tile_menu_) tile_menu_->queue_free();
        tile_menu_.reset();
    } else if (g) {
        g->current_game_mode = Global::LEVEL_EDITOR;
    }
    for (Player* p : players(get_tree())) p->recenter_camera();
    auto* dialog = find_child("SaveLevelDialog", true, true);
    if (dialog) {
        if (auto* e = dynamic_cast<eng::LineEdit*>(dialog->find_child("LevelName", true, false)))
            e->set_text(level_name);
        if (auto* e = dynamic_cast<eng::LineEdit*>(dialog->find_child("LevelAuthor", true, false)))
            e->set_text(level_author);
        if (auto* e = dynamic_cast<eng::LineEdit*>(dialog->find_child("Description", true, false)))
            e->set_text(level_desc);
        if (auto* r = dynamic_cast<eng::Range*>(dialog->find_child("DifficultySlider", true, false)))
            r->set_value(difficulty);
    }
    start_step_done_ = true;
}

// The loader keeps the player but forgets its cell; the tools must still find it there, so
// that placing over it never stacks a second entity on its cell.
void LevelEditor::index_unlisted_entities() {
    for (int i = 0; i < LAYER_COUNT; ++i)
        if (eng::Node2D* layer = entity_layer(i))
            for (eng::Node* child : layer->get_children())
                if (!child->is_queued_for_deletion() && child->has_meta("tile_position"))
                    entity_tiles[size_t(i)].try_emplace(child->get_meta("tile_position").as_vector2i(), child);
}

// The menu's settings controls show what the level holds (after every load).
void LevelEditor::refresh_settings_controls() {
    Level* lvl = level();
    if (!lvl) return;
    auto pick = [this](const char* name, int idx) {
        if (auto* o = dynamic_cast<eng::OptionButton*>(find_child(name, true, true))) o->select(idx);
    };
    const auto& themes = Level::THEME_IDXS();
    auto t = std::find(themes.begin(), themes.end(), lvl->theme);
    pick("LevelTheme", t == themes.end() ? 0 : int(t - themes.begin()));
    pick("TimeOfDay", lvl->theme_time == "Night" ? 1 : 0);
    pick("LevelMusic", bgm_id);
    auto c = std::find(Global::CAMPAIGNS.begin(), Global::CAMPAIGNS.end(), lvl->campaign);
    pick("Campaign", c == Global::CAMPAIGNS.end() ? 0 : int(c - Global::CAMPAIGNS.begin()));
    // The controls are set quietly: their signals would write the same values back.
    refreshing_controls_ = true;
    if (auto* b = dynamic_cast<eng::Button*>(find_child("Backscroll", true, true))) b->set_pressed(lvl->can_backscroll);
    auto number = [this](const char* name, double v) {
        if (auto* r = dynamic_cast<eng::Range*>(find_child(name, true, true))) r->set_value(v);
    };
    number("HeightLimit", -lvl->vertical_height);
    number("TimeLimit", lvl->time_limit);
    number("SubLevelID", sub_level_id);
    refreshing_controls_ = false;
}

void LevelEditor::sublevel_chosen(double value) {
    if (refreshing_controls_ || playing_level || int(value) == sub_level_id) return;
    transition_to_sublevel(int(value));
}

// ---------------------------------------------------------------------------------------------
// Play

void LevelEditor::update_music() {
    // The first entry is silence: it has no document, the level simply has no music.
    if (Level* lvl = level())
        lvl->music = bgm_id <= 0 ? eng::Variant() : eng::Variant(music_track_path(bgm_id));
}

void LevelEditor::play_cleanup(bool starting) {
    Global* g = Global::get();
    if (get_tree()) get_tree()->set_pause(false);
    if (g) {
        g->game_paused = false;
        g->p_switch_timer = 0.0;
        g->cancel_score_tally();
    }
    playing_level = starting;
    // A play-test death ends with a stop, not a reload: the next death must be handled too.
    if (g) g->death_load = false;
    play_pipe_transition = false;
    play_door_transition = false;
    LevelPersistance::reset_states();
    KeyItem::total_collected = 0;
    if (!g) return;
    if (eng::Node* hud = g->find_child("GameHUD", false, false)) set_if(hud, "visible", playing_level);
    g->p_switch_active = false;
    Level* lvl = level();
    if (lvl && (g->current_game_mode == Global::LEVEL_EDITOR ||
                (g->current_game_mode == Global::CUSTOM_LEVEL && Level::can_set_time && starting)))
        g->time = lvl->time_limit;
    g->can_time_tick = playing_level;
}

void LevelEditor::wake_entity_layers() {
    for (int i = 0; i < LAYER_COUNT; ++i) {
        eng::Node2D* layer = entity_layer(i);
        if (!layer) continue;
        if (!load_play) saved_entity_layers[size_t(i)] = layer->duplicate();
        // Entities that wait for their layer to be ready go on now.
        layer->ready.emit();
        layer->set_process_mode(eng::ProcessMode::INHERIT);
    }
}

void LevelEditor::play_level() {
    if (current_state == PLAYTESTING) return;
    close_tile_menu();
    update_music();
    if (Global* g = Global::get()) {
        g->score = 0;
        g->lives = 0;
        g->set_coins(0);
    }
    play_cleanup(true);
    if (camera_) camera_->set_enabled(false);
    level_start.emit();
    for (Player* p : players(get_tree())) p->editor_level_start();
    wake_entity_layers();
    Global* g = Global::get();
    if (!g || g->current_game_mode != Global::CUSTOM_LEVEL)
        if (auto* saver = get_node_as<LevelSaver>(eng::NodePath("LevelSaver")))
            level_file = saver->save_level(level_name, level_author, level_desc, difficulty);
    current_state = PLAYTESTING;
    update_play_display();
}

void LevelEditor::update_play_display() {
    update_labels();
    handle_layers();
}

void LevelEditor::stop_testing() {
    if (current_state != PLAYTESTING) return;
    play_cleanup(false);
    if (AudioManager* a = AudioManager::get()) a->stop_all_music();
    Level* lvl = level();
    if (lvl) lvl->music = eng::Variant();
    // The editor camera takes over where the game camera looked.
    auto* vp = dynamic_cast<eng::Viewport*>(get_viewport_node());
    if (camera_ && vp)
        if (eng::Camera2D* game_cam = vp->get_camera_2d(); game_cam && game_cam != camera_.get())
            camera_->set_global_position(game_cam->get_screen_center_position());
    for (int i = 0; i < LAYER_COUNT; ++i) {
        eng::Node2D* live = entity_layer(i);
        std::unique_ptr<eng::Node> snap = std::move(saved_entity_layers[size_t(i)]);
        auto* snap2d = dynamic_cast<eng::Node2D*>(snap.get());
        if (live && snap2d && lvl && live->get_parent() == lvl) {
            const int at = live->get_index();
            // The live layer may hold the code that called us (a dying player): it leaves the
            // tree now and is deleted once this tick's stack has unwound.
            std::unique_ptr<eng::Node> old = lvl->remove_child(live);
            retired_layers_.push_back(std::move(old));
            lvl->add_child(snap.release());
            lvl->move_child(snap2d, at);
            entity_layer_nodes[size_t(i)] = snap2d;
        }
        eng::Node2D* layer = entity_layer(i);
        auto& index = entity_tiles[size_t(i)];
        index.clear();
        if (!layer) continue;
        for (eng::Node* child : layer->get_children())
            index[child->has_meta("tile_position") ? child->get_meta("tile_position").as_vector2i()
                                                   : eng::Vector2i{0, 0}] = child;
        layer->set_process_mode(eng::ProcessMode::DISABLED);
    }
    if (!retired_layers_.empty())
        call_deferred([this]() { retired_layers_.clear(); });
    if (camera_) {
        camera_->set_enabled(true);
        camera_->make_current();
    }
    KeyItem::total_collected = 0;
    // Keys and trips belong to the play-test that ended: the next one starts with every door
    // locked as placed and no hand-over pending.
    Door::unlocked_doors.clear();
    Door::exiting_door_id = -1;
    PipeArea::exiting_pipe_id = -1;
    // The restored player's start lets the clock run again; editing keeps it still.
    if (Global* g = Global::get()) g->can_time_tick = false;
    editor_start.emit();
    current_state = IDLE;
    update_play_display();
}

// ---------------------------------------------------------------------------------------------
// Sublevels

void LevelEditor::transition_to_sublevel(int sub_level) {
    if (sub_level < 0 || sub_level >= LAYER_COUNT) {
        eng::push_error("LevelEditor: there is no sublevel " + std::to_string(sub_level) + " (0..4)");
        return;
    }
    if (changing_sublevel) return;
    start(sublevel_sequence(sub_level));
}

eng::Task LevelEditor::sublevel_sequence(int sub_level) {
    changing_sublevel = true;
    Global* g = Global::get();
    if (g) g->can_pause = false;
    if (playing_level) {
        if (g) co_await g->do_fake_transition();
    } else {
        if (auto* saver = get_node_as<LevelSaver>(eng::NodePath("LevelSaver")))
            level_file = saver->save_level(level_name, level_author, level_desc, difficulty);
        LevelPersistance::reset_states();
    }
    sub_level_id = sub_level;
    // During play the layers' entities are rebuilt: the old ones go with the cover.
    if (auto* loader = get_node_as<LevelLoader>(eng::NodePath("LevelLoader"))) loader->load_level(sub_level);
    index_unlisted_entities();
    refresh_settings_controls();
    if (g && Settings::get_int("visuals", "transition_animation", 0) == 0) g->start(g->do_fake_transition(0.1));
    co_await eng::next_tick();
    if (playing_level && (play_pipe_transition || play_door_transition)) {
        const bool pipe = play_pipe_transition, door = play_door_transition;
        // The trip's request is answered here; the door clears its own flag when its partner
        // lets the player out.
        play_pipe_transition = false;
        wake_entity_layers();
        // The exit pipe or partner door of the new sublevel lets the player out.
        if (get_tree()) {
            // By name: the pipes and doors may be scenes of their own kinds.
            auto check = [this](const char* group, const char* method) {
                for (eng::Node* n : get_tree()->get_nodes_in_group(group))
                    if (!n->is_queued_for_deletion() && n->has_method(method)) n->call(method);
            };
            if (pipe) check("Pipes", "run_pipe_check");
            if (door) check("Doors", "run_door_check");
        }
        update_music();
    }
    // The exit pipe (if any) has taken the players; a later checkpoint or play start must not
    // think a trip is still pending.
    PipeArea::exiting_pipe_id = -1;
    if (g) g->can_pause = true;
    changing_sublevel = false;
}

// ---------------------------------------------------------------------------------------------
// Saving and quitting

std::string LevelEditor::level_file_name(const std::string& name) {
    std::string out;
    bool word_start = true;
    for (char ch : name) {
        if (ch == ' ') {
            word_start = true;
            continue;
        }
        const auto c = static_cast<unsigned char>(ch);
        out += word_start ? char(std::toupper(c)) : char(std::tolower(c));
        word_start = false;
    }
    return out + ".lvl";
}

void LevelEditor::open_save_dialog() {
    set_if(find_child("SaveLevelDialog", true, true), "visible", true);
    current_state = SAVE_MENU;
}

void LevelEditor::close_save_menu() {
    set_if(find_child("SaveLevelDialog", true, true), "visible", false);
    current_state = TILE_MENU;
}

bool LevelEditor::save_level() {
    if (eng::Node* dialog = find_child("SaveLevelDialog", true, true)) {
        if (auto* e = dynamic_cast<eng::LineEdit*>(dialog->find_child("LevelName", true, false)))
            level_name = e->get_text();
        if (auto* e = dynamic_cast<eng::LineEdit*>(dialog->find_child("LevelAuthor", true, false)))
            level_author = e->get_text();
        if (auto* e = dynamic_cast<eng::LineEdit*>(dialog->find_child("Description", true, false)))
            level_desc = e->get_text();
        if (auto* r = dynamic_cast<eng::Range*>(dialog->find_child("DifficultySlider", true, false)))
            difficulty = std::clamp(int(r->get_value()), 0, 4);
        set_if(dialog, "visible", false);
    }
    const std::string file_name = level_file_name(level_name);
    bool written = false;
    if (auto* saver = get_node_as<LevelSaver>(eng::NodePath("LevelSaver"))) {
        level_file = saver->save_level(level_name, level_author, level_desc, difficulty);
        written = LevelSaver::write_file(level_file, file_name);
    }
    // A failed write is told as such instead of a save notice that would lie.
    last_save_notice = written ? "'" + file_name + "' Saved." : "'" + file_name + "' could not be saved.";
    if (!written)
        if (Global* g = Global::get()) g->log_error("Level " + file_name + " could not be saved");
    if (eng::Node* notice = find_child("SaveDialog", true, true)) {
        set_if(notice, "text", last_save_notice);
        if (eng::Node* text = notice->find_child("Text", true, false)) set_if(text, "text", last_save_notice);
        auto* anim = dynamic_cast<eng::AnimationPlayer*>(notice->find_child("SaveAnimation", true, false));
        if (!anim) anim = dynamic_cast<eng::AnimationPlayer*>(find_child("SaveAnimation", true, true));
        if (anim && anim->has_animation("Show")) {
            anim->play("Show");
        } else {
            set_if(notice, "visible", true);
            if (get_tree()) {
                eng::Ref<eng::SceneTreeTimer> timer = get_tree()->create_timer(2.0);
                timer->timeout.connect(notice, [n = eng::ObjectRef<eng::Node>(notice)]() {
                    set_if(n.get(), "visible", false);
                });
            }
        }
    }
    current_state = TILE_MENU;
    if (written) {
        level_saved.emit();
        if (exit_after_save_) {
            exit_after_save_ = false;
            go_back_to_menu();
        }
    }
    return written;
}

// The editor's state stays as it was: the dialog's own buttons decide what happens next.
void LevelEditor::quit_editor() { set_if(find_child("QuitDialog", true, true), "visible", true); }

void LevelEditor::save_level_before_exit() {
    set_if(find_child("QuitDialog", true, true), "visible", false);
    exit_after_save_ = true;
    open_save_dialog();
}

void LevelEditor::go_back_to_menu() {
    if (Global* g = Global::get()) g->transition_to_scene(kCustomLevelMenu);
}

// ---------------------------------------------------------------------------------------------
// Level settings

void LevelEditor::theme_selected(int index) {
    const auto& themes = Level::THEME_IDXS();
    if (index < 0 || index >= int(themes.size())) return;
    forget_resolved_looks();
    if (Level* lvl = level()) lvl->theme = themes[size_t(index)];
    if (Global* g = Global::get()) g->set_level_theme(themes[size_t(index)]);
}

void LevelEditor::time_selected(int index) {
    if (index < 0 || index > 1) return;
    forget_resolved_looks();
    const std::string t = index == 0 ? "Day" : "Night";
    Level* lvl = level();
    if (lvl) lvl->theme_time = t;
    if (Global* g = Global::get()) g->set_theme_time(t);
    if (lvl)
        if (auto* bg = lvl->get_node_as<LevelBG>(eng::NodePath("LevelBG"))) bg->set("time_of_day", index);
    if (Global* g = Global::get()) g->level_theme_changed.emit();
}

void LevelEditor::music_selected(int index) {
    if (index >= 0 && index < int(kMusicTracks.size())) bgm_id = index;
}

void LevelEditor::campaign_selected(int index) {
    if (index < 0 || index >= int(Global::CAMPAIGNS.size())) return;
    ResourceSetterNew::clear_cache(true);
    Global* g = Global::get();
    if (g) g->current_campaign = Global::CAMPAIGNS[size_t(index)];
    if (Level* lvl = level()) lvl->campaign = Global::CAMPAIGNS[size_t(index)];
    if (g) g->level_theme_changed.emit();
}

void LevelEditor::backscroll_toggled(bool on) {
    if (Level* lvl = level()) lvl->can_backscroll = on;
}

void LevelEditor::height_limit_changed(double height) {
    if (Level* lvl = level()) lvl->vertical_height = -int(height);
}

void LevelEditor::time_limit_changed(double time) {
    if (Level* lvl = level()) lvl->time_limit = int(time);
}

void LevelEditor::low_gravity_toggled(bool on) {
    if (Global* g = Global::get()) g->entity_gravity = on ? 5.0 : 10.0;
    for (Player* p : players(get_tree())) p->low_gravity = on;
}

}  // namespace kestrin
