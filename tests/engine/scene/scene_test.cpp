/*
 * Loads scene files into live node trees and checks what comes out, using two small classes
 * registered only for these tests. The probe node exposes one property of each kind that the files
 * can set, plus a signal and a method that records what it receives, so connections can be checked
 * by reading the record. Good files come from the fixture folder through a harness, while most
 * faulty ones are short texts parsed directly and matched against the expected message. The last
 * test runs a whole scene twice and compares the dumped states.
 */
#include <gtest/gtest.h>

#include "engine/core/node2d.h"
#include "engine/io/files.h"
#include "engine/scene/packed_scene.h"
#include "engine/testing/harness.h"
#include "engine/core/tween.h"

using namespace eng;

namespace eng {
// A resource that is not a node: it stands in for a sub-resource held by a node, and for a class
// that must be refused as a scene root.
class ProbeShape : public Resource {
    ENG_CLASS(ProbeShape, Resource)
public:
    static void bind(ClassBuilder<ProbeShape>& b) { b.property("size", &ProbeShape::size); }
    Vector2 size;
};
ENG_REGISTER(ProbeShape)

class SceneProbe : public Node2D {
    // The names given in bind() are the ones scene files and error messages use, so renaming one
    // breaks the fixtures and the table of expected errors below.
    ENG_CLASS(SceneProbe, Node2D)
public:
    enum class Mode { SLOW, FAST };
    static void bind(ClassBuilder<SceneProbe>& b) {
        b.property("value", &SceneProbe::value);
        b.property("label", &SceneProbe::label);
        b.property("tint", &SceneProbe::tint);
        // The hint lists the names in the order of the enumerators, so "Fast" stands for the value
        // 1. The same list is quoted in the message for an unknown name.
        b.property("mode", &SceneProbe::mode, PropertyHint::ENUM, "Slow,Fast");
        b.property("shape", &SceneProbe::shape);
        b.property("target", &SceneProbe::target);
        b.property("path", &SceneProbe::path);
        b.method("record", &SceneProbe::record);
        b.signal("hit", &SceneProbe::hit, {"amount"});
    }
    int value = 0;
    std::string label;
    Color tint;
    Mode mode = Mode::SLOW;
    Ref<ProbeShape> shape;
    ObjectRef<Node> target;
    NodePath path;
    Signal<int> hit;
    std::vector<int> got;
    // Keeps the arguments in order of arrival, which shows both how often a connection fired and
    // what it passed on.
    void record(int v) { got.push_back(v); }
};
ENG_REGISTER(SceneProbe)
}  // namespace eng

class SceneFiles : public ::testing::Test {
protected:
    // A new harness is made for each test, as googletest builds the fixture anew every time.
    eng::testing::Harness h{{KESTRIN_TEST_FIXTURES "/scene"}};
};

TEST_F(SceneFiles, LoadsEveryFeature) {
    Node* n = h.load_scene("Level");
    ASSERT_NE(n, nullptr) << (h.messages().empty() ? "" : h.messages()[0]);
    auto* level = dynamic_cast<SceneProbe*>(n);
    // Fatal checks, since everything below reads through this pointer.
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->get_position(), Vector2(16, 32));
    EXPECT_EQ(level->tint.to_html(), "#ff000080");
    EXPECT_EQ(level->mode, SceneProbe::Mode::FAST);
    ASSERT_TRUE(level->shape);
    EXPECT_EQ(level->shape->size, Vector2(12, 14));
    EXPECT_EQ(level->get_meta("theme").as_string(), "Overworld");
    EXPECT_EQ(level->get_meta("spawn").as_vector2(), Vector2(3, 4));
    EXPECT_EQ(level->get_scene_file_path(), "Level.scene.json");

    auto* player = level->get_node_as<SceneProbe>("%Player");
    ASSERT_NE(player, nullptr);
    // An object reference arrives as the node itself, whereas a node path stays as text.
    EXPECT_EQ(level->target.get(), player);
    EXPECT_EQ(level->path.text(), "Player/Hand");
    EXPECT_TRUE(player->is_in_group("Players"));
    EXPECT_EQ(player->get_owner(), level);

    auto* coin_a = level->get_node_as<SceneProbe>("CoinA");
    auto* coin_b = level->get_node_as<SceneProbe>("CoinB");
    ASSERT_TRUE(coin_a && coin_b);
    EXPECT_EQ(coin_a->get_position(), Vector2(48, 0));
    // The class default is 0, so 1 can only have come from the file.
    EXPECT_EQ(coin_a->value, 1);
    EXPECT_EQ(coin_a->get_scene_file_path(), "Prefabs/Coin");
    EXPECT_EQ(coin_a->get_owner(), level);
    auto* sprite_a = coin_a->get_node_as<SceneProbe>("Sprite");
    auto* sprite_b = coin_b->get_node_as<SceneProbe>("Sprite");
    EXPECT_EQ(sprite_a->label, "spin");
    // Both coins come from the same prefab, and only the second one's sprite differs in label and
    // group. A change made for one instance must not leak into the other.
    EXPECT_EQ(sprite_b->label, "still");
    EXPECT_TRUE(sprite_b->is_in_group("Shiny"));
    EXPECT_FALSE(sprite_a->is_in_group("Shiny"));
    EXPECT_EQ(sprite_a->get_owner(), coin_a);  // nodes of an instance belong to its root
    EXPECT_EQ(h.tree().get_node_count_in_group("Coins"), 2u);

    // Connections: the prefab's own, and the level's with binds, unbinds and one-shot.
    sprite_a->hit.emit(9);
    EXPECT_EQ(coin_a->got, (std::vector<int>{9}));
    player->hit.emit(1);
    player->hit.emit(2);
    // The emitted 1 and 2 are dropped and a bound 5 is passed instead, twice. The level's
    // connection is the one-shot: it records 1 and is gone before the second emit.
    EXPECT_EQ(coin_a->got, (std::vector<int>{9, 5, 5}));
    EXPECT_EQ(level->got, (std::vector<int>{1}));
}

TEST_F(SceneFiles, InstancesAreIndependent) {
    auto scene = PackedScene::load("Prefabs/Coin");
    ASSERT_TRUE(scene);
    auto a = scene->instantiate_as<SceneProbe>();
    auto b = scene->instantiate_as<SceneProbe>();
    ASSERT_TRUE(a && b);
    // Changing one instance must touch neither the other nor the values kept in the scene.
    a->value = 50;
    EXPECT_EQ(b->value, 1);
    EXPECT_EQ(scene->class_at("Sprite"), "SceneProbe");
}

TEST_F(SceneFiles, ErrorsNameTheFileAndTheNode) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"{\"root\": {\"name\": \"A\", \"type\": \"Node\",", "x.scene.json: line 1: malformed JSON"},
        {"[1, 2]", "x.scene.json: a scene file must hold a JSON object"},
        {R"({"root": {"name": "A", "type": "NoSuchClass"}})", "x.scene.json: node 'A': unknown class 'NoSuchClass'"},
        {R"({"root": {"name": "A", "type": "SceneProbe", "properties": {"speed": 1}}})",
         "node 'A': unknown property 'speed' of class SceneProbe"},
        {R"({"root": {"name": "A", "type": "SceneProbe", "properties": {"value": "many"}}})",
         "node 'A': property 'value' expects a whole number, got \"many\""},
        {R"({"root": {"name": "A", "type": "SceneProbe", "properties": {"position": [1]}}})",
         "node 'A': property 'position' expects [x, y]"},
        {R"({"root": {"name": "A", "type": "SceneProbe", "properties": {"mode": "Medium"}}})",
         "property 'mode' expects one of Slow,Fast"},
        {R"({"root": {"name": "A", "type": "SceneProbe", "properties": {"shape": {"$sub": "Nope"}}}})",
         "node 'A': unknown sub-resource 'Nope'"},
        {R"({"root": {"name": "A", "type": "Node", "children": [{"name": "B", "instance": "Missing"}]}})",
         "node 'A/B': cannot instance 'Missing'"},
        {R"({"root": {"name": "A", "type": "Node", "children": [{"type": "Node"}]}})", "a node needs a \"name\""},
        {R"({"root": {"name": "A", "type": "ProbeShape"}})", "class 'ProbeShape' is not a node"},
        {R"({"root": {"name": "A", "type": "SceneProbe"}, "connections": [{"from": ".", "signal": "boom", "to": ".", "method": "record"}]})",
         "class SceneProbe has no signal 'boom'"},
        {R"({"root": {"name": "A", "type": "SceneProbe"}, "connections": [{"from": "Gone", "signal": "hit", "to": ".", "method": "record"}]})",
         "node 'Gone': connection from a node that is not in the scene"},
        {R"({"root": {"name": "A", "type": "Node", "colour": 1}})", "node 'A': unknown key \"colour\""},
        {R"({"nodes": {}})", "no \"root\" node"},
    };
    // Each case gets its own scene and error list, so a message left by one text cannot satisfy
    // the next. Parsing alone has to find the fault; nothing is instantiated here.
    for (const auto& c : cases) {
        PackedScene s;
        std::vector<std::string> errors;
        EXPECT_FALSE(s.parse(c.text, "x.scene.json", errors)) << c.text;
        bool found = false;
        // Parsing may report several errors, so the expected text may be part of any of them.
        for (const auto& e : errors) found = found || e.find(c.expect) != std::string::npos;
        EXPECT_TRUE(found) << "expected '" << c.expect << "' in: " << (errors.empty() ? "(none)" : errors[0]);
    }
}

TEST_F(SceneFiles, SelfInstancingSceneIsRefused) {
    std::string err;
    // Without this refusal, instantiating the scene would nest copies of it without end.
    EXPECT_FALSE(PackedScene::load("Bad/SelfLoop", &err));
    EXPECT_NE(err.find("instances itself"), std::string::npos) << err;
}

TEST_F(SceneFiles, ValidatorReportsBadFiles) {
    auto errors = validate_scenes("Bad");
    ASSERT_FALSE(errors.empty());
    // Looks at the first error only, so another faulty file added to that folder could break this
    // check if it is reported earlier.
    EXPECT_NE(errors[0].find("Bad/SelfLoop.scene.json"), std::string::npos) << errors[0];
}

TEST_F(SceneFiles, SameRunTwiceGivesTheSameState) {
    auto run = [] {
        // Each run needs its own harness so that nothing carries over from the first to the
        // second; it hides the fixture's member of the same name.
        eng::testing::Harness h{{KESTRIN_TEST_FIXTURES "/scene"}};
        Node* level = h.load_scene("Level");
        auto* n2d = dynamic_cast<Node2D*>(level);
        auto tw = level->create_tween();
        // A fractional target and an eased curve give positions that would reveal small
        // differences between the runs.
        tw->tween_property(n2d, "position", Vector2(100.5, -3), 0.7).set_trans(TransitionType::SINE);
        h.step(25);
        // The state is turned into text while the harness, and with it the level, still exists.
        return eng::testing::dump_state(level);
    };
    std::string a = run(), b = run();
    EXPECT_EQ(a, b);
    // Guards against two dumps that are equal only because both are empty.
    EXPECT_NE(a.find("Level/CoinB/Sprite (SceneProbe)"), std::string::npos);
}
