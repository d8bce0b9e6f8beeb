// LevelSaver: child "LevelSaver" of the editor scene. It gathers the sublevel in the editor's
// layers (tile cells, the marked entities with their exposed properties, the level's settings
// and its background's options) into the level file and writes level files into the user
// folder. It names entities through EntityIDMapper's class-level map.
#pragma once

#include <string>

#include "editor/level_document.h"
#include "engine/core/node.h"

namespace kestrin {

class LevelEditor;
class Level;
class LevelBG;

class LevelSaver : public eng::Node {
    ENG_CLASS(LevelSaver, eng::Node)
public:
    static void bind(eng::ClassBuilder<LevelSaver>& b);

    // The editor is the saver's parent; the level its sibling "Level", the background that
    // level's child "LevelBG". Null when missing.
    LevelEditor* editor() const;
    Level* level() const;
    LevelBG* background() const;

    // What the editor's layers and level hold now, as plain data.
    SubLevel gather() const;
    // Builds the current sublevel into LevelEditor::level_file (changed in place) at the
    // editor's sub_level_id, replaces "Info" with the given values, sets "Version" and returns
    // the document.
    eng::Variant save_level(const std::string& level_name, const std::string& author,
                            const std::string& description, int difficulty);
    // Writes the document as compact JSON to custom_levels/<file name> (the name cleaned of
    // <, >, :, ?, ! and /) in the user folder; prints "saved". False when it cannot.
    static bool write_file(const eng::Variant& document, const std::string& file_name);

    // The packing of record runs: zlib, Base64 with '%' for '='. Unpacking an invalid text,
    // or one that inflates past the codec's cap, gives "" with a warning.
    static std::string compress_string(const std::string& text);
    static std::string decompress_string(const std::string& text);
};

}  // namespace kestrin
