// Small drawing helpers shared by the world and level pickers: the number strip's rows, cut
// regions of the packaged sheets (resolved through the packs), and the idle sparkles.
#pragma once

#include <array>
#include <string>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/io/texture.h"

namespace eng {
class TextureRect;
}

namespace kestrin {

namespace picker_art {

// Theme names whose worlds draw their digits from a row of their own (12 px per row).
inline constexpr std::array<const char*, 6> NUMBER_Y = {"Overworld", "Underground", "Castle", "Snow", "Space", "Volcano"};
inline constexpr const char* NUMBER_STRIP = "Assets/Sprites/UI/NumberStrip.png";
inline constexpr const char* BADGES = "Assets/Sprites/UI/WorldBadges.png";
inline constexpr const char* MEDALS = "Assets/Sprites/UI/Medals.png";

// Row of the theme in NUMBER_Y; any other theme uses the first.
int number_row(const std::string& theme);
// The packaged picture at path, replaced by the first enabled pack that holds it; null when missing.
eng::Ref<eng::Texture2D> sheet(const std::string& path);
// Shows the region of the sheet at path on the texture rect (nothing when either is missing).
void set_region(eng::Node* rect, const std::string& path, const eng::Rect2& region);
// The region of a sheet's cell, held inside the sheet (position between 0 and sheet size - cell).
eng::Rect2 clamped_cell(const eng::Ref<eng::Texture2D>& sheet, eng::Vector2 position, eng::Vector2 size);
// Starts each emitter of the group "Particles" under root after its own delay of 0 to 5 s.
void start_particles_later(eng::Node* root);
// Lays value over field: dictionaries are merged key by key (recursively for nested ones);
// anything else replaces the field.
void merge_into(eng::Variant& field, const eng::Variant& value);
// Shows the "Highlight" of the slot at index among the children of slots, and hides the others.
void highlight_slot(eng::Node* slots, int index);
// Shows or hides a child by name (searched in the whole subtree of n).
void show_child(eng::Node* n, const char* name, bool visible);

}  // namespace picker_art

}  // namespace kestrin
