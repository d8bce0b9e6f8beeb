/*
 * Connects player nodes to voices of the AudioServer. Each player owns an AudioPlayerCore, which
 * turns a stream into a playback and a voice, while PlayerOps holds the node logic that both
 * player classes share. Setters for volume, pitch and bus only store values; the server's update
 * hook calls update_all(), which pushes them to the voices of the players in the tree. Voice
 * number 0 stands for no voice throughout.
 */
#include "engine/audio/audio_stream_player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/scene_tree.h"

namespace eng {

ENG_REGISTER(AudioStreamPlayer)
ENG_REGISTER(AudioStreamPlayer2D)

namespace {
// Players inside a tree, in the order they entered.
std::vector<AudioStreamPlayer*>& players() {
    // A function-local static is built on first use, so the list is ready whichever code asks for
    // it first.
    static std::vector<AudioStreamPlayer*> v;
    return v;
}
std::vector<AudioStreamPlayer2D*>& players_2d() {
    static std::vector<AudioStreamPlayer2D*> v;
    return v;
}
// Does nothing when the player is not in the list, so both _exit_tree() and the destructor can
// call it.
template <class T>
void forget(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
// The constructor of the one static instance below installs the hook during static initialization,
// with no explicit setup call.
struct InstallUpdateHook {
    InstallUpdateHook() { AudioServer::get().set_update_hook([] { AudioStreamPlayer::update_all(); }); }
};
const InstallUpdateHook install_update_hook;
}  // namespace

// AudioPlayerCore ------------------------------------------------------------------------------

AudioPlayerCore::~AudioPlayerCore() { stop(); }

// An unknown bus name falls back to Master. The name is looked up on each call, so a changed bus
// takes effect at the next update.
int AudioPlayerCore::bus_index() const {
    int i = AudioServer::get().get_bus_index(bus);
    return i < 0 ? AudioServer::BUS_MASTER : i;
}

void AudioPlayerCore::play(double from_position, float gain_left, float gain_right, bool paused,
                           std::function<void()> on_finished) {
    // Stopping first makes play() a restart. It also means that a missing stream or playback
    // leaves the player stopped, not still playing the old sound.
    stop();
    if (!stream) return;
    if (AudioServer::get().get_bus_index(bus) < 0) push_error("audio player: no audio bus '" + bus + "', playing on Master");
    std::shared_ptr<AudioStreamPlayback> pb = stream->instantiate_playback();
    if (!pb) return;
    // The playback is started before the server gets it, and a negative position counts as 0.
    pb->start(std::max(0.0, from_position));
    playback_ = pb;
    auto& server = AudioServer::get();
    voice_ = server.play(pb, bus_index(), gain_left, gain_right, pitch_scale, std::move(on_finished));
    if (paused) server.set_voice_paused(voice_, true);
}

// Clearing the voice number also makes a finish callback still under way for the old voice fail
// the match in on_finished(). Calling this twice does no harm.
void AudioPlayerCore::stop() {
    if (voice_) AudioServer::get().stop(voice_);
    voice_ = 0;
    playback_.reset();
}

bool AudioPlayerCore::is_playing() const { return voice_ != 0 && AudioServer::get().is_voice_active(voice_); }

double AudioPlayerCore::get_playback_position() const {
    return voice_ ? AudioServer::get().get_voice_position(voice_) : 0.0;
}

void AudioPlayerCore::seek(double seconds) {
    if (voice_) AudioServer::get().seek_voice(voice_, seconds);
}

// The values go out on every call, changed or not; without a voice there is nothing to update.
void AudioPlayerCore::update(float gain_left, float gain_right, bool paused) {
    if (!voice_) return;
    auto& server = AudioServer::get();
    server.set_voice_gains(voice_, gain_left, gain_right);
    server.set_voice_pitch(voice_, pitch_scale);
    server.set_voice_bus(voice_, bus_index());
    server.set_voice_paused(voice_, paused);
}

// The parts both players share ----------------------------------------------------------------

// P is AudioStreamPlayer or AudioStreamPlayer2D; they differ only in their base class, their
// gains (mix_gains) and the list they are kept in.
template <class P>
struct PlayerOps {
    static void bind_common(ClassBuilder<P>& b) {
        b.property("stream", &P::get_stream, &P::set_stream, PropertyHint::RESOURCE_TYPE, "AudioStream");
        b.property("volume_db", &P::get_volume_db, &P::set_volume_db);
        b.property("pitch_scale", &P::get_pitch_scale, &P::set_pitch_scale);
        b.property("playing", &P::is_playing, &P::set_playing).storage = false;
        b.property("autoplay", &P::is_autoplay_enabled, &P::set_autoplay);
        b.property("stream_paused", &P::get_stream_paused, &P::set_stream_paused);
    }
    // Separate from bind_common() so that a player class can bind properties of its own between
    // the two, as AudioStreamPlayer2D does.
    static void bind_methods(ClassBuilder<P>& b) {
        b.property("bus", &P::get_bus, &P::set_bus);
        b.method("play", &P::play, {0.0});
        b.method("stop", &P::stop);
        b.method("is_playing", &P::is_playing);
        b.method("seek", &P::seek);
        b.method("get_playback_position", &P::get_playback_position);
        b.signal("finished", &P::finished);
    }
    // The old sound is stopped first, so the voice never plays a stream other than the one the
    // player reports.
    static void set_stream(P& p, Ref<AudioStream> s) {
        p.stop();
        p.core_.stream = std::move(s);
    }
    // can_process() is asked only inside the tree; outside it, stream_paused alone decides.
    static bool held(const P& p) { return p.core_.stream_paused || (p.is_inside_tree() && !p.can_process()); }
    static void refresh(P& p) {
        float l, r;
        p.mix_gains(l, r);
        p.core_.update(l, r, held(p));
    }
    static void play(P& p, double from_position) {
        if (!p.is_inside_tree()) {
            push_error(p.get_class() + " '" + p.get_name() + "': play() outside the scene tree");
            return;
        }
        float l, r;
        p.mix_gains(l, r);
        ObjectRef<P> self(&p);
        // The voice number is known only after core_.play() returns, so the callback shares a cell
        // that is filled in afterwards. If no voice was started the cell stays 0. The ObjectRef is
        // tested when the callback runs, so a player deleted by then is skipped.
        auto id = std::make_shared<AudioServer::VoiceId>(0);
        p.core_.play(from_position, l, r, held(p), [self, id] {
            if (auto* q = self.get()) on_finished(*q, *id);
        });
        *id = p.core_.voice();
    }
    static void on_finished(P& p, AudioServer::VoiceId voice) {
        // A stopped player also has voice 0, so without the zero test an unset number would match
        // it and emit the signal.
        if (voice == 0 || p.core_.voice() != voice) return;  // a later play() took over
        // Released before the signal is emitted, so a handler sees the player as not playing and
        // can call play() at once; releasing afterwards would lose the new voice.
        p.core_.release_voice();
        p.finished.emit();
    }
    static void set_playing(P& p, bool on) {
        if (!p.is_inside_tree()) {
            p.core_.play_on_enter = on;
            return;
        }
        // Setting true on a player that already plays does not restart it, unlike play().
        if (on && !p.is_playing())
            p.play();
        else if (!on)
            p.stop();
    }
    static void set_stream_paused(P& p, bool paused) {
        p.core_.stream_paused = paused;
        // Pushes the pause to the voice now instead of at the next update_all().
        refresh(p);
    }
    static void enter(P& p, std::vector<P*>& list) {
        list.push_back(&p);
        if (p.core_.autoplay || p.core_.play_on_enter) p.play();
        // Cleared after use, so that entering the tree again starts the sound only with autoplay.
        p.core_.play_on_enter = false;
    }
    static void exit(P& p, std::vector<P*>& list) {
        p.stop();
        forget(list, &p);
    }
};

// AudioStreamPlayer ---------------------------------------------------------------------------

using Ops = PlayerOps<AudioStreamPlayer>;

void AudioStreamPlayer::bind(ClassBuilder<AudioStreamPlayer>& b) {
    Ops::bind_common(b);
    Ops::bind_methods(b);
}

AudioStreamPlayer::AudioStreamPlayer() = default;
// Covers a player destroyed while still listed, which would leave update_all() a dangling pointer.
// The voice is stopped by the destructor of core_.
AudioStreamPlayer::~AudioStreamPlayer() { forget(players(), this); }

void AudioStreamPlayer::set_stream(Ref<AudioStream> s) { Ops::set_stream(*this, std::move(s)); }
void AudioStreamPlayer::mix_gains(float& left, float& right) const { left = right = db_to_linear(core_.volume_db); }
void AudioStreamPlayer::refresh() { Ops::refresh(*this); }
void AudioStreamPlayer::play(double from_position) { Ops::play(*this, from_position); }
void AudioStreamPlayer::stop() { core_.stop(); }
void AudioStreamPlayer::set_playing(bool p) { Ops::set_playing(*this, p); }
void AudioStreamPlayer::set_stream_paused(bool p) { Ops::set_stream_paused(*this, p); }
void AudioStreamPlayer::_enter_tree() { Ops::enter(*this, players()); }
void AudioStreamPlayer::_exit_tree() { Ops::exit(*this, players()); }

// Loops over copies, so a change to the lists during a refresh cannot invalidate the iteration.
void AudioStreamPlayer::update_all() {
    for (auto* p : std::vector<AudioStreamPlayer*>(players())) p->refresh();
    for (auto* p : std::vector<AudioStreamPlayer2D*>(players_2d())) p->refresh();
}

// AudioStreamPlayer2D -------------------------------------------------------------------------

using Ops2D = PlayerOps<AudioStreamPlayer2D>;

void AudioStreamPlayer2D::bind(ClassBuilder<AudioStreamPlayer2D>& b) {
    Ops2D::bind_common(b);
    b.property("max_distance", &AudioStreamPlayer2D::max_distance, PropertyHint::RANGE, "1,100000");
    b.property("attenuation", &AudioStreamPlayer2D::attenuation);
    b.property("panning_strength", &AudioStreamPlayer2D::panning_strength, PropertyHint::RANGE, "0,3");
    Ops2D::bind_methods(b);
}

AudioStreamPlayer2D::AudioStreamPlayer2D() = default;
AudioStreamPlayer2D::~AudioStreamPlayer2D() { forget(players_2d(), this); }

void AudioStreamPlayer2D::set_stream(Ref<AudioStream> s) { Ops2D::set_stream(*this, std::move(s)); }

void AudioStreamPlayer2D::get_pan_gains(float& left, float& right) const {
    left = right = 1.0f;
    auto& server = AudioServer::get();
    // Without a listener the sound plays at full gain on both sides.
    if (!server.has_listener()) return;
    Vector2 rel = get_global_position() - server.get_listener_position();
    double dist = rel.length();
    // Returning here keeps the division below away from a zero max_distance and the base of pow
    // above 0.
    if (max_distance <= 0.0 || dist >= max_distance) {
        left = right = 0.0f;
        return;
    }
    // A negative attenuation counts as 0, which gives full gain right up to max_distance.
    double gain = std::pow(1.0 - dist / max_distance, std::max(0.0, attenuation));
    // Panning lowers the far side and never raises the near one. For rel (480, 140) the distance
    // is 500; with max_distance 2000 and attenuation 1 the gain is 0.75. With a half width of 960
    // and strength 1, pan is 0.5, so left is 0.375 and right 0.75.
    double pan = std::clamp(rel.x / server.get_listener_half_width() * panning_strength, -1.0, 1.0);
    left = float(gain * std::min(1.0, 1.0 - pan));
    right = float(gain * std::min(1.0, 1.0 + pan));
}

// Volume scales both sides alike, so it leaves the balance from get_pan_gains() as it is.
void AudioStreamPlayer2D::mix_gains(float& left, float& right) const {
    get_pan_gains(left, right);
    float v = db_to_linear(core_.volume_db);
    left *= v;
    right *= v;
}
void AudioStreamPlayer2D::refresh() { Ops2D::refresh(*this); }
void AudioStreamPlayer2D::play(double from_position) { Ops2D::play(*this, from_position); }
void AudioStreamPlayer2D::stop() { core_.stop(); }
void AudioStreamPlayer2D::set_playing(bool p) { Ops2D::set_playing(*this, p); }
void AudioStreamPlayer2D::set_stream_paused(bool p) { Ops2D::set_stream_paused(*this, p); }
void AudioStreamPlayer2D::_enter_tree() { Ops2D::enter(*this, players_2d()); }
void AudioStreamPlayer2D::_exit_tree() { Ops2D::exit(*this, players_2d()); }

}  // namespace eng
