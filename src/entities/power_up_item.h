// Items that come out of blocks and change the player: the PowerUpItem base (the rise out of a
// block, the hop off a bouncing block, the pick-up by a player's area) and its members: the
// mushroom with its poison and extra-life kinds (metadata "is_poison" / "is_oneup"), the star,
// the hammer, the clock and the Wespin bee. The fire flower is a plain PowerUpItem giving "Fire".
#pragma once

#include <string>

#include "engine/core/task.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"

namespace kestrin {

class Player;
class ScoreNoteSpawner;

class PowerUpItem : public eng::CharacterBody2D {
    ENG_CLASS(PowerUpItem, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<PowerUpItem>& b);
    PowerUpItem();

    std::string power_up_state = "Big";
    int direction = 1;

    eng::Signal<> collected;
    eng::Signal<double> physics_tick;

    // A player takes the item: `collected`, the player's power-up, gone at the end of the frame.
    virtual void collect_item(Player* player);
    // Entry of the pick-up area: an area that belongs to a player collects the item (once).
    virtual void on_area_entered(eng::Area2D* area);
    // Rises out of the block it was placed in: shown behind the block, up 15 px over 1 s, then
    // free to move (and off a track rider the block was riding).
    void block_dispense_tween();
    // Hops away from a bouncing block (to the left when exactly above its centre).
    void block_bounce_up(eng::Node2D* block);
    // True while the rise out of a block runs.
    bool is_rising() const { return rising_; }

    // The base tick: emits physics_tick for the scene's movement component.
    void _physics_process(double delta) override;

protected:
    // The player an area belongs to, or null.
    static Player* player_of(eng::Area2D* area);
    ScoreNoteSpawner* note_spawner() const;
    // Shows a note of `amount` through the item's spawner; with add, the score takes it even
    // when the spawner does not add its amounts.
    void note(int64_t amount, bool add);
    void play_sfx_here(const std::string& name);
    // Takes the pick-up once: false when the item was already taken.
    bool take();

private:
    bool rising_ = false;
    bool taken_ = false;
    eng::Task rise_step();
};

// An item that walks: gravity, turning at walls, its own speed (never the second quest's).
// A child named "BasicEnemyMovement" that has `handle_movement` walks it instead.
class WalkingItem : public PowerUpItem {
    ENG_CLASS(WalkingItem, PowerUpItem)
public:
    static void bind(eng::ClassBuilder<WalkingItem>& b);
    int move_speed = 60;
    bool bounce_on_land = false;
    int bounce_height = -200;
    // One tick of walking.
    void walk(double delta);
    void _physics_process(double delta) override;
};

class SuperMushroom : public WalkingItem {
    ENG_CLASS(SuperMushroom, WalkingItem)
public:
    static void bind(eng::ClassBuilder<SuperMushroom>& b);
    void on_area_entered(eng::Area2D* area) override;
    // The extra life: a life, or 2000 points in the timed modes and with infinite lives.
    void give_life(Player* player);
};

class SuperStar : public WalkingItem {
    ENG_CLASS(SuperStar, WalkingItem)
public:
    static void bind(eng::ClassBuilder<SuperStar>& b);
    SuperStar();
    void collect_item(Player* player) override;
};

class HammerItem : public PowerUpItem {
    ENG_CLASS(HammerItem, PowerUpItem)
public:
    static void bind(eng::ClassBuilder<HammerItem>& b);
    void collect_item(Player* player) override;
};

// The clock adds 100 to the level clock; it stays until its LabelAnimation has played "Appear".
class ClockItem : public PowerUpItem {
    ENG_CLASS(ClockItem, PowerUpItem)
public:
    static void bind(eng::ClassBuilder<ClockItem>& b);
    void collect_item(Player* player) override;
};

class Wespin : public PowerUpItem {
    ENG_CLASS(Wespin, PowerUpItem)
public:
    static void bind(eng::ClassBuilder<Wespin>& b);
    void collect_item(Player* player) override;
};

}  // namespace kestrin
