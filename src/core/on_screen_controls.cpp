/*
 * Turns presses on drawn buttons into game input and shows a held or idle picture for each. The
 * press and release handlers swap the sprite texture, send input where they have any to send, and
 * start a short vibration on press. Visibility is worked out afresh on every processed frame from
 * settings, joypads and should_show. The run lock flag is shared by the B and run lock handlers,
 * which together decide who holds the run action. The vibration thread must be joined before the
 * object goes away.
 */
#include "core/on_screen_controls.h"

#include "core/settings.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/io/resource_loader.h"
#include "engine/io/texture.h"
#include "engine/render/sprite2d.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(OnScreenControls)

OnScreenControls* OnScreenControls::instance_ = nullptr;

// Registers members under string names, so a renamed handler needs its string kept for whatever
// looks it up by name.
void OnScreenControls::bind(ClassBuilder<OnScreenControls>& b) {
    b.property("should_show", &OnScreenControls::should_show);
    b.property("run_lock_on", &OnScreenControls::run_lock_on);
    b.method("on_west_pressed", &OnScreenControls::on_west_pressed);
    b.method("on_west_released", &OnScreenControls::on_west_released);
    b.method("on_east_pressed", &OnScreenControls::on_east_pressed);
    b.method("on_east_released", &OnScreenControls::on_east_released);
    b.method("on_north_pressed", &OnScreenControls::on_north_pressed);
    b.method("on_north_released", &OnScreenControls::on_north_released);
    b.method("on_south_pressed", &OnScreenControls::on_south_pressed);
    b.method("on_south_released", &OnScreenControls::on_south_released);
    b.method("on_a_pressed", &OnScreenControls::on_a_pressed);
    b.method("on_a_released", &OnScreenControls::on_a_released);
    b.method("on_b_pressed", &OnScreenControls::on_b_pressed);
    b.method("on_b_released", &OnScreenControls::on_b_released);
    b.method("on_run_lock_pressed", &OnScreenControls::on_run_lock_pressed);
    b.method("on_start_pressed", &OnScreenControls::on_start_pressed);
    b.method("on_start_released", &OnScreenControls::on_start_released);
    b.method("on_select_pressed", &OnScreenControls::on_select_pressed);
    b.method("on_select_released", &OnScreenControls::on_select_released);
    b.method("vibrate_asynchronously", &OnScreenControls::vibrate_asynchronously);
}

OnScreenControls::OnScreenControls() {
    instance_ = this;
    set_name("OnScreenControls");
    set_process(true);
    set_process_mode(ProcessMode::ALWAYS);
}

// Joins here as well as in _exit_tree, which covers an overlay destroyed without leaving the tree.
// The pointer is cleared only if it is still this object, since a later instance may have taken it
// over.
OnScreenControls::~OnScreenControls() {
    vibration_thread.join();
    if (instance_ == this) instance_ = nullptr;
}

OnScreenControls* OnScreenControls::get() { return instance_; }

// Changes one button's picture, building the path from IMAGES, the image name and ".png". A
// missing sprite or a texture that fails to load leaves the old picture, and the handler that
// called goes on to its input.
void OnScreenControls::show_image(const std::string& sprite, const std::string& image) {
    auto* s = dynamic_cast<Sprite2D*>(find_child(sprite, true, false));
    if (!s) return;
    if (auto tex = ResourceLoader::load_as<Texture2D>(IMAGES + image + ".png")) s->set_texture(tex);
}

// Pressure follows the pressed flag, 1 or 0, so code reading either sees the same state. Each
// press needs its matching release, or the button stays down for the game.
void OnScreenControls::virtual_key(int button, bool pressed) {
    InputEventJoypadButton e;
    e.device = 0;
    e.button_index = JoyButton(button);
    e.pressed = pressed;
    e.pressure = pressed ? 1.0f : 0.0f;
    Input::get().parse_input_event(e);
}

void OnScreenControls::on_west_pressed() {
    show_image("LeftSprite", "LeftHeld");
    virtual_key_press(int(JoyButton::DPAD_LEFT));
    vibrate_asynchronously();
}
void OnScreenControls::on_west_released() {
    show_image("LeftSprite", "Left");
    virtual_key_release(int(JoyButton::DPAD_LEFT));
}
void OnScreenControls::on_east_pressed() {
    show_image("RightSprite", "RightHeld");
    virtual_key_press(int(JoyButton::DPAD_RIGHT));
    vibrate_asynchronously();
}
void OnScreenControls::on_east_released() {
    show_image("RightSprite", "Right");
    virtual_key_release(int(JoyButton::DPAD_RIGHT));
}
void OnScreenControls::on_north_pressed() {
    show_image("UpSprite", "UpHeld");
    virtual_key_press(int(JoyButton::DPAD_UP));
    vibrate_asynchronously();
}
void OnScreenControls::on_north_released() {
    show_image("UpSprite", "Up");
    virtual_key_release(int(JoyButton::DPAD_UP));
}
void OnScreenControls::on_south_pressed() {
    show_image("DownSprite", "DownHeld");
    virtual_key_press(int(JoyButton::DPAD_DOWN));
    vibrate_asynchronously();
}
void OnScreenControls::on_south_released() {
    show_image("DownSprite", "Down");
    virtual_key_release(int(JoyButton::DPAD_DOWN));
}
void OnScreenControls::on_a_pressed() {
    show_image("ASprite", "AHeld");
    virtual_key_press(int(JoyButton::A));
    vibrate_asynchronously();
}
void OnScreenControls::on_a_released() {
    show_image("ASprite", "A");
    virtual_key_release(int(JoyButton::A));
}
// B sends named actions instead of a joypad event. With the run lock on, run_0 is already held by
// the lock, so B leaves it alone here and on release; otherwise letting go of B would end the
// locked run.
void OnScreenControls::on_b_pressed() {
    show_image("BSprite", "BHeld");
    Input::get().action_press("ui_back");
    if (!run_lock_on) Input::get().action_press("run_0");
    vibrate_asynchronously();
}
void OnScreenControls::on_b_released() {
    show_image("BSprite", "B");
    Input::get().action_release("ui_back");
    if (!run_lock_on) Input::get().action_release("run_0");
}
// Flips the flag first, because both the picture and the action below depend on the new value.
// There is no release handler: the first press holds run_0 and the second lets it go.
void OnScreenControls::on_run_lock_pressed() {
    run_lock_on = !run_lock_on;
    show_image("RunLockSprite", run_lock_on ? "RunLockOn" : "RunLock");
    if (run_lock_on)
        Input::get().action_press("run_0");
    else
        Input::get().action_release("run_0");
    vibrate_asynchronously();
}
void OnScreenControls::on_start_pressed() {
    show_image("StartSprite", "StartHeld");
    vibrate_asynchronously();
}
void OnScreenControls::on_start_released() { show_image("StartSprite", "Start"); }
void OnScreenControls::on_select_pressed() {
    show_image("SelectSprite", "SelectHeld");
    vibrate_asynchronously();
}
void OnScreenControls::on_select_released() { show_image("SelectSprite", "Select"); }

void OnScreenControls::vibrate_asynchronously() {
    // A stored 1 switches vibration off; the default 0 leaves it on.
    if (Settings::get_int("osc", "haptic_feedback", 0) == 1) return;
    if (vibration_thread.is_alive()) return;  // one vibration at a time
    // A run that has finished is still joined before the thread object is started again. The check
    // above has already ruled out a live one, so this does not hold up the press.
    if (vibration_thread.is_started()) vibration_thread.join();
    // The job only asks the device; it touches no game state.
    vibration_thread.start([] { Input::get().vibrate_handheld(3, 0.5f); });
}

std::vector<int> OnScreenControls::detect_real_joysticks() const {
    std::vector<int> real;
    for (int device : Input::get().get_connected_joypads()) {
        std::string name = Input::get().get_joy_name(device);
        bool virtual_device = false;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "uinput-pad" counts as virtual, "my uinput" does not.
        for (const auto& prefix : BLACKLIST) virtual_device = virtual_device || name.rfind(prefix, 0) == 0;
        if (!virtual_device) real.push_back(device);
    }
    return real;
}

bool OnScreenControls::wants_visible() const {
    // Drawn over the game only where they can be used: a desktop without a touch screen has
    // nothing to press them with.
    if (!Input::get().has_touch_screen()) return false;
    // 2 hides the overlay outright, 1 hides it while a real joypad is connected, and the default 0
    // keeps it even then. The joypad list is built only for 1, which spares that work on other
    // frames.
    int64_t visibility = Settings::get_int("osc", "visibility", 0);
    if (visibility == 2) return false;
    if (visibility == 1 && !detect_real_joysticks().empty()) return false;
    // With transition_visibility at its default 1, the overlay goes away whenever should_show is
    // false; with another value it stays up through those screens.
    if (!should_show && Settings::get_int("osc", "transition_visibility", 1) == 1) return false;
    return true;
}

// Asking every frame means a changed setting or a plugged-in joypad takes effect without anyone
// notifying the overlay.
void OnScreenControls::_process(double) { set_visible(wants_visible()); }

void OnScreenControls::_exit_tree() { vibration_thread.join(); }

}  // namespace kestrin
