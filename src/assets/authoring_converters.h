// Two authoring tools, not used by the game itself: ThemedToJSONConverter turns a nested
// themed animation resource into an asset description document, and TileMapConverter moves the
// cells of a tile map layer from the old atlas layout to the current one. Each prints "Done!"
// or "Done" when it has run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>

#include "engine/core/node.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/sprite_frames.h"

namespace kestrin {

class ThemedToJSONConverter : public eng::Node {
    ENG_CLASS(ThemedToJSONConverter, eng::Node)
public:
    static void bind(eng::ClassBuilder<ThemedToJSONConverter>& b);
    static inline const std::vector<std::string> THEMES = {"Overworld", "Underground", "Desert", "Snow",
                                                           "Jungle",    "Underwater",  "Castle", "Skyland",
                                                           "Volcano",   "Garden",      "Beach"};
    static inline const std::vector<std::string> CAMPAIGN_KEYS = {"KTR1", "KTRVX", "KTRQ", "KTRNOX"};
    static inline const std::vector<std::string> TIMES = {"Day", "Night"};

    eng::Ref<eng::Resource> resource;
    std::string json_file_path;

    // Builds the document from `resource` and writes it (tab-indented) to json_file_path.
    // Returns the document.
    eng::Dictionary convert_to_json();
    // The variation tree of one resource (nested themed, campaign and timed resources).
    eng::Dictionary get_variation_values(const eng::Ref<eng::Resource>& r);
    // The animations of the donor animation set, frames relative to its bounding rectangle.
    eng::Dictionary get_animations(const eng::Ref<eng::SpriteFrames>& frames) const;
    static std::string get_source(const eng::Ref<eng::Resource>& r);
    // The bounding rectangle of every frame of an animation set.
    static eng::Rect2 frames_rect(const eng::SpriteFrames& frames);

private:
    eng::Ref<eng::SpriteFrames> donor_;
};

class TileMapConverter : public eng::Node {
    ENG_CLASS(TileMapConverter, eng::Node)
public:
    static void bind(eng::ClassBuilder<TileMapConverter>& b);
    eng::ObjectRef<eng::TileMapLayer> tilemap;
    // Cells changed by earlier runs (a second run leaves them alone).
    std::set<eng::Vector2i> fixed_cells;
    // Old atlas coordinates of source 0 → a terrain number or new atlas coordinates.
    using Target = std::variant<int, eng::Vector2i>;
    static const std::map<eng::Vector2i, Target>& MAP();
    void update_tilemap();
};

}  // namespace kestrin
