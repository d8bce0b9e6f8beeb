/*
 * Keeps keyed tracks and answers what a value track holds at a given time; it has no clock and
 * touches no node. Keys stay sorted by time because they are added through track_insert_key, and
 * both the lookup there and the one in value_track_interpolate are binary searches that rely on
 * that order. Getters and setters that take a track or key index tolerate a bad one, giving an
 * empty result or doing nothing. The scene-file form is read back through the same add and insert
 * calls that code uses.
 */
#include "engine/render/animation.h"

#include <algorithm>

namespace eng {

ENG_REGISTER(Animation)

void Animation::bind(ClassBuilder<Animation>& b) {
    b.property("length", &Animation::length);
    // The names must stay in the order of the LoopMode values.
    b.property("loop_mode", &Animation::loop_mode, PropertyHint::ENUM, "None,Linear");
    b.property("tracks", &Animation::get_tracks, &Animation::set_tracks);
    b.method("get_track_count", &Animation::get_track_count);
    b.method("track_get_key_count", &Animation::track_get_key_count);
    b.method("track_get_key_value", &Animation::track_get_key_value);
    b.method("track_set_key_value", &Animation::track_set_key_value);
    b.method("track_get_key_time", &Animation::track_get_key_time);
    b.method("audio_track_get_key_stream", &Animation::audio_track_get_key_stream);
    b.method("audio_track_set_key_stream", &Animation::audio_track_set_key_stream);
}

int Animation::add_track(TrackType type, const NodePath& path) {
    Track t;
    t.type = type;
    t.path = path;
    // Method and audio keys act at one moment, so they start as discrete; only value tracks keep
    // the continuous default.
    if (type != TrackType::VALUE) t.update = UpdateMode::DISCRETE;
    tracks_.push_back(std::move(t));
    return int(tracks_.size()) - 1;
}

int Animation::find_track(const NodePath& path, TrackType type) const {
    for (size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i].type == type && tracks_[i].path == path) return int(i);
    return -1;
}

void Animation::track_set_path(int idx, const NodePath& path) {
    if (auto* t = track(idx)) t->path = path;
}
void Animation::track_set_interpolation_type(int idx, Interpolation i) {
    if (auto* t = track(idx)) t->interp = i;
}
void Animation::value_track_set_update_mode(int idx, UpdateMode m) {
    if (auto* t = track(idx)) t->update = m;
}

int Animation::track_insert_key(int idx, double time, const Variant& value) {
    Track* t = track(idx);
    if (!t) return -1;
    // Finds the first key not earlier than time, so inserting there keeps the order: with keys at
    // 0 and 1, a key at 0.5 gets index 1 and the old key 1 becomes 2. Indexes held from before an
    // insert may therefore be out of date.
    auto it = std::lower_bound(t->keys.begin(), t->keys.end(), time,
                               [](const Key& k, double tm) { return k.time < tm; });
    if (it != t->keys.end() && it->time == time) {
        it->value = value;
        return int(it - t->keys.begin());
    }
    it = t->keys.insert(it, Key{time, value});
    return int(it - t->keys.begin());
}

int Animation::track_get_key_count(int idx) const {
    const Track* t = track(idx);
    return t ? int(t->keys.size()) : 0;
}

Variant Animation::track_get_key_value(int idx, int key) const {
    const Track* t = track(idx);
    if (!t || key < 0 || key >= int(t->keys.size())) return Variant();
    return t->keys[size_t(key)].value;
}

void Animation::track_set_key_value(int idx, int key, const Variant& value) {
    Track* t = track(idx);
    if (!t || key < 0 || key >= int(t->keys.size())) return;
    t->keys[size_t(key)].value = value;
}

double Animation::track_get_key_time(int idx, int key) const {
    const Track* t = track(idx);
    if (!t || key < 0 || key >= int(t->keys.size())) return 0.0;
    return t->keys[size_t(key)].time;
}

int Animation::audio_track_insert_key(int idx, double time, const Ref<Resource>& stream, double start_offset) {
    return track_insert_key(idx, time, Dictionary{{"stream", Variant(stream)}, {"start_offset", start_offset}});
}

Ref<Resource> Animation::audio_track_get_key_stream(int idx, int key) const {
    return track_get_key_value(idx, key).as_dictionary().get("stream").as_resource();
}

void Animation::audio_track_set_key_stream(int idx, int key, const Ref<Resource>& stream) {
    Track* t = track(idx);
    // The type check keeps a value or method key from being overwritten with an audio dictionary.
    if (!t || t->type != TrackType::AUDIO || key < 0 || key >= int(t->keys.size())) return;
    Dictionary d = t->keys[size_t(key)].value.as_dictionary();
    // Only "stream" is replaced, so the key keeps its start_offset.
    d.set("stream", Variant(stream));
    t->keys[size_t(key)].value = d;
}

Variant Animation::value_track_interpolate(int idx, double time) const {
    const Track* t = track(idx);
    if (!t || t->keys.empty()) return Variant();
    auto& k = t->keys;
    // Times outside the keys hold the nearest end value. These two returns also guarantee that the
    // search below finds a key with another one before it.
    if (time <= k.front().time) return k.front().value;
    if (time >= k.back().time) return k.back().value;
    auto it = std::upper_bound(k.begin(), k.end(), time, [](double tm, const Key& key) { return tm < key.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    if (t->interp == Interpolation::NEAREST || t->update == UpdateMode::DISCRETE) return a.value;
    double span = b.time - a.time;
    // With keys at 1 and 3, time 1.5 gives a span of 2 and a weight of 0.25.
    return variant_lerp(a.value, b.value, span > 0 ? (time - a.time) / span : 1.0);
}

Array Animation::get_tracks() const {
    Array out;
    // Indexed by the TrackType value, so the order must match the enum, and the names must match
    // those set_tracks compares with.
    static const char* types[] = {"value", "method", "audio"};
    for (auto& t : tracks_) {
        Array keys;
        for (auto& k : t.keys) keys.push_back(Dictionary{{"time", k.time}, {"value", k.value}});
        out.push_back(Dictionary{{"type", types[int(t.type)]},
                                 {"path", t.path.text()},
                                 {"interp", t.interp == Interpolation::LINEAR ? "linear" : "nearest"},
                                 {"update", t.update == UpdateMode::CONTINUOUS ? "continuous" : "discrete"},
                                 {"keys", keys}});
    }
    return out;
}

void Animation::set_tracks(const Array& arr) {
    tracks_.clear();
    for (auto& v : arr) {
        const Dictionary& d = v.as_dictionary();
        const std::string& type = d.get("type").as_string();
        TrackType tt = type == "method" ? TrackType::METHOD : type == "audio" ? TrackType::AUDIO : TrackType::VALUE;
        if (type != "value" && type != "method" && type != "audio")
            push_error("Animation '" + get_path() + "': unknown track type '" + type + "', read as a value track");
        // add_track sets the defaults for the type; "interp" and "update" below override them only
        // when the file has them.
        int idx = add_track(tt, NodePath(d.get("path").as_string()));
        Track& t = tracks_[size_t(idx)];
        if (d.has("interp")) t.interp = d.get("interp").as_string() == "nearest" ? Interpolation::NEAREST : Interpolation::LINEAR;
        if (d.has("update")) t.update = d.get("update").as_string() == "discrete" ? UpdateMode::DISCRETE : UpdateMode::CONTINUOUS;
        for (auto& kv : d.get("keys").as_array()) {
            const Dictionary& kd = kv.as_dictionary();
            // Inserting one by one sorts keys listed out of order, and of two keys at the same
            // time the later one in the list wins.
            track_insert_key(idx, kd.get("time").as_float(), kd.get("value"));
        }
    }
}

}  // namespace eng
