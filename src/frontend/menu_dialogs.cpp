/*
 * Drives two menu dialogs by polling input. The deletion warning turns its input on one frame
 * after opening, then reports the answer through `selected` or `cancelled` and hides. The quit
 * dialog uses an animation as its timer: starting it sets is_active, the animation's end quits the
 * game, and letting go of the back key first calls it off. Its fade follows is_active in both
 * directions.
 */
#include "frontend/menu_dialogs.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/render/animation_player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SaveDeletionWarning)
ENG_REGISTER(QuitDialog)

void SaveDeletionWarning::bind(ClassBuilder<SaveDeletionWarning>& b) {
    b.property("selected_index", &SaveDeletionWarning::selected_index).storage = false;
    b.property("active", &SaveDeletionWarning::active).storage = false;
    b.signal("selected", &SaveDeletionWarning::selected);
    b.signal("cancelled", &SaveDeletionWarning::cancelled);
    b.method("open", &SaveDeletionWarning::open);
    b.method("close", &SaveDeletionWarning::close);
}

SaveDeletionWarning::SaveDeletionWarning() { set_process(true); }

void SaveDeletionWarning::open() { start(open_task()); }

Task SaveDeletionWarning::open_task() {
    show();
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("pause");
    selected_index = 1;
    // The confirm press that opened the question must not answer it.
    co_await next_frame();
    active = true;
}

void SaveDeletionWarning::close() {
    active = false;
    hide();
}

void SaveDeletionWarning::_process(double) {
    if (active) {
        Input& in = Input::get();
        if (in.is_action_just_pressed("ui_left")) selected_index = 0;
        else if (in.is_action_just_pressed("ui_right")) selected_index = 1;
        // Arrows are read first, so an answer given in the same frame uses the new choice. On
        // confirm `selected` goes out before the panel closes, on back the panel closes before
        // `cancelled`.
        if (in.is_action_just_pressed("ui_back")) {
            close();
            cancelled.emit();
        } else if (in.is_action_just_pressed("ui_accept")) {
            selected.emit();
            close();
        }
    }
    // The cursor is placed even while input is off, so it is already beside No in the frame before
    // the question can be answered. Direct children are tried before the whole subtree.
    auto* answer = dynamic_cast<Control*>(get_node_or_null(NodePath(selected_index == 0 ? "Yes" : "No")));
    if (!answer) answer = dynamic_cast<Control*>(find_child(selected_index == 0 ? "Yes" : "No", true, false));
    auto* cursor = dynamic_cast<Control*>(find_child("Cursor", true, false));
    if (answer && cursor) {
        Vector2 at = cursor->get_global_position();
        // Only x changes, so the height set in the scene stays: an answer at x 100 puts the cursor
        // at x 94.
        at.x = answer->get_global_position().x - 6;
        cursor->set_global_position(at);
    }
}

// ---------------------------------------------------------------------------------------------

void QuitDialog::bind(ClassBuilder<QuitDialog>& b) {
    b.property("is_active", &QuitDialog::is_active).storage = false;
    b.signal("cancelled", &QuitDialog::cancelled);
    // The bound name differs from the C++ one because `start` is already the call that launches a
    // Task on a node.
    b.method("start", &QuitDialog::start_quit);
}

QuitDialog::QuitDialog() { set_physics_process(true); }

static AnimationPlayer* quit_animation(const Node& dialog) {
    return dynamic_cast<AnimationPlayer*>(dialog.get_node_or_null(NodePath("Animation")));
}

void QuitDialog::_ready() {
    modulate.a = 0.0;
    if (AnimationPlayer* anim = quit_animation(*this))
        anim->animation_finished.connect(this, [this](const std::string& name) { animation_ended(name); });
}

void QuitDialog::start_quit() {
    AnimationPlayer* anim = quit_animation(*this);
    // The animation is the only thing that times the quit, so without one the dialog stays
    // inactive instead of quitting at once.
    if (!anim) {
        push_warning("quit dialog " + get_name() + ": no animation \"Animation\" to time the quit");
        return;
    }
    std::vector<std::string> names = anim->get_animation_list();
    if (names.empty()) return;
    // Any first animation in the list stands in when none is called "Animation".
    anim->play(anim->has_animation("Animation") ? "Animation" : names.front());
    is_active = true;
}

void QuitDialog::animation_ended(const std::string&) {
    // The animation's name is not checked, so is_active alone decides whether an ending quits the
    // game.
    if (!is_active) return;
    is_active = false;
    get_tree()->quit();
}

void QuitDialog::_physics_process(double delta) {
    double target = is_active ? 1.0 : 0.0;
    // Closes a share of the remaining gap each tick: at 60 ticks per second the share is 0.25, so
    // alpha goes 0, 0.25, 0.4375. The cap at 1 stops a tick longer than 1/15 s from overshooting.
    modulate.a += (target - modulate.a) * std::min(1.0, 15.0 * delta);
    if (is_active && Input::get().is_action_just_released("ui_back")) {
        cancelled.emit();
        // Cleared before the animation is stopped, so an ending reported from there could not quit
        // the game.
        is_active = false;
        if (AnimationPlayer* anim = quit_animation(*this)) anim->stop();
    }
}

}  // namespace kestrin
