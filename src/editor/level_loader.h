// LevelLoader: child "LevelLoader" of the editor scene. It clears the editor's layers and
// builds one sublevel of LevelEditor::level_file into them: tile cells, entities instanced
// from their scenes (a record of the player scene moves the existing player), their exposed
// properties, the level's settings and its background's options. It reads the id map once,
// when it becomes ready, into its own copy.
#pragma once

#include "editor/entity_id_map.h"
#include "engine/core/node.h"

namespace kestrin {

class LevelEditor;
class Level;
class LevelBG;

class LevelLoader : public eng::Node {
    ENG_CLASS(LevelLoader, eng::Node)
public:
    static void bind(eng::ClassBuilder<LevelLoader>& b);

    // Reads the packaged id map into the loader's copy.
    void _ready() override;

    // The editor is the loader's parent; the level its sibling "Level", the background that
    // level's child "LevelBG". Null when missing.
    LevelEditor* editor() const;
    Level* level() const;
    LevelBG* background() const;

    // Clears the layers, sets the editor's sub_level_id and builds that sublevel of
    // LevelEditor::level_file. A never-saved sublevel leaves the layers empty and the settings
    // as they were; an index outside 0..4 is refused with an error.
    void load_level(int sub_level_index);
    // Empties every layer: entities are freed except the player, which is shown, set to its
    // "Normal" state and moved to (-232, 0); the editor's fixed cells are kept.
    void clear_layers();

    // The loader's copy of the id map (tests may replace it).
    EntityIDMap map;
};

}  // namespace kestrin
