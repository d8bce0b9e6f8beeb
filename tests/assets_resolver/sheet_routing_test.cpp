// The scene check that keeps ROM-painted sheets behind the packs.
#include "assets/sheet_routing.h"

#include <gtest/gtest.h>

namespace {

// The list handed to the check. UI/Cursor.png is deliberately absent from it, so the case that
// draws that picture expects no finding.
const std::vector<std::string> SHEETS{"Assets/Sprites/Enemies/Walker.png", "Assets/Sprites/Tilesets/Ground.png"};

// A scene file around one root: its resources and its root's children.
std::string scene(const std::string& resources, const std::string& children, const std::string& root_extra = "") {
    // The arguments are the bare insides of the JSON: resources without their braces, children
    // without their brackets. root_extra lands straight after the root's type, so it has to start
    // with its own comma, as the last case does.
    return R"({"resources": {)" + resources + R"(}, "root": {"name": "Root", "type": "Node2D")" + root_extra +
           R"(, "children": [)" + children + "]}}";
}

// The sheet sits two references away from the node: Sprite names Frames, a frame of Frames names
// Cell, and only Cell's atlas names Walker.png. A check that read just the node's own properties
// would miss it.
const std::string FRAMES =
    R"("Cell": {"type": "AtlasTexture", "properties": {"atlas": "Assets/Sprites/Enemies/Walker.png", "region": [0, 0, 16, 16]}},
       "Frames": {"type": "SpriteFrames", "properties": {"animations": [{"name": "Walk", "frames": [{"texture": {"$sub": "Cell"}}]}]}})";
const std::string SPRITE = R"({"name": "Sprite", "type": "AnimatedSprite2D", "properties": {"sprite_frames": {"$sub": "Frames"}}})";
// The path is relative to the resolver, so "../Sprite" means its sibling. It only hits when SPRITE
// is in the same children list.
const std::string RESOLVER =
    R"({"name": "Resolver", "type": "ResourceSetterNew", "properties": {"node_to_affect": "../Sprite", "property_name": "sprite_frames"}})";
const std::string TILES =
    R"("Tiles": {"type": "TileSet", "properties": {"sources": [{"texture": "Assets/Sprites/Tilesets/Ground.png"}]}})";

// An empty flagged list means the scene must pass. The cases come in pairs that differ in one
// thing, such as a resolver aimed at "../Sprite" or at "../Other", so a failure shows which
// condition was misread.
TEST(SheetRouting, FlagsEveryWayASheetCanBypassThePacks) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> flagged;  // node paths
    } cases[] = {
        {"frames through sub-resources", scene(FRAMES, SPRITE), {"Sprite"}},
        {"a resolver aimed at the sprite", scene(FRAMES, SPRITE + "," + RESOLVER), {}},
        {"a resolver aimed elsewhere",
         scene(FRAMES, SPRITE + R"(, {"name": "R", "type": "ResourceSetter", "properties": {"node_to_affect": "../Other"}})"),
         {"Sprite"}},
        {"a picture named directly",
         scene("", R"({"name": "Icon", "type": "Sprite2D", "properties": {"texture": "Assets/Sprites/Enemies/Walker.png"}})"),
         {"Icon"}},
        {"a pack node", scene("", R"({"name": "Icon", "type": "PackSprite", "properties": {"texture": "Assets/Sprites/Enemies/Walker.png"}})"),
         {}},
        {"a picture the build draws itself",
         scene("", R"({"name": "Icon", "type": "Sprite2D", "properties": {"texture": "Assets/Sprites/UI/Cursor.png"}})"), {}},
        {"an instance's override", R"({"resources": {)" + FRAMES +
                                        R"(}, "root": {"name": "Red", "instance": "Scenes/Walker", "override": {"Body/Sprite": {"properties": {"sprite_frames": {"$sub": "Frames"}}}}}})",
         {"Body/Sprite"}},
        {"shared tile set re-skinned through one of its maps",
         scene(TILES, R"({"name": "A", "type": "TileMapLayer", "properties": {"tile_set": {"$sub": "Tiles"}}},
                        {"name": "B", "type": "TileMapLayer", "properties": {"tile_set": {"$sub": "Tiles"}}},
                        {"name": "Setter", "type": "TilesetTextureSetter", "properties": {"tile_map": "../A"}})"),
         {}},
        {"tile set with no setter", scene(TILES, R"({"name": "A", "type": "TileMapLayer", "properties": {"tile_set": {"$sub": "Tiles"}}})"),
         {"A"}},
        {"the root itself", scene("", "", R"(, "properties": {"texture": "Assets/Sprites/Enemies/Walker.png"})"), {"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = kestrin::unrouted_sheets_in("Scenes/Test.scene.json", c.text, SHEETS);
        // Stops here on a count mismatch, because the loop below indexes c.flagged by the position
        // of each finding.
        ASSERT_EQ(found.size(), c.flagged.size());
        for (size_t i = 0; i < found.size(); ++i) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. For the first case the message must begin "Scenes/Test.scene.json: node
            // 'Sprite' draws Assets/Sprites/", and the rest of its text is free.
            EXPECT_EQ(found[i].rfind("Scenes/Test.scene.json: node '" + c.flagged[i] + "' draws Assets/Sprites/", 0), 0u)
                << found[i];
        }
    }
}

}  // namespace
