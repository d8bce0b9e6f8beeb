// The coin heaven trip: the bonus sky level (CoinHeaven), the main level's return point
// (CoinHeavenWarpPoint), the component that sends a coin heaven elsewhere on return
// (CoinHeavenDestinationSetter) and the challenge bonus for taking every coin
// (AllCoinsCollectedCheck). The trip itself is carried by Level's vine_* fields.
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "level/level.h"

namespace kestrin {

class Player;

// Every coin collected in challenge mode: after 1 s the banner and the bonus tune, after 1 s more
// 10000 points tallied over 2 s, then 1 s; in every case one frame, then `checked`.
class AllCoinsCollectedCheck : public eng::Node {
    ENG_CLASS(AllCoinsCollectedCheck, eng::Node)
public:
    static constexpr int64_t BONUS = 10000;
    static void bind(eng::ClassBuilder<AllCoinsCollectedCheck>& b);
    eng::Signal<> checked;
    // Runs the check; completes after `checked` was emitted.
    eng::Task check();
    // Whether the bonus applies now (no coin left in group "Coins", challenge mode).
    bool all_collected() const;
};

// The level class of a coin heaven: falling out does not kill, and warp_back takes the players home.
class CoinHeaven : public Level {
    ENG_CLASS(CoinHeaven, Level)
public:
    static void bind(eng::ClassBuilder<CoinHeaven>& b);
    eng::ObjectRef<AllCoinsCollectedCheck> all_coins_check;
    // The way home has begun (a second exit or fall does not start it again, nor a second bonus).
    bool warping = false;
    // Freezes the player, runs the all-coins check, waits 1 s and changes to vine_return_level.
    void warp_back(eng::Object* player);
    void _ready() override;

private:
    eng::Task warp_back_step(eng::ObjectRef<Player> player);
};

// The return point of a main level: sets the coin heaven its vine leads to and, when the players
// come back from it, puts them here.
class CoinHeavenWarpPoint : public eng::Node2D {
    ENG_CLASS(CoinHeavenWarpPoint, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CoinHeavenWarpPoint>& b);
    std::string heaven_scene;
    void _ready() override;
};

// Sends the players of its coin heaven to destination_scene instead of the level they came from.
class CoinHeavenDestinationSetter : public eng::Node {
    ENG_CLASS(CoinHeavenDestinationSetter, eng::Node)
public:
    static void bind(eng::ClassBuilder<CoinHeavenDestinationSetter>& b);
    std::string destination_scene;
    void _ready() override;
};

}  // namespace kestrin
