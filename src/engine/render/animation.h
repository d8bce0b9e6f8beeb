// Animation: keyed tracks over a length of time, played by an AnimationPlayer.
//   value track:  path "Node:property" (sub-names allowed, "modulate:a"); keys hold values;
//                 linear interpolation blends numbers, vectors and colours, nearest holds the
//                 last key; discrete update sets the value only when a key is passed,
//                 continuous sets it every step.
//   method track: path "Node"; keys hold {"method": name, "args": [...]}; called when passed.
//   audio track:  path "Node" (an audio player); keys hold {"stream": resource,
//                 "start_offset": seconds}; when passed the player gets the stream and plays.
// Scene files give tracks as
//   {"type": "value"|"method"|"audio", "path": "...", "interp": "linear"|"nearest",
//    "update": "continuous"|"discrete", "keys": [{"time": t, "value": v}, ...]}
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace eng {

class Animation : public Resource {
    ENG_CLASS(Animation, Resource)
public:
    enum class TrackType { VALUE, METHOD, AUDIO };
    enum class Interpolation { NEAREST, LINEAR };
    enum class UpdateMode { CONTINUOUS, DISCRETE };
    enum class LoopMode { NONE, LINEAR };
    struct Key {
        double time = 0.0;
        Variant value;
    };
    struct Track {
        TrackType type = TrackType::VALUE;
        NodePath path;
        Interpolation interp = Interpolation::LINEAR;
        UpdateMode update = UpdateMode::CONTINUOUS;
        bool enabled = true;
        std::vector<Key> keys;  // sorted by time
    };
    static void bind(ClassBuilder<Animation>& b);

    double length = 1.0;
    LoopMode loop_mode = LoopMode::NONE;

    // Adds an empty track; returns its index.
    int add_track(TrackType type, const NodePath& path = NodePath());
    // Number of tracks.
    int get_track_count() const { return int(tracks_.size()); }
    // The track at idx, or null.
    Track* track(int idx) { return idx >= 0 && idx < int(tracks_.size()) ? &tracks_[size_t(idx)] : nullptr; }
    const Track* track(int idx) const {
        return idx >= 0 && idx < int(tracks_.size()) ? &tracks_[size_t(idx)] : nullptr;
    }
    // Index of the track with this path and type, or -1.
    int find_track(const NodePath& path, TrackType type) const;
    // Changes the node (and property) a track drives.
    void track_set_path(int idx, const NodePath& path);
    // Linear or nearest blending between keys.
    void track_set_interpolation_type(int idx, Interpolation i);
    // Continuous (every step) or discrete (when a key is passed).
    void value_track_set_update_mode(int idx, UpdateMode m);
    // Inserts a key in time order (a key at the same time is replaced); returns its index.
    int track_insert_key(int idx, double time, const Variant& value);
    // Number of keys of a track (0 for a bad index).
    int track_get_key_count(int idx) const;
    // Value of a key (nil for bad indexes).
    Variant track_get_key_value(int idx, int key) const;
    // Replaces the value of a key.
    void track_set_key_value(int idx, int key, const Variant& value);
    // Time of a key.
    double track_get_key_time(int idx, int key) const;
    // Audio keys.
    int audio_track_insert_key(int idx, double time, const Ref<Resource>& stream, double start_offset = 0.0);
    // Stream of an audio key.
    Ref<Resource> audio_track_get_key_stream(int idx, int key) const;
    // Replaces the stream of an audio key (e.g. by a resource pack's sound).
    void audio_track_set_key_stream(int idx, int key, const Ref<Resource>& stream);
    // Value of a value track at time t (nil without keys).
    Variant value_track_interpolate(int idx, double t) const;

    // The scene-file form described above.
    Array get_tracks() const;
    // Replaces every track from the scene-file form (unknown types are reported).
    void set_tracks(const Array& a);

private:
    std::vector<Track> tracks_;
};

}  // namespace eng
