// Coins: the placed coin (Coin), the coin that pops out of a block (SpinningCoin), and their red
// cousins (RedCoin, SpinningRedCoin), five per level, whose ids are the bits of the challenge
// collection mask. A red coin never counts as a coin.
#pragma once

#include "engine/audio/audio_stream.h"
#include "engine/core/node2d.h"
#include "engine/physics/area_2d.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

class Coin : public eng::Node2D {
    ENG_CLASS(Coin, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<Coin>& b);
    eng::Ref<eng::PackedScene> COIN_SPARKLE;
    eng::Ref<eng::PackedScene> spinning_coin_scene;
    eng::Signal<> collected;

    // A player's area entered the hit area: the coin is taken.
    void area_entered(eng::Area2D* area);
    // Counts the coin (once), then goes: at once, or when its sparkle has finished.
    void collect();
    // Bumped from below: the popped coin takes its place.
    void summon_block_coin();
    // Plays the sparkle as a child; returns it (null without a sparkle scene).
    eng::Node2D* summon_particle();
    bool is_collected() const { return collected_; }

private:
    bool collected_ = false;
    // Frees the coin and, when it is a tile of a tile-map layer, erases that cell.
    void remove_self();
};

class SpinningCoin : public eng::Node2D {
    ENG_CLASS(SpinningCoin, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<SpinningCoin>& b);
    eng::Ref<eng::PackedScene> particle;
    eng::Vector2 velocity{0, -300};

    // The end of its pop: gone, after its sparkle when extra particles are on.
    void vanish();
    eng::Node2D* summon_particle();
    void _ready() override;
    void _physics_process(double delta) override;
};

// The sounds of the red coins, one per red coin of the count (first to fifth).
struct RedCoinSounds {
    // The sound for a count before the pick-up; counts past the table take its last entry.
    static eng::Variant pick(const eng::Array& table, int count);
};

class RedCoin : public eng::Node2D {
    ENG_CLASS(RedCoin, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<RedCoin>& b);
    static constexpr const char* SPINNING_RED_COIN = "Scenes/Prefabs/Entities/Items/SpinningRedCoin";
    int id = 0;
    bool already_collected = false;
    eng::Array sounds;  // the red-coin sound table
    eng::Signal<> collected;

    void on_area_entered(eng::Area2D* area);
    void collect();
    // Bumped from below: a spinning red coin with the same id pops 8 px lower.
    void summon_bounced_coin();
    eng::Node2D* summon_particle();
    void _ready() override;

private:
    bool taken_ = false;
};

class SpinningRedCoin : public eng::Node2D {
    ENG_CLASS(SpinningRedCoin, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<SpinningRedCoin>& b);
    eng::Vector2 velocity{0, -300};
    int id = 0;
    bool already_collected = false;
    eng::Array sounds;

    void vanish();
    void _ready() override;
    void _physics_process(double delta) override;
};

// Shared by the red coins: whether an id is taken in this attempt or in a saved one, and how a
// taken one looks (its "Collected" animation, left out of the game picture's layer).
bool red_coin_taken_before(int id);
void show_red_coin_as_taken(eng::Node2D* coin);

}  // namespace kestrin
