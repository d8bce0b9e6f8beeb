// SdlInput: turns SDL events into input events for Input. Game controllers are opened through
// SDL's game-controller layer with its built-in mappings, so common pads report the standard
// button and axis layout; each gets the lowest free device number. Installs Input's rumble
// handler (SDL_GameControllerRumble).
//
// The platform layer owns the event loop: it calls init() once after SDL_Init and then
// handle_event() for every polled SDL event.
#pragma once

#include <functional>
#include <map>

#include "engine/core/math.h"
#include "engine/input/keys.h"

union SDL_Event;
struct _SDL_GameController;

namespace eng {

class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Starts SDL's game-controller subsystem and installs the rumble handler.
    bool init();
    void shutdown();
    // Translates one event; true when it was an input event (fed to Input).
    bool handle_event(const SDL_Event& event);

    // Maps window coordinates to game pixels (the window scales the game picture).
    void set_window_to_game(std::function<Vector2(Vector2)> fn) { to_game_ = std::move(fn); }
    // Size of the game picture, for touch positions (SDL gives them as 0..1 fractions).
    void set_game_size(Vector2 size) { game_size_ = size; }

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int device = 0;
    };
    std::map<int, Pad> pads_;  // by SDL joystick instance id
    std::map<long long, int> fingers_;
    std::function<Vector2(Vector2)> to_game_;
    Vector2 game_size_{256, 240};
    bool subsystem_ = false;

    void open_pad(int joystick_index);
    void close_pad(int instance_id);
    int free_device() const;
    int finger_index(long long finger, bool add);
    Vector2 window_point(int x, int y) const { return to_game_ ? to_game_(Vector2(x, y)) : Vector2(x, y); }
    void rumble(int device, float weak, float strong, double duration);
};

// SDL key code and scan code to engine keys (Key::NONE for keys the game has no name for).
Key key_from_sdl_keycode(int sdl_keycode);
Key key_from_sdl_scancode(int sdl_scancode);

}  // namespace eng
