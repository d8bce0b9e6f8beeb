/*
 * Mixes all active voices into one stereo output under a single mutex. mix() cuts a request into
 * blocks; mix_block() renders each voice into its bus buffer, filters the music bus if the muffle
 * is on, then folds the buses into Master. Main-thread setters change voices and buses under the
 * same lock, so a change lands between whole mix() calls. Voices that end leave their handler in
 * finished_, and dispatch_finished() runs these later without the lock.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {
constexpr int BLOCK = 512;
}

// -80 dB maps to exactly zero instead of 0.0001, so the lowest setting is truly silent; -20 dB
// gives 0.1. The inverse returns -80 for 0.0001 and below, which also avoids the logarithm of
// zero.
float db_to_linear(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }
float linear_to_db(float gain) { return gain <= 0.0001f ? -80.0f : 20.0f * std::log10(gain); }

AudioServer& AudioServer::get() {
    static AudioServer server;
    return server;
}

AudioServer::AudioServer() {
    buses_[BUS_MASTER].name = "Master";
    buses_[BUS_MUSIC].name = "Music";
    buses_[BUS_SFX].name = "SFX";
    // Each buffer holds one block of 512 stereo frames, 1024 floats. They are sized once here, so
    // mix_block() must never be asked for more than BLOCK frames.
    for (auto& b : bus_buf_) b.resize(BLOCK * 2);
    voice_buf_.resize(BLOCK * 2);
    muffle_.design_lowpass(muffle_cutoff_, MIX_RATE);
}

int AudioServer::get_bus_index(std::string_view name) const {
    for (int i = 0; i < BUS_COUNT; ++i)
        if (buses_[size_t(i)].name == name) return i;
    return -1;
}

std::string AudioServer::get_bus_name(int bus) const {
    return bus >= 0 && bus < BUS_COUNT ? buses_[size_t(bus)].name : std::string();
}

#define ENG_CHECK_BUS(bus, ret)                                                 \
    if ((bus) < 0 || (bus) >= BUS_COUNT) {                                      \
        push_error("AudioServer: no audio bus " + std::to_string(bus));          \
        return ret;                                                             \
    }

void AudioServer::set_bus_volume_linear(int bus, float gain) {
    ENG_CHECK_BUS(bus, )
    std::lock_guard lock(mutex_);
    // Negative gains are raised to zero, since they would invert the signal instead of silencing
    // it.
    buses_[size_t(bus)].gain = std::max(0.0f, gain);
}
float AudioServer::get_bus_volume_linear(int bus) const {
    ENG_CHECK_BUS(bus, 0.0f)
    std::lock_guard lock(mutex_);
    return buses_[size_t(bus)].gain;
}
void AudioServer::set_bus_volume_db(int bus, float db) { set_bus_volume_linear(bus, db_to_linear(db)); }
float AudioServer::get_bus_volume_db(int bus) const { return linear_to_db(get_bus_volume_linear(bus)); }
void AudioServer::set_bus_mute(int bus, bool mute) {
    ENG_CHECK_BUS(bus, )
    std::lock_guard lock(mutex_);
    buses_[size_t(bus)].mute = mute;
}
bool AudioServer::is_bus_mute(int bus) const {
    ENG_CHECK_BUS(bus, false)
    std::lock_guard lock(mutex_);
    return buses_[size_t(bus)].mute;
}

void AudioServer::set_bus_effect_enabled(int bus, int effect, bool enabled) {
    if (bus != BUS_MUSIC || effect != 0) {
        push_error("AudioServer: bus " + std::to_string(bus) + " has no effect " + std::to_string(effect));
        return;
    }
    std::lock_guard lock(mutex_);
    // Starting from a clean filter keeps the first muffled block free of old state.
    if (enabled && !muffle_on_) muffle_.reset();
    muffle_on_ = enabled;
}
bool AudioServer::is_bus_effect_enabled(int bus, int effect) const {
    if (bus != BUS_MUSIC || effect != 0) return false;
    std::lock_guard lock(mutex_);
    return muffle_on_;
}
void AudioServer::set_muffle_cutoff_hz(double hz) {
    std::lock_guard lock(mutex_);
    // The upper limit is 48000 * 0.45 = 21600 Hz, below the 24000 Hz Nyquist limit where the
    // filter design breaks down. Redesigning leaves the filter's history alone, so the cutoff can
    // move while music plays.
    muffle_cutoff_ = std::clamp(hz, 20.0, MIX_RATE * 0.45);
    muffle_.design_lowpass(muffle_cutoff_, MIX_RATE);
}
double AudioServer::get_muffle_cutoff_hz() const {
    std::lock_guard lock(mutex_);
    return muffle_cutoff_;
}

// Second-order Butterworth low-pass (bilinear transform).
void AudioServer::Biquad::design_lowpass(double cutoff, double rate) {
    double w0 = TAU * cutoff / rate;
    // This alpha is sin(w0) / (2 * Q) with Q = sqrt(0.5), the Butterworth value. All coefficients
    // are divided by a0, so process() needs no division, and the gain at 0 Hz works out to exactly
    // 1.
    double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * std::sqrt(0.5));
    double a0 = 1.0 + alpha;
    b0 = (1.0 - cw) / 2.0 / a0;
    b1 = (1.0 - cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}

void AudioServer::Biquad::process(float* stereo, int frames) {
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            double x = stereo[2 * i + c];
            // Transposed direct form II, with separate history for each channel. The order
            // matters: z1 takes the old z2, so z2 must be updated last.
            double y = b0 * x + z1[c];
            z1[c] = b1 * x - a1 * y + z2[c];
            z2[c] = b2 * x - a2 * y;
            stereo[2 * i + c] = float(y);
        }
    }
}

// The caller must hold mutex_. The pointer aims into voices_ and is invalid after the next
// push_back or erase, so it must not be kept past the lock.
AudioServer::Voice* AudioServer::find(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}
const AudioServer::Voice* AudioServer::find(VoiceId id) const {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

// Ids count up from 1 and are not reused, so 0 can mean that nothing was started, and an old id
// cannot reach a newer voice. An unknown bus falls back to Master, because mix_block() indexes the
// bus buffers without checking.
AudioServer::VoiceId AudioServer::play(std::shared_ptr<AudioStreamPlayback> playback, int bus, float gain_left,
                                       float gain_right, double pitch, std::function<void()> on_finished) {
    if (!playback) return 0;
    if (bus < 0 || bus >= BUS_COUNT) bus = BUS_MASTER;
    std::lock_guard lock(mutex_);
    Voice v;
    v.id = next_voice_++;
    v.playback = std::move(playback);
    v.bus = bus;
    v.gain_l = gain_left;
    v.gain_r = gain_right;
    v.pitch = pitch;
    v.on_finished = std::move(on_finished);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void AudioServer::stop(VoiceId voice) {
    // It is declared before the lock guard because locals are destroyed in reverse order: the
    // mutex is released first, then the playback.
    std::shared_ptr<AudioStreamPlayback> dead;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->id == voice) {
            dead = std::move(it->playback);
            voices_.erase(it);
            return;
        }
    }
}

void AudioServer::set_voice_paused(VoiceId voice, bool paused) {
    std::lock_guard lock(mutex_);
    if (auto* v = find(voice)) v->paused = paused;
}
void AudioServer::set_voice_gains(VoiceId voice, float gain_left, float gain_right) {
    std::lock_guard lock(mutex_);
    if (auto* v = find(voice)) {
        v->gain_l = gain_left;
        v->gain_r = gain_right;
    }
}
void AudioServer::set_voice_pitch(VoiceId voice, double pitch) {
    std::lock_guard lock(mutex_);
    if (auto* v = find(voice)) v->pitch = pitch;
}
void AudioServer::set_voice_bus(VoiceId voice, int bus) {
    // An invalid bus leaves the voice where it was, which keeps v.bus a valid buffer index for
    // mix_block().
    if (bus < 0 || bus >= BUS_COUNT) return;
    std::lock_guard lock(mutex_);
    if (auto* v = find(voice)) v->bus = bus;
}
bool AudioServer::is_voice_active(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    return find(voice) != nullptr;
}
double AudioServer::get_voice_position(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(voice);
    return v ? v->playback->get_playback_position() : 0.0;
}
void AudioServer::seek_voice(VoiceId voice, double seconds) {
    std::lock_guard lock(mutex_);
    if (auto* v = find(voice)) v->playback->seek(seconds);
}
// fn must not call back into AudioServer methods that lock: the mutex is not recursive. It should
// also be brief, since the audio thread waits for it in mix().
void AudioServer::with_playback(VoiceId voice, const std::function<void(AudioStreamPlayback&)>& fn) {
    std::lock_guard lock(mutex_);
    if (auto* v = find(voice)) fn(*v->playback);
}
size_t AudioServer::get_voice_count() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void AudioServer::mix(float* out, int frames) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        // A request of 1024 frames becomes two blocks of 512, and one of 800 becomes 512 and 288.
        // The lock is held across all of them.
        int n = std::min(frames, BLOCK);
        mix_block(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void AudioServer::mix_block(float* out, int frames) {
    for (auto& b : bus_buf_) std::fill(b.begin(), b.begin() + 2 * frames, 0.0f);
    // The index advances only for voices that stay; after an erase the next voice has moved into
    // slot i.
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        if (v.paused) {
            ++i;
            continue;
        }
        int got = v.playback->mix(voice_buf_.data(), frames, v.pitch);
        float* dst = bus_buf_[size_t(v.bus)].data();
        // Only the frames actually written are added. Beyond them voice_buf_ still holds samples
        // from earlier use.
        for (int k = 0; k < got; ++k) {
            dst[2 * k] += voice_buf_[size_t(2 * k)] * v.gain_l;
            dst[2 * k + 1] += voice_buf_[size_t(2 * k + 1)] * v.gain_r;
        }
        // Both tests are needed: a sound whose last frame falls exactly on the block's end returns
        // a full count but has stopped playing. The handler is queued, not called, because this
        // runs under the lock and possibly on the audio thread.
        if (got < frames || !v.playback->is_playing()) {
            if (v.on_finished) finished_.push_back(std::move(v.on_finished));
            voices_.erase(voices_.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    // The filter works on the summed music bus before its gain and mute, so its history keeps
    // following the music even while the bus is muted.
    if (muffle_on_) muffle_.process(bus_buf_[BUS_MUSIC].data(), frames);
    float* master = bus_buf_[BUS_MASTER].data();
    // Master's buffer already holds voices played directly on it; the other buses are added on
    // top, and Master's own gain is applied last.
    for (int b = 1; b < BUS_COUNT; ++b) {
        float g = buses_[size_t(b)].mute ? 0.0f : buses_[size_t(b)].gain;
        const float* src = bus_buf_[size_t(b)].data();
        for (int k = 0; k < 2 * frames; ++k) master[k] += src[k] * g;
    }
    float g = buses_[BUS_MASTER].mute ? 0.0f : buses_[BUS_MASTER].gain;
    for (int k = 0; k < 2 * frames; ++k) out[k] = master[k] * g;
}

void AudioServer::dispatch_finished() {
    std::vector<std::function<void()>> list;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out lets handlers run unlocked, so they can start or stop voices.
        // Voices that end meanwhile are reported by the next call.
        list.swap(finished_);
    }
    for (auto& fn : list) fn();
}

void AudioServer::set_listener(const Vector2& position, double half_width) {
    std::lock_guard lock(mutex_);
    listener_set_ = true;
    listener_pos_ = position;
    // Widths of 1 or less are stored as 1, so readers never get a zero or negative half width.
    listener_half_width_ = half_width > 1.0 ? half_width : 1.0;
}
void AudioServer::clear_listener() {
    std::lock_guard lock(mutex_);
    listener_set_ = false;
}
bool AudioServer::has_listener() const {
    std::lock_guard lock(mutex_);
    return listener_set_;
}
Vector2 AudioServer::get_listener_position() const {
    std::lock_guard lock(mutex_);
    return listener_pos_;
}
double AudioServer::get_listener_half_width() const {
    std::lock_guard lock(mutex_);
    return listener_half_width_;
}

void AudioServer::set_update_hook(UpdateHook hook) { update_hook_ = std::move(hook); }
void AudioServer::run_update_hook() {
    // Called without the mutex, so the hook can use the locking voice setters. update_hook_ itself
    // has no lock and belongs to the main thread.
    if (update_hook_) update_hook_();
}

void AudioServer::reset() {
    // The old voices are moved here and destroyed after the lock is released. next_voice_ is left
    // alone so that ids from before the reset cannot match new voices, and the update hook stays
    // installed.
    std::vector<Voice> dead;
    {
        std::lock_guard lock(mutex_);
        dead.swap(voices_);
        finished_.clear();
        for (auto& b : buses_) {
            b.gain = 1.0f;
            b.mute = false;
        }
        muffle_on_ = false;
        muffle_cutoff_ = DEFAULT_MUFFLE_CUTOFF_HZ;
        muffle_.design_lowpass(muffle_cutoff_, MIX_RATE);
        muffle_.reset();
        listener_set_ = false;
        listener_pos_ = Vector2();
        listener_half_width_ = 128.0;
    }
}

}  // namespace eng
