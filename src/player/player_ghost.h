// A character drawn outside a level body (picker previews and the replay ghost), and the
// replay ghost itself, which shows one recorded sample per physics tick.
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/sprite_frames.h"

namespace kestrin {

// The name itself, or the first fallback along the player's fallback table that frames has.
std::string fallback_animation(const eng::Ref<eng::SpriteFrames>& frames, const std::string& name);

class PlayerSprite : public eng::AnimatedSprite2D {
    ENG_CLASS(PlayerSprite, eng::AnimatedSprite2D)
public:
    static void bind(eng::ClassBuilder<PlayerSprite>& b);

    int player_id = 0;
    // A power-state index as a digit, used instead of the player's ("" for the player's).
    std::string force_power_state;
    // A character id, used instead of the player's ("" for the player's).
    std::string force_character;
    // The asset resolver that turns the character's sprite-set document into frames; without
    // one the sprite shows nothing.
    eng::ObjectRef<eng::Node> resource_setter;
    // The character shown.
    std::string character;

    // Picks the character and power state, shows that sprite set (none when it does not
    // resolve) and stands it on the origin.
    void update();
    // Plays the name, or its fallback the sprite set has; nothing without a sprite set.
    void play_resolved(const std::string& name);
    // The power index update chose (0 Small, 1 Big, 2 Fire).
    int power_index() const { return power_index_; }

    void _ready() override;

private:
    int power_index_ = 0;
    void stand_on_origin();
};

class PlayerGhost : public eng::Node2D {
    ENG_CLASS(PlayerGhost, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<PlayerGhost>& b);

    // Sample index the level start and delete() set back to 0.
    static inline int idx = 0;
    int get_idx() const { return idx; }
    void set_idx(int v) { idx = v; }
    std::string current_power_state;

    // Shows one sample "x=y=p=a=f=s=l" (or hides the ghost for "" or outside a level). A sample
    // that does not parse, or whose indices fall outside the recording's lists, hides it too.
    void apply_data(const eng::Variant& sample);
    // Forgets the playback position.
    void delete_ghost();
    PlayerSprite* sprite() const;

    void _ready() override;
};

}  // namespace kestrin
