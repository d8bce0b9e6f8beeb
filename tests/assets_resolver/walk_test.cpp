// The variation walk: which leaf each run state, forced value and link reaches, and how random
// choices stay out of the shared cache.
#include <functional>
#include <set>

#include "engine/io/json.h"
#include "engine/platform/random.h"
#include "frontend/wispel_race_handler.h"
#include "resolver_fixture.h"

namespace {

using kestrin::Global;
using kestrin::ResourceSetterNew;

// One row of the table. The tree is the inside of "variations", without that wrapper; state
// changes the live run first, forced then overrides parts of it, and expected is the "source" of
// the leaf reached.
struct WalkCase {
    const char* name;
    const char* tree;
    std::function<void(Global&)> state;
    eng::Dictionary forced;
    const char* expected;
};

// Every theme the level knows, plus one branching per other step of the walk.
const char* const THEMES = R"({
  "Underground": {"source": "ug"},
  "Castle": {"link": "Underground"},
  "Overworld": {"Night": {"source": "ow_night"}, "source": "ow_day"},
  "default": {"source": "other"}})";
// KTR1 doubles as the fallback: KTRQ has no member here, so the walk takes "k1".
const char* const CAMPAIGNS = R"({"KTRVX": {"source": "vx"}, "KTR1": {"source": "k1"}})";
// The key is "World" followed by the number, sign included, so -1 looks for "World-1". World 7 has
// no member and falls back to World1.
const char* const WORLDS =
    R"({"World-1": {"source": "minus"}, "World1": {"source": "w1"}, "World4": {"source": "w4"}})";
// Needs several steps in a row: time first, then theme inside Night, then world inside the theme's
// "default". The "source" beside World2 is where a walk with any other world would stop.
const char* const NESTED =
    R"({"Night": {"Castle": {"source": "castle_night"}, "default": {"World2": {"source": "night_w2"}, "source": "night"}},
  "source": "day"})";
// With no theme, campaign or world members, the walk goes on to the later steps. Level, room and
// game mode must be tried before the character, since "Character:default" would match in those
// rows too and give "char_default".
const char* const LATER = R"({
  "Level2": {"source": "l2"},
  "CoinHeaven": {"source": "heaven"},
  "GameMode:Challenge": {"source": "challenge"},
  "Character:Yarrel": {"source": "yarrel"},
  "Character:default": {"source": "char_default"},
  "source": "plain"})";

// A function static, because the suite registration below calls this while globals are still being
// initialised. The table is then built on first use and the reference stays valid for the whole
// run.
const std::vector<WalkCase>& cases() {
    static const std::vector<WalkCase> all = {
        {"theme member", THEMES, [](Global& g) { g.set_level_theme("Underground"); }, {}, "ug"},
        {"theme without member takes default",
         THEMES,
         [](Global& g) { g.set_level_theme("Snow"); },
         {},
         "other"},
        {"link to a sibling", THEMES, [](Global& g) { g.set_level_theme("Castle"); }, {}, "ug"},
        {"night branch", THEMES, [](Global& g) { g.set_theme_time("Night"); }, {}, "ow_night"},
        {"day passes a node with only Night", THEMES, [](Global&) {}, {}, "ow_day"},
        {"forced theme beats the live one", THEMES, [](Global&) {}, {{"Theme", "Castle"}}, "ug"},
        {"forced time", THEMES, [](Global&) {}, {{"Time", "Night"}}, "ow_night"},
        {"campaign member", CAMPAIGNS, [](Global& g) { g.current_campaign = "KTRVX"; }, {}, "vx"},
        {"campaign without member takes KTR1",
         CAMPAIGNS,
         [](Global& g) { g.current_campaign = "KTRQ"; },
         {},
         "k1"},
        {"forced campaign", CAMPAIGNS, [](Global&) {}, {{"Campaign", "KTRVX"}}, "vx"},
        {"minus world", WORLDS, [](Global& g) { g.world_num = -1; }, {}, "minus"},
        {"world without member takes World1", WORLDS, [](Global& g) { g.world_num = 7; }, {}, "w1"},
        {"forced world as a JSON number", WORLDS, [](Global&) {}, {{"World", 4.0}}, "w4"},
        {"night branches by theme again",
         NESTED,
         [](Global& g) {
             g.set_theme_time("Night");
             g.set_level_theme("Castle");
         },
         {},
         "castle_night"},
        {"a theme node branches by world",
         NESTED,
         [](Global& g) {
             // The theme stays Overworld, which Night has no member for. The walk therefore enters
             // "default" and finds World2 there.
             g.set_theme_time("Night");
             g.world_num = 2;
         },
         {},
         "night_w2"},
        {"level", LATER, [](Global& g) { g.level_num = 2; }, {}, "l2"},
        {"room", LATER, [](Global& g) { g.current_room = Global::COIN_HEAVEN; }, {}, "heaven"},
        {"game mode", LATER, [](Global& g) { g.current_game_mode = Global::CHALLENGE; }, {}, "challenge"},
        {"character of slot 0", LATER, [](Global& g) { g.set_player_character(0, 1); }, {}, "yarrel"},
        {"character index past the table",
         LATER,
         [](Global& g) { g.set_player_character(0, 99); },
         {},
         "char_default"},
        {"character without member",
         LATER,
         [](Global& g) { g.set_player_character(0, 2); },
         {},
         "char_default"},
        {"forced race colour",
         R"({"RaceWispel:3": {"source": "wispel3"}, "RaceWispel:0": {"source": "w0"}})",
         [](Global&) {},
         {{"RaceWispel", 3.0}},
         "wispel3"},
        {"live race colour is colour 0",
         R"({"RaceWispel:3": {"source": "wispel3"}, "RaceWispel:0": {"source": "w0"}})",
         [](Global&) {},
         {},
         "w0"},
        {"live race colour without member falls back to colour 0",
         R"({"RaceWispel:3": {"source": "wispel3"}, "RaceWispel:0": {"source": "w0"}})",
         [](Global&) { kestrin::WispelRaceHandler::wispel_colour = 2; },
         {},
         "w0"},
        {"live race colour with member",
         R"({"RaceWispel:3": {"source": "wispel3"}, "RaceWispel:0": {"source": "w0"}})",
         [](Global&) { kestrin::WispelRaceHandler::wispel_colour = 3; },
         {},
         "wispel3"},
        {"link naming nothing stays",
         R"({"Overworld": {"link": "Nowhere"}, "source": "top"})",
         [](Global&) {},
         {},
         "top"},
        {"empty choices pass", R"({"choices": [], "source": "top"})", [](Global&) {}, {}, "top"},
    };
    return all;
}

// The parameter is an index into cases(), so the row's name has to be added to failures by
// SCOPED_TRACE.
class WalkTable : public ResolverFixture, public ::testing::WithParamInterface<size_t> {};

// Walks the tree directly on a resolver that has no document and is not in the scene, so a failure
// points at the walk and not at loading.
TEST_P(WalkTable, ReachesLeaf) {
    const WalkCase& c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    c.state(*global);
    ResourceSetterNew r;
    r.force_properties = c.forced;
    eng::JsonParse tree = eng::json_parse(c.tree);
    // A typing mistake in a row's JSON shows up here with the parser's message, not as a wrong
    // leaf.
    ASSERT_TRUE(tree.ok()) << tree.error;
    eng::Dictionary leaf = r.get_variation_json(tree.value.as_dictionary());
    EXPECT_EQ(leaf.get("source").as_string(), c.expected);
    // The colour is static and SetUp does not reset it. Left at 3, it would carry over into the
    // later rows that run in the same process.
    kestrin::WispelRaceHandler::wispel_colour = 0;
}
// Range leaves out its end, so the last index is size() - 1. The cast on 0 gives both bounds the
// size_t type the fixture expects.
INSTANTIATE_TEST_SUITE_P(Resolver, WalkTable, ::testing::Range(size_t(0), cases().size()));

// Pack options choose by the options file of the pack that supplied the document.
TEST_F(ResolverFixture, PackOptionsChooseByTheSupplyingPack) {
    // The pack's copy drops the leading "Assets/" and stands in for this document. none.png is
    // never written, so a walk of the packaged version could not produce one of the colours below.
    packaged("Assets/Test/Opt.json", R"({"variations": {"source": "none.png"}})");
    in_pack("A", "Test/Opt.json",
            R"({"variations": {"config:Style": {"Old": {"source": "old.png"}, "New": {"link": "fresh"}},
                              "fresh": {"source": "new.png"}, "source": "plain.png"}})");
    // One colour for each leaf: red for Old, green for New through its link, white for the plain
    // source.
    in_pack("A", "Test/old.png", png(RED));
    in_pack("A", "Test/new.png", png(GREEN));
    in_pack("A", "Test/plain.png", png(WHITE));
    // Style "New" leads to config:Style, then New, then the link "fresh", which names a member
    // beside config:Style and not one beside New. That ends at new.png, hence green.
    in_pack("A", "config.json", R"({"options": {"Style": "New"}, "value_keys": {"Style": ["Old", "New"]}})");
    enable({"A", "BaseAssets"});
    auto* r = resolver("Assets/Test/Opt.json", ResourceSetterNew::TEXTURE, "");
    auto tex = std::dynamic_pointer_cast<eng::Texture2D>(r->get_resource(r->get_resource_json()));
    EXPECT_EQ(r->current_resource_pack, "A");
    EXPECT_EQ(colour_of(tex), GREEN);

    in_pack("A", "config.json", "{ not json");
    // The same resolver is asked again after its options file changed on disk, so results cached
    // from the first request have to go.
    ResourceSetterNew::clear_cache();
    r->get_resource(r->get_resource_json());
    EXPECT_TRUE(h.logged("Error parsing Config File! (A)"));
    // The options read earlier must not survive the failed parse, or Style "New" would still
    // apply.
    EXPECT_TRUE(r->config_to_use.empty());

    eng::fs::remove_file(h.user_dir() + "/resource_packs/A/config.json");
    ResourceSetterNew::clear_cache();
    auto plain = std::dynamic_pointer_cast<eng::Texture2D>(r->get_resource(r->get_resource_json()));
    EXPECT_TRUE(h.logged("resource pack to use: A"));
    EXPECT_EQ(colour_of(plain), WHITE) << "without options the walk passes the option member";
}

// Resolvers that meet "choices" pick with their own generator: never cached, different picks
// within one frame, and the game's shared sequence is left alone.
TEST_F(ResolverFixture, RandomChoicesAreNeverCachedAndIndependent) {
    // The pictures get the colours 0xff000001 to 0xff000008. They all differ, and none is 0, which
    // colour_of returns for a missing texture.
    for (int i = 0; i < 8; ++i)
        packaged("Assets/Test/c" + std::to_string(i) + ".png", png(0xff000000u | uint32_t(i + 1)));
    packaged("Assets/Test/Pick.json",
             R"({"variations": {"choices": [{"source": "c0.png"}, {"source": "c1.png"}, {"source": "c2.png"},
                 {"source": "c3.png"}, {"source": "c4.png"}, {"source": "c5.png"}, {"source": "c6.png"},
                 {"source": "c7.png"}]}})");
    // Notes the first number after seed 42, then rewinds. If a resolver drew from the shared
    // generator, the randi below would return a later number.
    eng::rng::seed(42);
    uint32_t expected_next = eng::rng::randi();
    eng::rng::seed(42);

    std::set<uint32_t> picked;
    std::vector<ResourceSetterNew*> all;
    // Each resolver has a target of its own, and the texture is already set when resolver()
    // returns, so all 16 picks are read without advancing a frame.
    for (int i = 0; i < 16; ++i) {
        eng::Sprite2D* target = nullptr;
        all.push_back(resolver("Assets/Test/Pick.json", ResourceSetterNew::TEXTURE, "texture", &target));
        picked.insert(colour_of(target->get_texture()));
    }
    // Sixteen even picks among eight pictures would all agree only about once in 8^15 tries.
    EXPECT_GT(picked.size(), 1u) << "every resolver of the frame picked the same choice";
    EXPECT_EQ(eng::rng::randi(), expected_next) << "the shared random sequence moved";
    for (auto* r : all) EXPECT_TRUE(r->is_random);
    // A stored entry would hand one resolver's pick to every later one with the same document and
    // mode.
    EXPECT_FALSE(ResourceSetterNew::cache.count(
        ResourceSetterNew::cache_key("Assets/Test/Pick.json", ResourceSetterNew::TEXTURE)));
    // One resolver picks anew on each update.
    std::set<const eng::Resource*> results;
    for (int i = 0; i < 12; ++i) results.insert(all[0]->get_resource(all[0]->get_resource_json()).get());
    EXPECT_GT(results.size(), 1u);
}

}  // namespace
