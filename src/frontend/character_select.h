// The character carousel: the highlighted character in the middle, its neighbours left and
// right, wrapping over every character. Each opening rebuilds the run's character tables from
// the four built-in characters (whose names packs may change) and the folders of
// <user folder>/custom_characters that hold a CharacterInfo.json, appended in name order, so a
// custom character's index is 4 plus its place among those folders.
#pragma once

#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class CharacterSelect : public eng::Control {
    ENG_CLASS(CharacterSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<CharacterSelect>& b);
    CharacterSelect();

    // ----- The run's character tables (one entry per character index) -----
    // Folder names: the built-in four, then the custom ones.
    static inline std::vector<std::string> characters = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};
    // Translation keys of the built-in names, or a pack's or custom character's own name.
    static inline std::vector<std::string> character_names = {"CHAR_FERROW", "CHAR_YARREL", "CHAR_SPUDGE",
                                                              "CHAR_SPUDGINA"};
    // The character's colour swatch and palette documents ("" when none); filled by the rebuild.
    static inline std::vector<std::string> character_colours;
    static inline std::vector<std::string> character_palettes;
    static const std::vector<std::string>& BUILT_IN();
    static const std::vector<std::string>& BUILT_IN_NAMES();

    int player_id = 0;       // the player slot whose character is chosen
    int selected_index = 0;  // index into characters
    bool active = false;

    eng::Signal<> selected, cancelled;

    // Rebuilds the tables, shows the carousel on the player's character; input from the next tick.
    void open();
    // Hides it and stops input.
    void close();
    // Makes the highlighted character the player's, stores the characters, emits selected, closes.
    void select();
    // Rebuilds the character tables (and the HUD's life icons) from the built-ins and the folders.
    void get_custom_characters();
    // Shows the previews and the name of the highlighted character and its neighbours.
    void update_display();
    // Shows the highlighted character's colour swatch and shades its name in that colour.
    void show_colour();

    void _process(double delta) override;

private:
    int open_generation_ = 0;
    eng::Task start_input(int generation);
};

}  // namespace kestrin
