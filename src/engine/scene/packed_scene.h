// Scene files: a packaged scene "Scenes/Levels/TitleScreen" is the file
// "Scenes/Levels/TitleScreen.scene.json". Format:
//
// {
//   "resources": {                          sub-resources, made once per loaded scene, in order
//     "Hit": {"type": "RectangleShape2D", "properties": {"size": [12, 14]}}
//   },
//   "root": {                               the node tree
//     "name": "Player",
//     "type": "CharacterBody2D",            a registered class, or
//     "instance": "Scenes/Prefabs/Coin",    another scene, whose nodes can be changed with
//     "override": {"Sprite": {"properties": {...}, "groups": [...], "metadata": {...}}},
//     "properties": {"position": [16, 32], "shape": {"$sub": "Hit"},
//                    "texture": "Assets/Sprites/Coin.png", "target": "../Player"},
//     "groups": ["Players"],
//     "metadata": {"kind": 2},
//     "unique": true,                       reachable as %Name from its scene's nodes
//     "children": [ ... ]
//   },
//   "connections": [
//     {"from": "Hitbox", "signal": "area_entered", "to": ".", "method": "on_area_entered",
//      "binds": [1], "unbinds": 1, "flags": ["deferred", "one_shot"]}
//   ]
// }
//
// Property values are typed by the class registry: numbers, "true"/"false", strings, [x, y]
// vectors, [x, y, w, h] rectangles, "#rrggbbaa" or [r, g, b, a] colours, enum names or
// indexes, node paths as strings (for object properties, resolved against the node after the
// tree is built), resources as {"$sub": id}, {"$res": path} or a packaged path string.
// Untyped values (metadata, arrays, dictionaries) may use {"$vec2": [x, y]}, {"$vec2i": [..]},
// {"$rect2": [..]}, {"$color": "#.."}, {"$sub": id} and {"$res": path}.
// Every error names the file and the node.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class PackedScene : public Resource {
    ENG_CLASS(PackedScene, Resource)
public:
    PackedScene();
    ~PackedScene() override;

    // Parses and checks a scene document; `file` is the packaged path used in messages.
    // Returns false with every problem found in `errors`.
    bool parse(const std::string& text, const std::string& file, std::vector<std::string>& errors);
    // Builds a new copy of the scene's tree; the caller owns it. Null if the scene is empty.
    [[nodiscard]] std::unique_ptr<Node> instantiate() const;
    template <class T>
    [[nodiscard]] std::unique_ptr<T> instantiate_as() const {
        auto n = instantiate();
        if (auto* t = dynamic_cast<T*>(n.get())) {
            n.release();
            return std::unique_ptr<T>(t);
        }
        return nullptr;
    }
    // The class name of the scene's root node ("" if unknown).
    std::string root_class() const;
    // The class name of the node at a path below the root ("." for the root; "" if none).
    std::string class_at(const std::string& path) const;
    // Adds the class of every node this file itself places (not those of instanced scenes).
    void collect_classes(std::set<std::string>& out) const;

    // Loads a scene by packaged path ("Scenes/Levels/1-1" or with ".scene.json").
    static Ref<PackedScene> load(const std::string& path, std::string* error = nullptr);
    // The file name of a packaged scene path.
    static std::string file_of(const std::string& path);

    struct Data;
    static std::string class_at_data(const Data& d, const std::string& path);

private:
    std::unique_ptr<Data> data_;
};

// Packaged paths of every scene file below a packaged folder ("" for the whole tree), over all
// packaged roots, sorted and each once.
std::vector<std::string> list_packaged_scenes(const std::string& packaged_folder = "Scenes");
// Loads every scene file below a packaged folder and returns the errors found (empty: all good).
// With classes_used, also gathers the class of every node that some scene places.
std::vector<std::string> validate_scenes(const std::string& packaged_folder = "Scenes",
                                         std::set<std::string>* classes_used = nullptr);

}  // namespace eng
