// The enemy base and its components: how a player's touch is sorted, walking and turning,
// every kill path, off-screen removal and the level-end sweep.
#include "enemy_fixture.h"
#include "engine/render/cpu_particles2d.h"
#include "entities/fireball.h"

namespace kestrin::test {
namespace {

using eng::Vector2;

// --- Player contact ----------------------------------------------------------------------------

enum class Touch { NONE, STOMP, HIT, INVINCIBLE, HAMMER };

// One row of the contact table: the player's state at the moment of touch and the one signal it
// should raise. Since y grows downward, the test subtracts above from the enemy's y, so a value of
// 5 puts the player's origin at y = -5 over an enemy standing at 0.
struct ContactCase {
    const char* name;
    double player_vy;
    double above;  // how far the player's origin is above the enemy's
    bool in_water, invincible, hammer_area, has_hammer;
    Touch expected;
};

class ContactTest : public EnemyWorld, public ::testing::WithParamInterface<ContactCase> {};

// Calls the detection's handler directly instead of letting the bodies meet. No tick runs between
// setting the player's state and the call, so a speed of 14.9 reaches the check as exactly 14.9,
// untouched by gravity or by the floor.
TEST_P(ContactTest, SortsTheTouch) {
    const ContactCase& c = GetParam();
    ground(-64, 320);
    Enemy* e = enemy("Stumpel", {128, GROUND});
    Player* p = spawn({40, GROUND});
    tick();
    auto* det = child<EnemyPlayerDetection>(e, "EnemyPlayerDetection");
    ASSERT_NE(det, nullptr);
    Touch got = Touch::NONE;
    int count = 0;
    // All four handlers write the same two locals: got keeps the last signal raised and count
    // shows whether more than one fired. A touch reported as both a stomp and a hit would
    // otherwise pass whenever the expected one came last.
    det->player_stomped_on.connect(det, [&](Player*) { got = Touch::STOMP, ++count; });
    det->player_hit.connect(det, [&](Player*) { got = Touch::HIT, ++count; });
    det->invincible_player_hit.connect(det, [&](Player*) { got = Touch::INVINCIBLE, ++count; });
    det->hammer_player_hit.connect(det, [&](Player*) { got = Touch::HAMMER, ++count; });

    p->set_position({e->get_position().x, e->get_position().y - c.above});
    p->velocity = {0, c.player_vy};
    p->in_water = c.in_water;
    p->is_invincible = c.invincible;
    p->has_hammer = c.has_hammer;
    eng::Area2D* area = p->hitbox();
    if (c.hammer_area) {
        // The player scene's own hammer area when it has one, else a stand-in of that name.
        area = dynamic_cast<eng::Area2D*>(p->find_child("HammerHitbox"));
        if (!area) {
            area = new eng::Area2D();
            area->set_name("HammerHitbox");
            p->add_child(area);
            area->set_owner(p);
        }
    }
    det->area_entered(area);
    EXPECT_EQ(got, c.expected) << c.name;
    // At most one, not exactly one, because the NONE rows expect silence. For the other rows the
    // check on got already proves that a signal came.
    EXPECT_LE(count, 1) << c.name;
}

// The rows sit on both sides of each limit: a fall speed of 15 stomps and 14.9 does not, 5 px
// above stomps and exactly 4 does not. The rest fix the precedence: water rules out a stomp,
// invincibility wins over falling, and a hammer area without the hammer raises nothing, even for
// an invincible player.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactTest,
    ::testing::Values(
        ContactCase{"falling at 15 onto the side", 15, 0, false, false, false, false, Touch::STOMP},
        ContactCase{"falling just under 15", 14.9, 0, false, false, false, false, Touch::HIT},
        ContactCase{"rising but 5 px above", -100, 5, false, false, false, false, Touch::STOMP},
        ContactCase{"rising exactly 4 px above", -100, 4, false, false, false, false, Touch::HIT},
        ContactCase{"standing level", 0, 0, false, false, false, false, Touch::HIT},
        ContactCase{"falling in water", 100, 10, true, false, false, false, Touch::HIT},
        ContactCase{"invincible and falling", 100, 10, false, true, false, false, Touch::INVINCIBLE},
        ContactCase{"hammer area with the hammer", 100, 10, false, false, true, true, Touch::HAMMER},
        ContactCase{"hammer area without it", 100, 10, false, false, true, false, Touch::NONE},
        ContactCase{"invincible hammer area without it", 0, 0, false, true, true, false, Touch::NONE}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so "standing level" becomes standing_level. Two row names that differ only in
        // punctuation would collide. The cast to unsigned char is there because isalnum is
        // undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(EnemyWorld, AreasOfOtherThingsAreIgnored) {
    ground(-64, 320);
    Enemy* e = enemy("Stumpel", {128, GROUND});
    tick();
    auto* det = child<EnemyPlayerDetection>(e, "EnemyPlayerDetection");
    int count = 0;
    det->player_hit.connect(det, [&](Player*) { ++count; });
    det->player_stomped_on.connect(det, [&](Player*) { ++count; });
    auto* stray = world->add_child(new eng::Area2D());
    // Neither an area with no player behind it nor a null one may count as a touch; the handler
    // has to get through both calls quietly.
    det->area_entered(stray);
    det->area_entered(nullptr);
    EXPECT_EQ(count, 0);
}

// A real fall onto a walker, through the physics: flattened, the player bounces and its stomp
// chain pays; the flat stump can not be stomped again and goes 0.5 s later without a corpse.
TEST_F(EnemyWorld, FallingOntoAStumpelFlattensIt) {
    ground(-64, 320);
    auto* e = enemy<Stumpel>("Stumpel", {160, GROUND});
    // The list belongs to the fixture and not to the enemy, and std::list does not move its
    // elements, so this pointer can still be read at the end of the test, after the enemy has
    // gone.
    auto kills = &record_kills(e);
    spawn({40, GROUND});
    tick();
    player->set_position({e->get_position().x, GROUND - 40});
    player->velocity = {0, 60};
    eng::ObjectRef<eng::Node> ref(e);
    int ticks = 0;
    // Upward speed is negative, so the loop ends on the first tick that leaves the player rising,
    // which is the bounce. The cap of 40 keeps a missed contact from looping for ever and is what
    // the assertion below tests.
    while (player->velocity.y >= 0 && ticks < 40) {
        tick();
        ++ticks;
    }
    ASSERT_LT(ticks, 40) << "the player never bounced";
    EXPECT_FALSE(player->is_dead);
    EXPECT_EQ(player->stomp_combo, 1);
    EXPECT_EQ(global->score, 100);
    EXPECT_EQ(DiscoLevel::combo_amount, 1);
    // The flattened stump must still exist here, because the next two checks read its nodes.
    ASSERT_TRUE(ref.is_valid());
    EXPECT_EQ(e->get_node_or_null(eng::NodePath("Hitbox")), nullptr);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(e, "Sprite")->get_animation(), "Stomped");
    // Half a second at 60 ticks per second. Being flattened is not a kill in the sense of the
    // signal: killed stays silent and no corpse appears.
    tick(30);
    EXPECT_TRUE(gone(ref));
    EXPECT_TRUE(kills->empty());
    EXPECT_TRUE(all<EntityGib>().empty());
}

// A walker that runs into a small player hurts it.
TEST_F(EnemyWorld, AWalkerRunningIntoThePlayerHurtsIt) {
    ground(-64, 320);
    enemy("Stumpel", {100, GROUND});
    spawn({70, GROUND});
    // At 32 px/s, 90 ticks carry the walker 48 px, more than the 30 px between the two origins, so
    // they are sure to meet.
    tick(90);
    EXPECT_TRUE(player->is_dead);
}

// --- Walking -----------------------------------------------------------------------------------

TEST_F(EnemyWorld, AWalkerTurnsAtAWallOnceWithinATenthOfASecond) {
    ground(-64, 320);
    box({40, GROUND - 16}, {16, 32});  // a wall whose right face is at x = 48
    auto* e = enemy("Stumpel", {80, GROUND});
    auto* walk = child<BasicEnemyMovement>(e, "BasicEnemyMovement");
    tick();
    EXPECT_EQ(e->direction, -1);
    // Measured after the first tick, once the walker is under way. Three more ticks at 32 px/s
    // make 1.6 px.
    double x0 = e->get_position().x;
    tick(3);
    EXPECT_NEAR(e->get_position().x, x0 - 3 * 32.0 / 60.0, 1e-6) << "32 px/s to the left";
    int ticks = 0;
    while (e->direction == -1 && ticks < 120) tick(), ++ticks;
    ASSERT_EQ(e->direction, 1);
    // The walker's origin turns back about 6 px short of the wall's face at 48, give or take 1 px.
    EXPECT_NEAR(e->get_position().x, 48 + 6, 1.0) << "turned against the wall";
    // A second wall or ledge inside the 0.1 s lock does not turn it back.
    walk->wall_hit();
    EXPECT_EQ(e->direction, 1);
    // Seven ticks are about 0.117 s, just past the 0.1 s lock, so the next wall_hit turns the
    // walker again. Fewer than six would still fall inside it.
    tick(7);
    walk->wall_hit();
    EXPECT_EQ(e->direction, -1);
}

// A walker with a ledge ray turns at the edge of its platform; one without walks off it.
TEST_F(EnemyWorld, ALedgeRayTurnsTheWalkerAtTheEdge) {
    ground(40, 200);
    auto* careful = enemy("StumpelCareful", {64, GROUND});
    // The small platform added next spans x 170 to 190 with its top at y = -40. The walker starts
    // in its middle, 10 px from either edge, and counts as fallen once it is more than 1 px below
    // that top.
    auto* plain = enemy("Stumpel", {180, GROUND - 40});  // above its own ledge further on
    box({180, GROUND - 40 + 8}, {20, 16});
    tick(120);
    EXPECT_EQ(careful->direction, 1) << "turned back at the left edge";
    EXPECT_NEAR(careful->get_position().y, GROUND, 0.5);
    EXPECT_GT(careful->get_position().x, 40.0);
    EXPECT_GT(plain->get_position().y, GROUND - 40 + 1) << "the plain walker fell off";
}

// Second quest: enemies walk at their second-quest speed; an angry stump's doubled speed lasts
// until the component's next tick.
TEST_F(EnemyWorld, SecondQuestSpeedIsSetEveryTick) {
    global->second_quest = true;
    ground(-64, 320);
    // The tough stump: in the second quest it is what a plain one becomes.
    auto* e = enemy<Stumpel>("StumpelTough", {200, GROUND});
    auto* walk = child<BasicEnemyMovement>(e, "BasicEnemyMovement");
    tick(2);
    EXPECT_EQ(walk->move_speed, 36);
    EXPECT_NEAR(e->velocity.x, -36.0, 1e-9);
    e->damage(nullptr);
    // Read before any tick, since the component writes its walking speed again on its next one: 36
    // doubles to 72 here and is back at 36 after a single tick.
    EXPECT_EQ(walk->move_speed, 72);
    tick();
    EXPECT_EQ(walk->move_speed, 36);
}

// --- Kills -------------------------------------------------------------------------------------

enum class Path { DIE, FROM_LEFT, FROM_RIGHT, FROM_LEVEL, HAMMER, STOMP_DIE };

// One way to kill an enemy and what it must leave behind. A direction of 1 means knocked to the
// right and -1 to the left; it is compared with the value carried by killed, so it has no effect
// in a row where emits_killed is false.
struct KillCase {
    const char* name;
    Path path;
    int direction;  // 0: either side
    bool emits_killed;
    GibType gib;
};

class KillTest : public EnemyWorld, public ::testing::WithParamInterface<KillCase> {};

// Kills a fresh walker along one path, tries a second kill before the tick ends, then follows the
// corpse. The enemy is only queued for deletion at first, which is why it can still be called in
// that tick and why its real removal is checked after the next one.
TEST_P(KillTest, LeavesTheRightCorpse) {
    const KillCase& c = GetParam();
    ground(-64, 320);
    auto* e = enemy("Stumpel", {128, GROUND});
    spawn({40, GROUND});
    tick();
    auto& kills = record_kills(e);
    eng::ObjectRef<eng::Node> ref(e);
    auto* obj = world->add_child(new eng::Node2D());
    switch (c.path) {
        case Path::DIE: e->die(); break;
        // The enemy stands at x = 128. A source at 100 is on its left and sends it right (1), one
        // at 150 sends it left (-1), and one at the same x gives no side, so either direction is
        // accepted.
        case Path::FROM_LEFT: obj->set_position({100, GROUND}); e->die_from_object(obj); break;
        case Path::FROM_RIGHT: obj->set_position({150, GROUND}); e->die_from_object(obj); break;
        case Path::FROM_LEVEL: obj->set_position({128, GROUND - 30}); e->die_from_object(obj); break;
        case Path::HAMMER: obj->set_position({150, GROUND}); e->die_from_hammer(obj); break;
        case Path::STOMP_DIE:
            // Goes to the spawner directly, past the enemy's own die methods. The player's stomp
            // chain pays the 100 points, and killed is not emitted.
            child<GibSpawner>(e, "GibSpawner")->stomp_die(player);
            EXPECT_EQ(player->stomp_combo, 1) << "the stomp kill pays through the chain";
            break;
    }
    // A second kill in the same tick changes nothing.
    e->die_from_object(obj);
    EXPECT_TRUE(gone(ref));
    EXPECT_EQ(DiscoLevel::combo_amount, 1);
    EXPECT_EQ(global->score, 100) << "the kill note or the stomp chain pays, once";
    if (c.emits_killed) {
        ASSERT_EQ(kills.size(), 1u);
        if (c.direction != 0)
            EXPECT_EQ(kills[0], c.direction);
        else
            EXPECT_TRUE(kills[0] == -1 || kills[0] == 1);
    } else {
        EXPECT_TRUE(kills.empty());
    }
    auto gibs = all<EntityGib>();
    ASSERT_EQ(gibs.size(), 1u);
    EXPECT_EQ(gibs[0]->gib_type, c.gib);
    tick();
    EXPECT_FALSE(ref.is_valid());
    // Collected again after the tick that freed the enemy, to show that the corpse does not go
    // with it.
    gibs = all<EntityGib>();
    ASSERT_EQ(gibs.size(), 1u) << "the corpse outlives the enemy";
    Vector2 at = gibs[0]->get_position();
    tick(10);
    Vector2 moved = gibs[0]->get_position() - at;
    // A spinning corpse must drift the way killed reported and be turned half round, in either
    // sense, after ten ticks. A dropped one falls straight down, flipped by a scale of -1 in y.
    if (c.gib == GibType::SPIN) {
        EXPECT_EQ(moved.x > 0 ? 1 : -1, kills.empty() ? 1 : kills[0]);
        EXPECT_EQ(std::abs(gibs[0]->visuals->get_rotation_degrees()), 180.0);
    } else {
        EXPECT_EQ(moved.x, 0.0);
        EXPECT_EQ(gibs[0]->get_scale().y, -1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KillTest,
                         ::testing::Values(KillCase{"die", Path::DIE, 0, true, GibType::SPIN},
                                           KillCase{"from_left", Path::FROM_LEFT, 1, true, GibType::SPIN},
                                           KillCase{"from_right", Path::FROM_RIGHT, -1, true, GibType::SPIN},
                                           KillCase{"from_level", Path::FROM_LEVEL, 0, true, GibType::SPIN},
                                           KillCase{"hammer", Path::HAMMER, -1, true, GibType::SPIN},
                                           KillCase{"stomp_die", Path::STOMP_DIE, 0, false, GibType::DROP}),
                         [](const auto& info) { return std::string(info.param.name); });

// The player's fireball, through the physics: the walker flies away from it for its 100 points
// and the fireball bursts.
TEST_F(EnemyWorld, AFireballKillsAWalkerAndBursts) {
    ground(-64, 320);
    auto* e = enemy("Stumpel", {160, GROUND});
    auto& kills = record_kills(e);
    eng::ObjectRef<eng::Node> ref(e);
    auto fb_scene = eng::PackedScene::load("Scenes/Prefabs/Entities/Items/Fireball");
    ASSERT_NE(fb_scene, nullptr);
    auto fb = fb_scene->instantiate_as<FireBall>();
    ASSERT_NE(fb, nullptr);
    fb->direction = 1;
    fb->set_position({110, GROUND - 8});
    // The world takes ownership through release, and the weak reference allows the fireball to be
    // checked after it has removed itself.
    eng::ObjectRef<eng::Node> fb_ref(world->add_child(fb.release()));
    tick(30);
    EXPECT_TRUE(gone(ref));
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0], 1);
    EXPECT_EQ(global->score, 100);
    EXPECT_TRUE(gone(fb_ref));
}

// A block bumped under a walker knocks it out, away from the block's centre.
TEST_F(EnemyWorld, ABumpedBlockKnocksOutTheWalkerOnIt) {
    ground(-64, 320);
    auto* blk = block("Brick", {120, GROUND - 40});
    // The block's centre is at y = -40 and its top 8 px higher, so the walker stands on it at -48.
    // Its x of 126 is right of the block's centre at 120, hence the expected direction of 1.
    auto* e = enemy("Stumpel", {126, GROUND - 48});
    auto& kills = record_kills(e);
    eng::ObjectRef<eng::Node> ref(e);
    tick(3);
    ASSERT_FALSE(gone(ref));
    // Set directly in place of a hit from below. The three quiet ticks before it prove that merely
    // standing on the block does no harm.
    blk->bouncing = true;
    tick();
    EXPECT_TRUE(gone(ref));
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0], 1);
}

// A player with the star knocks a walker away on touch and is not hurt.
TEST_F(EnemyWorld, AnInvinciblePlayerKnocksWalkersAway) {
    ground(-64, 320);
    auto* e = enemy("Stumpel", {120, GROUND});
    auto& kills = record_kills(e);
    spawn({90, GROUND});
    player->is_invincible = true;
    tick(40);
    EXPECT_FALSE(player->is_dead);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0], 1);
}

TEST_F(EnemyWorld, APoofLeavesOnlySmokeAndAGibWithoutPictureRemovesItself) {
    ground(-64, 320);
    auto* e = enemy("Stumpel", {128, GROUND});
    tick();
    child<GibSpawner>(e, "GibSpawner")->summon_gib(1, false, GibType::POOF);
    EXPECT_TRUE(all<EntityGib>().empty());
    EXPECT_EQ(all<eng::CPUParticles2D>().size(), 1u) << "one puff of smoke";
    // This corpse is never given any visuals, so it has nothing to show and must free itself
    // within one tick.
    auto* bare = world->add_child(new EntityGib());
    eng::ObjectRef<eng::Node> ref(bare);
    tick();
    EXPECT_FALSE(ref.is_valid());
}

// --- Leaving the screen and the level-end sweep ------------------------------------------------

TEST_F(EnemyWorld, AnEnemyIsHeldUntilSeenAndRemovedOnceItLeaves) {
    ground(-64, 900);
    auto* ahead = enemy("Stumpel", {600, GROUND});
    auto* near = enemy("Stumpel", {20, GROUND});
    eng::ObjectRef<eng::Node> near_ref(near);
    tick(5);
    EXPECT_EQ(ahead->get_position().x, 600.0) << "off screen it waits";
    EXPECT_LT(near->get_position().x, 20.0);
    // With the first five ticks this makes 65, or about 35 px at 32 px/s: from x = 20 to about
    // -15, beyond the camera's left edge at 0. No player is spawned, so the fixture's camera stays
    // in charge.
    tick(60);
    EXPECT_FALSE(near_ref.is_valid()) << "walked off the left edge and was removed";

    // While an editor edits, nothing is removed.
    auto* editor = world->add_child(new eng::Node());
    global->level_editor = editor;
    auto* kept = enemy("Stumpel", {20, GROUND});
    eng::ObjectRef<eng::Node> kept_ref(kept);
    tick(60);
    EXPECT_TRUE(kept_ref.is_valid());
    global->level_editor = nullptr;
}

TEST_F(EnemyWorld, TheSweepRemovesOnlyWhatIsOnScreen) {
    ground(-64, 900);
    auto* seen = enemy("Stumpel", {100, GROUND});
    auto* quiet = enemy("Stumpel", {60, GROUND});  // its spawner only shows notes
    // Its note appears without the spawner adding points, yet the sweep still pays 500 for it.
    // With the 500 for seen, that makes the 1000 expected below and shows that the sweep's points
    // do not depend on this switch.
    child<eng::Node>(quiet, "ScoreNoteSpawner")->set("add_score", false);
    auto* mute = enemy("Stumpel", {220, GROUND});
    // With no note spawner the enemy is still swept away, but it brings neither a note nor points.
    mute->score_note_adder = nullptr;
    auto* spared = enemy("Stumpel", {140, GROUND});
    spared->ignore_flag_die = true;
    auto* unseen = enemy("Stumpel", {700, GROUND});
    auto* blind = enemy("Stumpel", {180, GROUND});
    // Without its on-screen notifier the enemy can't be known to be visible, so the sweep leaves
    // it alone although it stands in the picture.
    blind->on_screen_enabler = nullptr;
    tick();
    auto kills = &record_kills(seen);
    eng::ObjectRef<eng::Node> seen_ref(seen), spared_ref(spared), unseen_ref(unseen), blind_ref(blind),
        quiet_ref(quiet), mute_ref(mute);
    h.tree().call_group("Enemies", "flag_die");
    tick();
    EXPECT_EQ(global->score, 1000) << "500 once for each swept enemy with a note spawner";
    EXPECT_EQ(notes(), (std::vector<std::string>{"500", "500"})) << "a note for each swept enemy with a spawner";
    EXPECT_FALSE(seen_ref.is_valid());
    EXPECT_FALSE(quiet_ref.is_valid());
    EXPECT_FALSE(mute_ref.is_valid());
    EXPECT_TRUE(spared_ref.is_valid());
    EXPECT_TRUE(unseen_ref.is_valid());
    EXPECT_TRUE(blind_ref.is_valid());
    // Being swept is not a kill: no signal, no corpse and no step in the combo.
    EXPECT_TRUE(kills->empty());
    EXPECT_TRUE(all<EntityGib>().empty());
    EXPECT_EQ(DiscoLevel::combo_amount, 0);
}

}  // namespace
}  // namespace kestrin::test
