// Sound players. AudioStreamPlayer plays a stream without position (music, menu sounds);
// AudioStreamPlayer2D plays it at its place in the world, panned and attenuated relative to
// the listener that the current camera sets (AudioServer::set_listener).
//
// Pause: a player follows its process mode. While it cannot process (a pausable player in a
// paused tree, a disabled one) its stream holds its position and resumes where it stood; the
// same holds while `stream_paused` is set. Leaving the tree stops it. `finished` is emitted on
// the main thread when the stream reaches its end by itself (never for stop() or a loop).
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/node2d.h"

namespace eng {

// The playing state both players share.
class AudioPlayerCore {
public:
    Ref<AudioStream> stream;
    float volume_db = 0.0f;
    double pitch_scale = 1.0;
    std::string bus = "Master";
    bool autoplay = false;
    bool stream_paused = false;
    // `playing` was set before the player entered the tree: it starts when it enters.
    bool play_on_enter = false;

    ~AudioPlayerCore();
    // Starts from `from_position` seconds; `on_finished` runs when the stream ends by itself.
    void play(double from_position, float gain_left, float gain_right, bool paused, std::function<void()> on_finished);
    void stop();
    bool is_playing() const;
    double get_playback_position() const;
    void seek(double seconds);
    // Pushes volume, pan, pitch, bus and pause state to the voice.
    void update(float gain_left, float gain_right, bool paused);
    std::shared_ptr<AudioStreamPlayback> playback() const { return playback_; }
    AudioServer::VoiceId voice() const { return voice_; }
    // Forgets the voice (after it finished) without stopping anything.
    void release_voice() { voice_ = 0; }
    int bus_index() const;

private:
    AudioServer::VoiceId voice_ = 0;
    std::shared_ptr<AudioStreamPlayback> playback_;
};

class AudioStreamPlayer : public Node {
    ENG_CLASS(AudioStreamPlayer, Node)
public:
    static void bind(ClassBuilder<AudioStreamPlayer>& b);
    AudioStreamPlayer();
    ~AudioStreamPlayer() override;

    Signal<> finished;

    // Settings (a new stream stops the old one; volume, pitch and bus apply to a playing sound
    // at the next update of the mix).
    void set_stream(Ref<AudioStream> s);
    Ref<AudioStream> get_stream() const { return core_.stream; }
    void set_volume_db(float db) { core_.volume_db = db; }
    float get_volume_db() const { return core_.volume_db; }
    void set_pitch_scale(double p) { core_.pitch_scale = p > 0.0 ? p : 0.01; }
    double get_pitch_scale() const { return core_.pitch_scale; }
    void set_bus(const std::string& b) { core_.bus = b; }
    const std::string& get_bus() const { return core_.bus; }
    void set_autoplay(bool a) { core_.autoplay = a; }
    bool is_autoplay_enabled() const { return core_.autoplay; }
    // Holds the stream where it is (true) or lets it go on (false).
    void set_stream_paused(bool p);
    bool get_stream_paused() const { return core_.stream_paused; }

    // Plays the stream from `from_position` seconds (restarting it when it plays).
    void play(double from_position = 0.0);
    void stop();
    // Playing or held by a pause (not stopped, not finished).
    bool is_playing() const { return core_.is_playing(); }
    // true plays (once in the tree, when set before it enters), false stops.
    void set_playing(bool p);
    // Time in seconds from the start of the stream.
    double get_playback_position() const { return core_.get_playback_position(); }
    void seek(double seconds) { core_.seek(seconds); }
    // The playback now playing (null when stopped). From game code, call only its thread-safe
    // requests, such as AudioStreamPlaybackInteractive::switch_to_clip.
    std::shared_ptr<AudioStreamPlayback> get_stream_playback() const { return is_playing() ? core_.playback() : nullptr; }

    void _enter_tree() override;
    void _exit_tree() override;
    // Brings every player in the tree up to date (pause state, gains); the backends call it
    // through AudioServer's update hook before advancing the mix.
    static void update_all();

private:
    template <class>
    friend struct PlayerOps;
    AudioPlayerCore core_;
    // Left and right gains of the voice (volume included).
    void mix_gains(float& left, float& right) const;
    void refresh();
};

class AudioStreamPlayer2D : public Node2D {
    ENG_CLASS(AudioStreamPlayer2D, Node2D)
public:
    static void bind(ClassBuilder<AudioStreamPlayer2D>& b);
    AudioStreamPlayer2D();
    ~AudioStreamPlayer2D() override;

    Signal<> finished;
    // Beyond this distance from the listener (pixels) the sound is silent.
    double max_distance = 2000.0;
    // Exponent of the fall-off: gain = (1 - distance / max_distance) ^ attenuation.
    double attenuation = 1.0;
    // 0 keeps every sound centred; 1 puts a sound half a screen aside on one speaker.
    double panning_strength = 1.0;

    void set_stream(Ref<AudioStream> s);
    Ref<AudioStream> get_stream() const { return core_.stream; }
    void set_volume_db(float db) { core_.volume_db = db; }
    float get_volume_db() const { return core_.volume_db; }
    void set_pitch_scale(double p) { core_.pitch_scale = p > 0.0 ? p : 0.01; }
    double get_pitch_scale() const { return core_.pitch_scale; }
    void set_bus(const std::string& b) { core_.bus = b; }
    const std::string& get_bus() const { return core_.bus; }
    void set_autoplay(bool a) { core_.autoplay = a; }
    bool is_autoplay_enabled() const { return core_.autoplay; }
    void set_stream_paused(bool p);
    bool get_stream_paused() const { return core_.stream_paused; }

    // Playing: as AudioStreamPlayer.
    void play(double from_position = 0.0);
    void stop();
    bool is_playing() const { return core_.is_playing(); }
    void set_playing(bool p);
    double get_playback_position() const { return core_.get_playback_position(); }
    void seek(double seconds) { core_.seek(seconds); }
    std::shared_ptr<AudioStreamPlayback> get_stream_playback() const { return is_playing() ? core_.playback() : nullptr; }
    // Left and right gains from the position and the listener (volume not included).
    void get_pan_gains(float& left, float& right) const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    friend class AudioStreamPlayer;
    template <class>
    friend struct PlayerOps;
    AudioPlayerCore core_;
    void mix_gains(float& left, float& right) const;
    void refresh();
};

}  // namespace eng
