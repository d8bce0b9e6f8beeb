/*
 * Picks background music for a level from the campaign and world held by Global, then hands it to
 * the level node. On entering the tree the node looks up a document path in fixed tables and
 * passes it to a free function, which stores it in the form the level's property takes. That
 * function is separate from the lookup, so it also accepts an empty path, which clears the music.
 */
#include "core/music_setter.h"

#include <array>

#include "assets/json_document.h"
#include "core/global.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(MusicSetter)

namespace {
// Worlds 1 to 11 of the first, second and fourth campaigns.
const std::array<const char*, 11> MAIN_WORLDS = {
    "Assets/Audio/BGM/Overworld.json", "Assets/Audio/BGM/Desert.json",  "Assets/Audio/BGM/Snow.json",
    "Assets/Audio/BGM/Jungle.json",    "Assets/Audio/BGM/Desert.json",  "Assets/Audio/BGM/Snow.json",
    "Assets/Audio/BGM/Jungle.json",    "Assets/Audio/BGM/Overworld.json", "Assets/Audio/BGM/Space.json",
    "Assets/Audio/BGM/Autumn.json",    "Assets/Audio/BGM/Pipeland.json",
};
// Worlds 1 and 2 of the third campaign.
const std::array<const char*, 2> KTRQ_WORLDS = {"Assets/Audio/BGM/Overworld.json", "Assets/Audio/BGM/Garden.json"};
}  // namespace

void set_level_music(Node* level, const std::string& document) {
    // A null level gives a null prop, so both a missing node and a missing property leave through
    // the one return below.
    const PropertyInfo* prop = level ? level->class_info().find_property("music") : nullptr;
    if (!prop) return;
    if (prop->type == VariantType::RESOURCE)
        level->set("music", document.empty() ? Variant() : Variant(JsonDocument::at(document)));
    else
        level->set("music", document);
}

// Worlds count from 1 and the tables from 0: KTRQ world 2 reads index 1, the Garden document,
// while world 3 is past the end and gives "".
std::string MusicSetter::MUSIC(const std::string& campaign, int world) {
    if (world < 1) return {};
    size_t i = size_t(world - 1);
    if (campaign == "KTR1" || campaign == "KTRVX" || campaign == "KTRNOX")
        return i < MAIN_WORLDS.size() ? MAIN_WORLDS[i] : "";
    if (campaign == "KTRQ") return i < KTRQ_WORLDS.size() ? KTRQ_WORLDS[i] : "";
    return {};
}

void MusicSetter::_enter_tree() {
    Global* g = Global::get();
    if (!g) return;
    std::string music = MUSIC(g->current_campaign, g->world_num);
    // Leaving here matters because set_level_music would treat "" as a request for no music and
    // wipe what the scene set.
    if (music.empty()) return;
    // The level may not have announced itself yet while its scene enters: then its owner.
    Node* level = g->current_level.get();
    if (!level) level = get_owner();
    set_level_music(level, music);
}

}  // namespace kestrin
