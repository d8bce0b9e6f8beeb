// SDL event translation: key codes against physical keys, mouse and touch coordinates.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/sdl_input.h"
#include "input_fixture.h"

namespace eng {
namespace {

// Fixture that feeds hand-built SDL_Event values to sdl.handle_event and reads the outcome back
// through the Input singleton or a node in the tree.
class SdlInputTest : public test::InputFixture {
protected:
    SdlInput sdl;
    // sym and sc are passed separately so that a test can pose a layout where letter and place
    // differ. The rest of the event stays zero from e{}.
    static SDL_Event key_event(SDL_Keycode sym, SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        return e;
    }
};

TEST_F(SdlInputTest, KeysKeepTheirCodeAndTheirPlace) {
    // On a German layout the key in the US "Z" place types "Y".
    ASSERT_TRUE(sdl.handle_event(key_event(SDLK_y, SDL_SCANCODE_Z, true)));
    EXPECT_TRUE(Input::get().is_key_pressed(Key::Y));
    EXPECT_TRUE(Input::get().is_physical_key_pressed(Key::Z));
    EXPECT_FALSE(Input::get().is_key_pressed(Key::Z));
    // A binding by physical key follows the place, one by key code follows the letter.
    InputMap::get().add_action("jump");
    auto by_place = std::make_shared<InputEventKey>();
    by_place->physical_keycode = Key::Z;
    InputMap::get().action_add_event("jump", by_place);
    // The key went down before the action existed, so the answer must follow from keys still held,
    // not from matching at the moment an event arrives.
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));
    sdl.handle_event(key_event(SDLK_y, SDL_SCANCODE_Z, false));
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));

    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        Key key;
    };
    // Code and scancode tables are checked against the same Key, so the two conversions can't
    // drift apart for these keys.
    for (Case c : {Case{SDLK_LEFT, SDL_SCANCODE_LEFT, Key::LEFT}, Case{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Key::ESCAPE},
                   Case{SDLK_RETURN, SDL_SCANCODE_RETURN, Key::ENTER}, Case{SDLK_F11, SDL_SCANCODE_F11, Key::F11},
                   Case{SDLK_SPACE, SDL_SCANCODE_SPACE, Key::SPACE}, Case{SDLK_1, SDL_SCANCODE_1, Key::KEY_1}}) {
        EXPECT_EQ(key_from_sdl_keycode(c.sym), c.key) << key_to_string(c.key);
        EXPECT_EQ(key_from_sdl_scancode(c.sc), c.key) << key_to_string(c.key);
    }
}

TEST_F(SdlInputTest, PointerAndTouchPositionsInGamePixels) {
    // Mouse positions pass through this callback: window (300, 150) divided by 3 gives game (100,
    // 50).
    sdl.set_window_to_game([](Vector2 p) { return p / 3.0; });
    // SDL reports fingers as fractions from 0 to 1, so touches scale by this size instead: 0.5 *
    // 256 = 128 and 0.25 * 240 = 60.
    sdl.set_game_size(Vector2(256, 240));
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.x = 300;
    m.button.y = 150;
    ASSERT_TRUE(sdl.handle_event(m));
    EXPECT_TRUE(Input::get().is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(Input::get().get_mouse_position(), Vector2(100, 50));

    struct Toucher : Node {
        std::vector<Ref<InputEvent>> got;
        Toucher() { set_process_input(true); }
        void _input(const InputEvent& e) override {
            // The event arrives by reference, so a clone is kept for reading after the call.
            if (dynamic_cast<const InputEventScreenTouch*>(&e)) got.push_back(e.clone());
        }
    };
    auto* n = new Toucher();
    tree->get_root()->add_child(n);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 777;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    sdl.handle_event(f);
    f.tfinger.fingerId = 778;
    sdl.handle_event(f);
    f.type = SDL_FINGERUP;
    f.tfinger.fingerId = 777;
    sdl.handle_event(f);
    ASSERT_EQ(n->got.size(), 3u);
    // The static_cast holds because _input stores nothing but events that passed the dynamic_cast.
    auto touch = [&](size_t i) -> const InputEventScreenTouch& { return static_cast<const InputEventScreenTouch&>(*n->got[i]); };
    EXPECT_EQ(touch(0).index, 0);
    EXPECT_EQ(touch(1).index, 1);  // a second finger gets the next free number
    // The lift must carry the number given to finger 777 at its press, although 778 went down in
    // between.
    EXPECT_EQ(touch(2).index, 0);
    EXPECT_FALSE(touch(2).pressed);
    EXPECT_EQ(touch(0).position, Vector2(128, 60));
}

}  // namespace
}  // namespace eng
