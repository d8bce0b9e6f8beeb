// PackStreamPlayer: a non-positional sound player that follows the resource packs. It keeps
// the stream it was given in its scene and plays the enabled packs' version of it, looked up
// again when it becomes ready and at every level theme change (the pack page and the debug
// reload announce pack changes that way).
#pragma once

#include "engine/audio/audio_stream_player.h"

namespace kestrin {

class PackStreamPlayer : public eng::AudioStreamPlayer {
    ENG_CLASS(PackStreamPlayer, eng::AudioStreamPlayer)
public:
    // Replaces the stream by the packs' version of the remembered one.
    void update_stream();
    // The stream the player was first given (the packaged one), or null.
    eng::Ref<eng::AudioStream> get_original_stream() const { return original_; }

    void _ready() override;

private:
    eng::Ref<eng::AudioStream> original_;
};

}  // namespace kestrin
