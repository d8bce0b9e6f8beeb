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
    static std::vector<AudioStreamPlayer*> v;
    return v;
}
std::vector<AudioStreamPlayer2D*>& players_2d() {
    static std::vector<AudioStreamPlayer2D*> v;
    return v;
}
template <class T>
void forget(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
struct InstallUpdateHook {
    InstallUpdateHook() { AudioServer::get().set_update_hook([] { AudioStreamPlayer::update_all(); }); }
};
const InstallUpdateHook install_update_hook;
}  // namespace

// AudioPlayerCore ------------------------------------------------------------------------------

AudioPlayerCore::~AudioPlayerCore() { stop(); }

int AudioPlayerCore::bus_index() const {
    int i = AudioServer::get().get_bus_index(bus);
    return i < 0 ? AudioServer::BUS_MASTER : i;
}

void AudioPlayerCore::play(double from_position, float gain_left, float gain_right, bool paused,
                           std::function<void()> on_finished) {
    stop();
    if (!stream) return;
    if (AudioServer::get().get_bus_index(bus) < 0) push_error("audio player: no audio bus '" + bus + "', playing on Master");
    std::shared_ptr<AudioStreamPlayback> pb = stream->instantiate_playback();
    if (!pb) return;
    pb->start(std::max(0.0, from_position));
    playback_ = pb;
    auto& server = AudioServer::get();
    voice_ = server.play(pb, bus_index(), gain_left, gain_right, pitch_scale, std::move(on_finished));
    if (paused) server.set_voice_paused(voice_, true);
}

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

void AudioPlayerCore::update(float gain_left, float gain_right, bool paused) {
    if (!voice_) return;
    auto& server = AudioServer::get();
    server.set_voice_gains(voice_, gain_left, gain_right);
    server.set_voice_pitch(voice_, pitch_scale);
    server.set_voice_bus(voice_, bus_index());
    server.set_voice_paused(voice_, paused);
}

// AudioStreamPlayer ---------------------------------------------------------------------------

void AudioStreamPlayer::bind(ClassBuilder<AudioStreamPlayer>& b) {
    b.property("stream", &AudioStreamPlayer::get_stream, &AudioStreamPlayer::set_stream, PropertyHint::RESOURCE_TYPE,
               "AudioStream");
    b.property("volume_db", &AudioStreamPlayer::get_volume_db, &AudioStreamPlayer::set_volume_db);
    b.property("pitch_scale", &AudioStreamPlayer::get_pitch_scale, &AudioStreamPlayer::set_pitch_scale);
    b.property("playing", &AudioStreamPlayer::is_playing, &AudioStreamPlayer::set_playing).storage = false;
    b.property("autoplay", &AudioStreamPlayer::is_autoplay_enabled, &AudioStreamPlayer::set_autoplay);
    b.property("stream_paused", &AudioStreamPlayer::get_stream_paused, &AudioStreamPlayer::set_stream_paused);
    b.property("bus", &AudioStreamPlayer::get_bus, &AudioStreamPlayer::set_bus);
    b.method("play", &AudioStreamPlayer::play, {0.0});
    b.method("stop", &AudioStreamPlayer::stop);
    b.method("is_playing", &AudioStreamPlayer::is_playing);
    b.method("seek", &AudioStreamPlayer::seek);
    b.method("get_playback_position", &AudioStreamPlayer::get_playback_position);
    b.signal("finished", &AudioStreamPlayer::finished);
}

AudioStreamPlayer::AudioStreamPlayer() = default;
AudioStreamPlayer::~AudioStreamPlayer() { forget(players(), this); }

void AudioStreamPlayer::set_stream(Ref<AudioStream> s) {
    stop();
    core_.stream = std::move(s);
}

void AudioStreamPlayer::gains(float& left, float& right) const { left = right = db_to_linear(core_.volume_db); }

bool AudioStreamPlayer::held() const { return core_.stream_paused || (is_inside_tree() && !can_process()); }

void AudioStreamPlayer::refresh() {
    float l, r;
    gains(l, r);
    core_.update(l, r, held());
}

void AudioStreamPlayer::play(double from_position) {
    if (!is_inside_tree()) {
        push_error("AudioStreamPlayer '" + get_name() + "': play() outside the scene tree");
        return;
    }
    float l, r;
    gains(l, r);
    ObjectRef<AudioStreamPlayer> self(this);
    auto id = std::make_shared<AudioServer::VoiceId>(0);
    core_.play(from_position, l, r, held(), [self, id] {
        if (auto* p = self.get()) p->on_finished(*id);
    });
    *id = core_.voice();
}

void AudioStreamPlayer::on_finished(AudioServer::VoiceId voice) {
    if (voice == 0 || core_.voice() != voice) return;  // a later play() took over
    core_.release_voice();
    finished.emit();
}

void AudioStreamPlayer::stop() { core_.stop(); }

void AudioStreamPlayer::set_playing(bool p) {
    if (!is_inside_tree()) {
        core_.play_on_enter = p;
        return;
    }
    if (p && !is_playing())
        play();
    else if (!p)
        stop();
}

void AudioStreamPlayer::set_stream_paused(bool p) {
    core_.stream_paused = p;
    refresh();
}

void AudioStreamPlayer::_enter_tree() {
    players().push_back(this);
    if (core_.autoplay || core_.play_on_enter) play();
    core_.play_on_enter = false;
}

void AudioStreamPlayer::_exit_tree() {
    stop();
    forget(players(), this);
}

void AudioStreamPlayer::update_all() {
    for (auto* p : std::vector<AudioStreamPlayer*>(players())) p->refresh();
    for (auto* p : std::vector<AudioStreamPlayer2D*>(players_2d())) p->refresh();
}

// AudioStreamPlayer2D -------------------------------------------------------------------------

void AudioStreamPlayer2D::bind(ClassBuilder<AudioStreamPlayer2D>& b) {
    b.property("stream", &AudioStreamPlayer2D::get_stream, &AudioStreamPlayer2D::set_stream,
               PropertyHint::RESOURCE_TYPE, "AudioStream");
    b.property("volume_db", &AudioStreamPlayer2D::get_volume_db, &AudioStreamPlayer2D::set_volume_db);
    b.property("pitch_scale", &AudioStreamPlayer2D::get_pitch_scale, &AudioStreamPlayer2D::set_pitch_scale);
    b.property("playing", &AudioStreamPlayer2D::is_playing, &AudioStreamPlayer2D::set_playing).storage = false;
    b.property("autoplay", &AudioStreamPlayer2D::is_autoplay_enabled, &AudioStreamPlayer2D::set_autoplay);
    b.property("stream_paused", &AudioStreamPlayer2D::get_stream_paused, &AudioStreamPlayer2D::set_stream_paused);
    b.property("max_distance", &AudioStreamPlayer2D::max_distance, PropertyHint::RANGE, "1,100000");
    b.property("attenuation", &AudioStreamPlayer2D::attenuation);
    b.property("panning_strength", &AudioStreamPlayer2D::panning_strength, PropertyHint::RANGE, "0,3");
    b.property("bus", &AudioStreamPlayer2D::get_bus, &AudioStreamPlayer2D::set_bus);
    b.method("play", &AudioStreamPlayer2D::play, {0.0});
    b.method("stop", &AudioStreamPlayer2D::stop);
    b.method("is_playing", &AudioStreamPlayer2D::is_playing);
    b.method("seek", &AudioStreamPlayer2D::seek);
    b.method("get_playback_position", &AudioStreamPlayer2D::get_playback_position);
    b.signal("finished", &AudioStreamPlayer2D::finished);
}

AudioStreamPlayer2D::AudioStreamPlayer2D() = default;
AudioStreamPlayer2D::~AudioStreamPlayer2D() { forget(players_2d(), this); }

void AudioStreamPlayer2D::set_stream(Ref<AudioStream> s) {
    stop();
    core_.stream = std::move(s);
}

void AudioStreamPlayer2D::get_pan_gains(float& left, float& right) const {
    left = right = 1.0f;
    auto& server = AudioServer::get();
    if (!server.has_listener()) return;
    Vector2 rel = get_global_position() - server.get_listener_position();
    double dist = rel.length();
    if (max_distance <= 0.0 || dist >= max_distance) {
        left = right = 0.0f;
        return;
    }
    double gain = std::pow(1.0 - dist / max_distance, std::max(0.0, attenuation));
    double pan = std::clamp(rel.x / server.get_listener_half_width() * panning_strength, -1.0, 1.0);
    left = float(gain * std::min(1.0, 1.0 - pan));
    right = float(gain * std::min(1.0, 1.0 + pan));
}

bool AudioStreamPlayer2D::held() const { return core_.stream_paused || (is_inside_tree() && !can_process()); }

void AudioStreamPlayer2D::refresh() {
    float l, r;
    get_pan_gains(l, r);
    float v = db_to_linear(core_.volume_db);
    core_.update(l * v, r * v, held());
}

void AudioStreamPlayer2D::play(double from_position) {
    if (!is_inside_tree()) {
        push_error("AudioStreamPlayer2D '" + get_name() + "': play() outside the scene tree");
        return;
    }
    float l, r;
    get_pan_gains(l, r);
    float v = db_to_linear(core_.volume_db);
    ObjectRef<AudioStreamPlayer2D> self(this);
    auto id = std::make_shared<AudioServer::VoiceId>(0);
    core_.play(from_position, l * v, r * v, held(), [self, id] {
        if (auto* p = self.get()) p->on_finished(*id);
    });
    *id = core_.voice();
}

void AudioStreamPlayer2D::on_finished(AudioServer::VoiceId voice) {
    if (voice == 0 || core_.voice() != voice) return;
    core_.release_voice();
    finished.emit();
}

void AudioStreamPlayer2D::stop() { core_.stop(); }

void AudioStreamPlayer2D::set_playing(bool p) {
    if (!is_inside_tree()) {
        core_.play_on_enter = p;
        return;
    }
    if (p && !is_playing())
        play();
    else if (!p)
        stop();
}

void AudioStreamPlayer2D::set_stream_paused(bool p) {
    core_.stream_paused = p;
    refresh();
}

void AudioStreamPlayer2D::_enter_tree() {
    players_2d().push_back(this);
    if (core_.autoplay || core_.play_on_enter) play();
    core_.play_on_enter = false;
}

void AudioStreamPlayer2D::_exit_tree() {
    stop();
    forget(players_2d(), this);
}

}  // namespace eng
