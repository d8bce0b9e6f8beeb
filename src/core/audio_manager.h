// AudioManager: the process-wide service that plays every named sound effect and all music.
// It keeps the current level's music playing from the level's music description document
// (switching to its hurry clip when the clock runs low), plays music overrides above it by
// priority, pauses or muffles the music while the pause panel is open, and finds every sound
// and music file through the enabled resource packs. It runs while the game is paused.
//
// A music description document is a JSON file whose "variations" reduce to a leaf; the leaf's
// "source" names a file in the document's own folder: either a two-clip descriptor (a name
// containing ".bgm": {"Normal": {"source", "loop"}, "Hurry": {...}}, clips in Assets/Audio/BGM)
// or one sound file played whole.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_interactive.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/node.h"
#include "engine/core/task.h"

namespace kestrin {

class ResourceSetterNew;

class AudioManager : public eng::Node {
    ENG_CLASS(AudioManager, eng::Node)
public:
    enum MUSIC_OVERRIDES {
        NONE = -1,
        STAR,
        DEATH,
        PSWITCH,
        DRAKMOR,
        TIME_WARNING,
        LEVEL_COMPLETE,
        CASTLE_COMPLETE,
        ENDING,
        FLAG_POLE,
        HAMMER,
        RACE_LOSE,
        RACE_WIN,
        WING,
        COIN_HEAVEN_BONUS,
    };
    static constexpr int OVERRIDE_COUNT = 14;
    // The file played for each override (packaged paths, each looked up through the packs).
    static const std::array<const char*, OVERRIDE_COUNT> OVERRIDE_STREAMS;
    // Effect name to packaged WAV path, in library order (57 names).
    static const eng::Dictionary& DEFAULT_SFX_LIBRARY();
    // Clips of every two-clip track: 0 the normal track, 1 the hurry track.
    static constexpr int NORMAL_CLIP = 0, HURRY_CLIP = 1;
    // The clock value at and below which two-clip music plays its hurry clip.
    static constexpr int64_t HURRY_TIME = 100;

    static void bind(eng::ClassBuilder<AudioManager>& b);
    AudioManager();
    ~AudioManager() override;
    // The running instance, or null.
    static AudioManager* get();

    // ----- State -----
    eng::Dictionary sfx_library = DEFAULT_SFX_LIBRARY();
    std::map<std::string, eng::ObjectRef<eng::AudioStreamPlayer2D>> active_sfxs;
    // Path of the music document whose stream the level music holds; "" rebuilds next frame.
    std::string current_level_theme;
    MUSIC_OVERRIDES current_music_override = NONE;
    int music_override_priority = -1;
    // Requested overrides: the last one plays, earlier ones wait.
    std::vector<MUSIC_OVERRIDES> audio_override_queue;
    eng::AudioStreamPlayer* music_player = nullptr;
    eng::AudioStreamPlayer* music_override_player = nullptr;
    // Chooses the variation of music documents; remembers whose pack options apply.
    ResourceSetterNew* resource_setter = nullptr;

    eng::Signal<int64_t> music_beat;

    // ----- Effects -----
    // Plays an effect by library name (or a stream given directly) at a world position on bus
    // "SFX", heard at full loudness anywhere. A name plays at most once at a time: a new play
    // cuts the old one off. Returns the player (await its `finished` for the end), or null when
    // nothing plays (an unknown name, a file that cannot be loaded).
    eng::AudioStreamPlayer2D* play_sfx(const eng::Variant& stream_name = "", eng::Vector2 position = {},
                                       double pitch = 1.0);
    // Plays an effect at the centre of the game viewport's camera; nothing without a camera.
    eng::AudioStreamPlayer2D* play_global_sfx(const std::string& stream_name);
    // Stops and forgets the effect playing under the name, if any.
    void kill_sfx(const std::string& sfx_name);
    // The library becomes a fresh copy of the default one with every entry of `json` set.
    void load_sfx_map(const eng::Dictionary& json);

    // ----- Music overrides -----
    // Requests an override (see the queue rules in the source). With stop_on_finish it stops
    // itself when the override player next reaches its end.
    void set_music_override(int stream, int priority = 0, bool stop_on_finish = true, bool restart = true);
    // Stops an override: one that only waits leaves the queue; the playing one gives way to the
    // last waiting one. `force` empties the queue.
    void stop_music_override(int stream, bool force = false);
    // Stops the level music, clears the level's music and force-stops every override.
    void stop_all_music();

    // ----- Streams -----
    // The stream of a music description document or a plain sound path, through the packs;
    // null when it leads to no playable file.
    eng::Ref<eng::AudioStream> create_stream_from_json(const std::string& json_path);
    // A two-clip stream from a parsed descriptor ({"Normal": {...}, "Hurry": {...}}).
    eng::Ref<eng::AudioStreamInteractive> generate_interactive_stream(const eng::Dictionary& bgm_file);
    // Loads a packaged path as packaged, any other path by its extension; MP3 and Ogg loop from
    // loop_point seconds when it is 0 or more.
    eng::Ref<eng::AudioStream> import_stream(const std::string& file_path, double loop_point = -1.0);
    // The template of every two-clip track (starts on the normal clip).
    static eng::Ref<eng::AudioStreamInteractive> MUSIC_BASE();

    // Emits music_beat with the beat index.
    void on_beat(int64_t idx);

    // Runs the level music step of one frame (the frame step calls it).
    void update_music();

    void _ready() override;
    void _process(double delta) override;

private:
    static AudioManager* instance_;
    // Builds the override's stream, sets its bus and plays it from the beginning.
    void play_override_stream(MUSIC_OVERRIDES stream);
    eng::Task stop_override_at_end(MUSIC_OVERRIDES stream);
    void sfx_finished(const std::string& name, eng::ObjectID player);
};


}  // namespace kestrin
