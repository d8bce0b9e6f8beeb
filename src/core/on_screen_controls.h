// OnScreenControls: the overlay of touch buttons for phones and tablets. Touches become the
// input the game already reads: the pad and A become joypad button events of device 0, B
// presses the back and run actions, the run lock holds run down. Hidden when the player does
// not want it, when a real joypad is connected, or while a full-screen screen that is not play
// is up.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/worker_thread.h"
#include "engine/render/canvas_layer.h"

namespace kestrin {

class OnScreenControls : public eng::CanvasLayer {
    ENG_CLASS(OnScreenControls, eng::CanvasLayer)
public:
    static void bind(eng::ClassBuilder<OnScreenControls>& b);
    OnScreenControls();
    ~OnScreenControls() override;
    static OnScreenControls* get();

    static constexpr const char* IMAGES = "Assets/Sprites/UI/OnScreenControls/";
    // Joypad names beginning with one of these are virtual devices, not real joypads.
    static inline const std::vector<std::string> BLACKLIST = {"uinput"};

    bool run_lock_on = false;
    // A play screen is up (full-screen screens that are not play clear it while they are up).
    bool should_show = false;
    eng::WorkerThread vibration_thread;

    void on_west_pressed();
    void on_west_released();
    void on_east_pressed();
    void on_east_released();
    void on_north_pressed();
    void on_north_released();
    void on_south_pressed();
    void on_south_released();
    void on_a_pressed();
    void on_a_released();
    void on_b_pressed();
    void on_b_released();
    void on_run_lock_pressed();
    void on_start_pressed();
    void on_start_released();
    void on_select_pressed();
    void on_select_released();

    // One short vibration on a worker thread, unless one is running or vibration is off.
    void vibrate_asynchronously();
    // Injects a joypad button event of device 0.
    void virtual_key(int button, bool pressed);
    void virtual_key_press(int button) { virtual_key(button, true); }
    void virtual_key_release(int button) { virtual_key(button, false); }
    // Connected joypads whose names are not on the blacklist.
    std::vector<int> detect_real_joysticks() const;
    // Shown or hidden by the settings, the joypads and should_show.
    bool wants_visible() const;

    void _process(double delta) override;
    void _exit_tree() override;

private:
    static OnScreenControls* instance_;
    void show_image(const std::string& sprite, const std::string& image);
};

}  // namespace kestrin
