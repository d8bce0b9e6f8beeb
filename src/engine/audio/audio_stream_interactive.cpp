/*
 * Plays two clips as one stream. The stream object stores the clips; each playback it creates owns
 * one sub-playback per clip and forwards its calls to the current one. A switch request only
 * writes an atomic number, which start() and mix() carry out through apply_switch(). A playback
 * takes its clips and lengths when it is built, so later changes to the stream do not reach it.
 */
#include "engine/audio/audio_stream_interactive.h"

#include <cmath>

namespace eng {

ENG_REGISTER(AudioStreamInteractive)

void AudioStreamInteractive::bind(ClassBuilder<AudioStreamInteractive>& b) {
    b.property("clip_0", &AudioStreamInteractive::get_clip0, &AudioStreamInteractive::set_clip0);
    b.property("clip_1", &AudioStreamInteractive::get_clip1, &AudioStreamInteractive::set_clip1);
    b.property("initial_clip", &AudioStreamInteractive::initial_clip, PropertyHint::RANGE, "0,1");
}

void AudioStreamInteractive::set_clip_stream(int clip, Ref<AudioStream> stream) {
    if (clip < 0 || clip >= CLIP_COUNT) {
        push_error("AudioStreamInteractive: no clip " + std::to_string(clip));
        return;
    }
    clips_[clip] = std::move(stream);
}

Ref<AudioStream> AudioStreamInteractive::get_clip_stream(int clip) const {
    return clip >= 0 && clip < CLIP_COUNT ? clips_[clip] : nullptr;
}

std::unique_ptr<AudioStreamPlayback> AudioStreamInteractive::instantiate_playback() const {
    return std::make_unique<AudioStreamPlaybackInteractive>(*this);
}

double AudioStreamInteractive::get_length() const {
    auto s = clips_[initial_clip == 1 ? 1 : 0];
    return s ? s->get_length() : 0.0;
}

// If the initial clip has no stream, the other one is taken. With neither set, clips_[current_]
// stays null and start() leaves the playback not playing.
AudioStreamPlaybackInteractive::AudioStreamPlaybackInteractive(const AudioStreamInteractive& stream) {
    for (int i = 0; i < AudioStreamInteractive::CLIP_COUNT; ++i) {
        if (auto s = stream.get_clip_stream(i)) {
            clips_[i] = s->instantiate_playback();
            lengths_[i] = s->get_length();
        }
    }
    int first = stream.initial_clip == 1 ? 1 : 0;
    if (!clips_[first]) first = 1 - first;
    current_ = first;
    requested_ = first;
}

void AudioStreamPlaybackInteractive::start(double from_seconds) {
    for (auto& c : clips_)
        if (c) c->stop();
    // The clips are already stopped here, so a pending switch only changes the index, and
    // from_seconds decides where the music begins.
    apply_switch();
    playing_ = clips_[current_] != nullptr;
    if (playing_) clips_[current_]->start(from_seconds);
}

// The requested clip is kept, so a later start() plays that one rather than going back to
// initial_clip.
void AudioStreamPlaybackInteractive::stop() {
    for (auto& c : clips_)
        if (c) c->stop();
    playing_ = false;
}

double AudioStreamPlaybackInteractive::get_playback_position() const {
    return clips_[current_] ? clips_[current_]->get_playback_position() : 0.0;
}

void AudioStreamPlaybackInteractive::seek(double seconds) {
    if (clips_[current_]) clips_[current_]->seek(seconds);
}

int AudioStreamPlaybackInteractive::get_loop_count() const {
    return clips_[current_] ? clips_[current_]->get_loop_count() : 0;
}

void AudioStreamPlaybackInteractive::switch_to_clip(int clip) {
    // Refusing empty clips here lets apply_switch() use the new clip without a null test.
    if (clip < 0 || clip >= AudioStreamInteractive::CLIP_COUNT || !clips_[clip]) return;
    requested_ = clip;
}

void AudioStreamPlaybackInteractive::apply_switch() {
    int want = requested_.load();
    if (want == current_) return;
    // Read before the old clip is stopped, while its position still stands.
    double pos = clips_[current_] ? clips_[current_]->get_playback_position() : 0.0;
    bool was_playing = playing_ && clips_[current_] && clips_[current_]->is_playing();
    if (clips_[current_]) clips_[current_]->stop();
    current_ = want;
    // With 70 seconds reached and a new clip of 32 seconds, play goes on at 6. A length of 0 skips
    // the wrap, since fmod has no result for it.
    if (lengths_[current_] > 0.0 && pos >= lengths_[current_]) pos = std::fmod(pos, lengths_[current_]);
    if (was_playing) clips_[current_]->start(pos);
}

int AudioStreamPlaybackInteractive::mix(float* out, int frames, double pitch) {
    if (!playing_) return 0;
    apply_switch();
    int got = clips_[current_]->mix(out, frames, pitch);
    // A short count means the clip has ended; later calls give 0 frames until start() runs again.
    if (got < frames) playing_ = false;
    return got;
}

}  // namespace eng
