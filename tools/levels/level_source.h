// Level sources (.lvl): a header, a tile grid of glyphs, per-level glyphs and per-entity
// properties, compiled into the packaged scene JSON the game loads. docs/levels.md is the
// writer's description of the format.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::levels {

using Json = nlohmann::ordered_json;

// A place in a source file; columns count characters from 1.
struct Where {
    std::string file;
    int line = 0;
    int column = 1;
    std::string str() const;
};

// A mistake in a level source or the legend; what() reads "<file>:<line>:<column>: <what>".
class LevelError : public std::runtime_error {
public:
    LevelError(const Where& where, const std::string& what);
    const Where& where() const { return where_; }

private:
    Where where_;
};

// One glyph of a legend: a terrain tile, or an entity placed at its cell.
struct Glyph {
    char ch = 0;
    bool tile = false;
    // tile
    int atlas_x = 0, atlas_y = 0;
    std::string collision;  // "solid", "oneway" or "none"
    // entity
    std::string name, scene, type, anchor = "center", parent, node_name, challenge;
    double off_x = 0, off_y = 0;
    char on = 0;  // tile painted under the entity; 0 for none
    std::set<std::string> flags;
    std::vector<std::pair<std::string, Json>> props;
    Where defined;

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    const Json* prop(const std::string& key) const;
    void set_prop(const std::string& key, Json value);
};

// Glyphs by character, and the tiles in the order they were defined (the tile set's order).
struct Legend {
    std::map<char, Glyph> glyphs;
    std::vector<char> tile_order;

    // Reads "tile" and "entity" statements; any other statement is an error.
    static Legend parse(const std::string& file, const std::string& text);
    // Adds one "tile" or "entity" statement (its words with their columns).
    void add(const std::vector<std::pair<std::string, int>>& words, const Where& at);
};

// An entity once placed: its glyph with every per-entity key applied, its cell and position.
struct Placed {
    Glyph glyph;
    int cell_x = 0, cell_y = 0;  // the cell it was placed at
    double x = 0, y = 0;         // its position in pixels
    std::string name;            // node name
    Where where;                 // its glyph in the map, or its place statement
};

// A compiled level: the scene JSON plus what the lint reads.
struct Level {
    std::string file;   // the source file, as named in messages
    std::string scene;  // packaged scene path, "Scenes/Levels/KTR1/World1/1-1"
    std::string root_class = "Level";
    std::string campaign = "KTR1", theme = "Overworld", theme_time = "Day";
    int world_id = 1, level_id = 1, vertical_height = -208;
    bool own_theme = false;
    bool race = false;  // a race level (race_times and race_path): the flagpole is the win
    Where theme_where;
    int origin_x = 0, origin_y = 0;
    std::vector<std::string> rows;  // the tile glyphs only, entities removed
    Legend legend;                  // shared plus this level's glyphs
    std::vector<Placed> entities;
    Json scene_json;

    // "solid", "oneway" or "none" for the tile at world cell (x, y).
    std::string tile_collision(int x, int y) const;
    // The tile glyph painted at world cell (x, y); ' ' for air and outside the map.
    char tile_char(int x, int y) const;
    int width() const;
};

// Compiles one source. scene is its packaged scene path. Throws LevelError.
Level compile_level(const std::string& file, const std::string& scene, const std::string& text,
                    const Legend& shared);

// The point of a 16 px cell that an anchor names, from the cell's top-left corner.
void anchor_point(const std::string& anchor, double& x, double& y);

// Reads a value as the format does: booleans, numbers, vectors "x,y", point lists "x,y;x,y",
// "res:PATH" resources, quoted or bare text.
Json parse_value(const std::string& text);

}  // namespace kestrin::levels
