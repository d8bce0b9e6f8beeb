/*
 * Plays sound effects by name, the current level's music, and override tracks that silence that
 * music while they last. Each frame update_music compares the wanted state with the two music
 * players and corrects them, so other code changes state and leaves the level's player to follow.
 * Overrides wait in a queue whose last entry is the one playing. Level and override tracks are
 * both built by create_stream_from_json, which resolves files through the resource packs and can
 * yield a two-clip stream that hurry_switch moves between its clips.
 */
#include "core/audio_manager.h"

#include <algorithm>
#include <cctype>

#include "assets/pack_loaders.h"
#include "assets/pack_paths.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/music_setter.h"
#include "core/settings.h"
#include "engine/audio/audio_loader.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_decoded.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/resource_loader.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(AudioManager)

AudioManager* AudioManager::instance_ = nullptr;

// Indexed by MUSIC_OVERRIDES, so the order here must follow the enum. Entries without .json, such
// as FlagSlide.wav in slot 8, are loaded as plain sounds by create_stream_from_json.
const std::array<const char*, AudioManager::OVERRIDE_COUNT> AudioManager::OVERRIDE_STREAMS = {
    "Assets/Audio/BGM/Glintrun.json",     "Assets/Audio/BGM/PlayerDie.json",   "Assets/Audio/BGM/PSwitch.json",
    "Assets/Audio/BGM/Drakmor.json",      "Assets/Audio/BGM/Hurry.json",       "Assets/Audio/BGM/LevelFinish.json",
    "Assets/Audio/BGM/CastleFinish.json", "Assets/Audio/BGM/Ending.json",      "Assets/Audio/SFX/FlagSlide.wav",
    "Assets/Audio/BGM/Hammer.json",       "Assets/Audio/BGM/LoseRace.json",    "Assets/Audio/BGM/WinRace.json",
    "Assets/Audio/BGM/Wing.json",         "Assets/Audio/BGM/PerfectCoinHeaven.mp3",
};

namespace {

// The keys of the default library. A new name needs a WAV file named after it in CamelCase, or an
// entry in SFX_FILE_EXCEPTIONS.
const char* const SFX_NAMES[] = {
    "small_jump", "big_jump", "coin", "bump", "skid", "pipe", "damage", "power_up", "item_appear", "block_break",
    "bridge_break", "enemy_stomp", "kick", "fireball", "1_up", "cannon", "checkpoint", "magic", "beep", "switch",
    "wispel_laugh", "icicle_fall", "icicle_break", "score", "score_end", "pause", "spring", "swim",
    "skelkin_crumble", "clock_get", "drakmor_flame", "correct", "note_block", "scorchet", "hammer_throw",
    "firework", "timer_beep", "wespin", "hammer_hit", "burner", "rank_up_1", "rank_up_2", "rank_down",
    "combo_lost", "nimbrel_throw", "lift_fall", "gillip", "menu_move", "timer_warning", "door_open",
    "door_close", "key_collect", "lucky_star", "bumper", "bumper_high", "door_unlock", "door_locked",
};

// Effects whose file is not simply their name in CamelCase.
const std::map<std::string, std::string> SFX_FILE_EXCEPTIONS = {
    {"power_up", "Powerup"},       {"block_break", "BreakBlock"},     {"bridge_break", "BreakBridge"},
    {"enemy_stomp", "Stomp"},      {"1_up", "1up"},                   {"beep", "Score"},
    {"icicle_break", "IcicleCrash"}, {"score", "ScoreLoop"},          {"score_end", "Score"},
    {"drakmor_flame", "DrakmorFire"}, {"rank_up_1", "RankUpCBA"},     {"rank_up_2", "RankUpSP"},
    {"combo_lost", "ComboMeterLoss"}, {"gillip", "GillipJump"},       {"menu_move", "MenuNavigate"},
    {"timer_warning", "TimerRunningLow"},
};

// Drops underscores and capitalises the letter after each: "small_jump" gives "SmallJump". A digit
// has no upper case and uses up the capital, while the next underscore asks for a new one, so
// "1_up" would give "1Up"; its file is "1up", hence the exception.
std::string camel_case(const std::string& name) {
    std::string out;
    bool upper = true;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// A name that stays inside its folder: no separators, not "." or "..".
bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The result has no trailing slash: "Assets/Audio/BGM/Hurry.json" gives "Assets/Audio/BGM".
// Callers add the separator themselves.
std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Sets error only when it returns nullopt, which keeps a failed read apart from a valid but empty
// object.
std::optional<Dictionary> read_json_object(const std::string& path, std::string& error) {
    auto text = packs::read(path);
    if (!text) {
        error = path + ": cannot read the file";
        return std::nullopt;
    }
    auto parsed = json_parse(*text);
    if (!parsed.ok()) {
        error = path + ": " + parsed.error;
        return std::nullopt;
    }
    if (!parsed.value.is(VariantType::DICTIONARY)) {
        error = path + ": not a JSON object";
        return std::nullopt;
    }
    return parsed.value.as_dictionary();
}

// The path of a level's music document: its "music" property, as text or as a loaded document.
std::string level_music_path(Node* level) {
    if (!level->has_property("music")) return {};
    Variant music = level->get("music");
    if (music.is(VariantType::STRING)) return music.as_string();
    if (auto res = music.as_resource()) return res->get_path();
    return {};
}

// Switches a playing two-clip stream to the hurry clip at HURRY_TIME or less, back above it.
void hurry_switch(AudioStreamPlayer* player, int64_t time) {
    if (!player || !player->is_playing()) return;
    // A stream with a single clip has no hurry version, so it plays on unchanged.
    if (!std::dynamic_pointer_cast<AudioStreamInteractive>(player->get_stream())) return;
    auto playback = std::dynamic_pointer_cast<AudioStreamPlaybackInteractive>(player->get_stream_playback());
    if (!playback) return;
    int want = time <= AudioManager::HURRY_TIME ? AudioManager::HURRY_CLIP : AudioManager::NORMAL_CLIP;
    // update_music calls this every frame, so a switch is requested only when the wanted clip
    // differs from the current one.
    if (playback->get_current_clip_index() != want) playback->switch_to_clip(want);
}

}  // namespace

// The packs' version of a packaged sound (the sound itself when no pack replaces it).
static Ref<AudioStream> pack_sound(const Ref<AudioStream>& packaged) {
    if (!packaged) return nullptr;
    auto replaced = std::dynamic_pointer_cast<AudioStream>(ResourceSetter::get_resource(packaged));
    // A replacement that is missing or is not an audio stream falls back to the packaged sound, so
    // a pack cannot silence an effect this way.
    return replaced ? replaced : packaged;
}

// ---------------------------------------------------------------------------------------------

void AudioManager::bind(ClassBuilder<AudioManager>& b) {
    b.property("sfx_library", &AudioManager::sfx_library);
    b.property("current_level_theme", &AudioManager::current_level_theme);
    // These names stand in the order of OVERRIDE_STREAMS: FLAG_POLE, at position 8, goes with
    // FlagSlide.wav.
    b.property("current_music_override", &AudioManager::current_music_override, PropertyHint::ENUM,
               "STAR,DEATH,PSWITCH,DRAKMOR,TIME_WARNING,LEVEL_COMPLETE,CASTLE_COMPLETE,ENDING,FLAG_POLE,HAMMER,"
               "RACE_LOSE,RACE_WIN,WING,COIN_HEAVEN_BONUS");
    b.property("music_override_priority", &AudioManager::music_override_priority);
    b.method("play_sfx", &AudioManager::play_sfx, {"", Vector2(), 1.0});
    b.method("play_global_sfx", &AudioManager::play_global_sfx);
    b.method("kill_sfx", &AudioManager::kill_sfx);
    b.method("load_sfx_map", &AudioManager::load_sfx_map);
    b.method("set_music_override", &AudioManager::set_music_override, {0, true, true});
    b.method("stop_music_override", &AudioManager::stop_music_override, {false});
    b.method("stop_all_music", &AudioManager::stop_all_music);
    b.method("create_stream_from_json", &AudioManager::create_stream_from_json);
    b.method("import_stream", &AudioManager::import_stream, {-1.0});
    b.method("on_beat", &AudioManager::on_beat);
    b.signal("music_beat", &AudioManager::music_beat, {"idx"});
}

const Dictionary& AudioManager::DEFAULT_SFX_LIBRARY() {
    // Built once, on the first call. Two names may share a file: "beep" and "score_end" both lead
    // to Score.wav.
    static const Dictionary library = [] {
        Dictionary d;
        for (const char* name : SFX_NAMES) {
            auto it = SFX_FILE_EXCEPTIONS.find(name);
            std::string file = it != SFX_FILE_EXCEPTIONS.end() ? it->second : camel_case(name);
            d.set(name, "Assets/Audio/SFX/" + file + ".wav");
        }
        return d;
    }();
    return library;
}

// The common starting point of two-clip streams. It is shared, so generate_interactive_stream
// fills a duplicate and leaves this one without clips.
Ref<AudioStreamInteractive> AudioManager::MUSIC_BASE() {
    // Switches take effect at once and keep the playback time (the engine's only rule), so the
    // hurry clip goes on from the bar the normal clip had reached.
    static const Ref<AudioStreamInteractive> base = [] {
        auto s = std::make_shared<AudioStreamInteractive>();
        s->initial_clip = NORMAL_CLIP;
        return s;
    }();
    return base;
}

AudioManager::AudioManager() {
    instance_ = this;
    set_name("AudioManager");
    // The pause handling of the music and the sounds of menus must work in a paused tree.
    set_process_mode(ProcessMode::ALWAYS);
    // update_music depends on _process running in every frame, paused ones included.
    set_process(true);
    music_player = add_child(new AudioStreamPlayer());
    music_player->set_internal(true);
    music_player->set_name("Music");
    music_player->set_bus("Music");
    music_override_player = add_child(new AudioStreamPlayer());
    music_override_player->set_internal(true);
    music_override_player->set_name("MusicOverride");
    music_override_player->set_bus("Music");
    resource_setter = add_child(new ResourceSetterNew());
    resource_setter->set_internal(true);
    resource_setter->set_name("ResourceSetterNew");
    // create_stream_from_json uses this child to choose a variation; it sets the pack on it anew
    // for each document.
    resource_setter->mode = ResourceSetterNew::AUDIO;
    // Resolvers in audio mode meet two-clip descriptors too: they are built here.
    ResourceSetterNew::music_stream_builder = [this](const Variant& descriptor, const std::string&) -> Ref<AudioStream> {
        // The lambda holds this, so the destructor has to clear the builder before the object is
        // gone.
        return generate_interactive_stream(descriptor.as_dictionary());
    };
}

AudioManager::~AudioManager() {
    // If a newer manager has already taken over instance_, the pointer and the builder belong to
    // it and must survive the end of the older one.
    if (instance_ == this) {
        instance_ = nullptr;
        ResourceSetterNew::music_stream_builder = nullptr;
    }
}

AudioManager* AudioManager::get() { return instance_; }

void AudioManager::_ready() {}

void AudioManager::_process(double) { update_music(); }

// ----- Effects -------------------------------------------------------------------------------

AudioStreamPlayer2D* AudioManager::play_sfx(const Variant& stream_name, Vector2 position, double pitch) {
    // A text argument is looked up in sfx_library; anything else is taken as a stream. A stream
    // passed directly has no name, so it is not tracked: several can overlap, and kill_sfx cannot
    // reach them.
    std::string name;
    Ref<AudioStream> stream;
    if (stream_name.is(VariantType::STRING)) {
        name = stream_name.as_string();
        // One voice per name: a repeated effect cuts off its predecessor instead of piling up.
        // This happens before the lookup, so it also applies when the name is no longer in the
        // library.
        kill_sfx(name);
        if (!sfx_library.has(name)) return nullptr;
        std::string path = sfx_library.get(name).as_string();
        std::string err;
        // The trailing slash makes the prefix test match only files inside the folder, not a
        // sibling whose name merely begins the same way.
        const std::string custom = fs::user_path("custom_characters") + "/";
        if (path.rfind(custom, 0) == 0) {
            // A custom character's own sound: straight from its folder.
            stream = load_audio_file(path, err);
        } else {
            // Packaged paths are loaded first and then offered to the packs, which may replace
            // them.
            stream = pack_sound(ResourceLoader::load_as<AudioStream>(path, &err));
        }
        if (!stream) {
            push_warning("sound effect '" + name + "': " + err);
            return nullptr;
        }
    } else {
        stream = pack_sound(stream_name.as_res<AudioStream>());
        if (!stream) return nullptr;
    }
    auto* player = new AudioStreamPlayer2D();
    player->set_stream(stream);
    player->set_pitch_scale(pitch);
    // Every effect is heard at full loudness wherever it plays.
    player->max_distance = 99999.0;
    player->set_bus("SFX");
    player->set_position(position);
    add_child(player);
    player->play();
    // The handler keeps the id and not the pointer, so sfx_finished can check that the player
    // still exists.
    ObjectID id = player->get_instance_id();
    player->finished.connect(this, [this, name, id]() { sfx_finished(name, id); });
    if (!name.empty()) active_sfxs[name] = ObjectRef<AudioStreamPlayer2D>(player);
    return player;
}

void AudioManager::sfx_finished(const std::string& name, ObjectID player) {
    auto it = active_sfxs.find(name);
    // The entry may already refer to a newer player of the same name. Comparing ids keeps the end
    // of the old one from removing the new one from tracking.
    if (it != active_sfxs.end() && it->second.id() == player) active_sfxs.erase(it);
    // This runs inside the player's own finished signal, so the node is queued for deletion and
    // not deleted on the spot.
    if (auto* p = dynamic_cast<Node*>(ObjectDB::get(player))) p->queue_free();
}

// Plays at the centre of the game camera's view. Without a Global, a viewport or a camera there is
// no position to use, so nothing plays and the result is null.
AudioStreamPlayer2D* AudioManager::play_global_sfx(const std::string& stream_name) {
    Global* g = Global::get();
    auto* viewport = g ? dynamic_cast<Viewport*>(g->get_game_viewport()) : nullptr;
    Camera2D* camera = viewport ? viewport->get_camera_2d() : nullptr;
    if (!camera) return nullptr;
    return play_sfx(stream_name, camera->get_screen_center_position());
}

void AudioManager::kill_sfx(const std::string& sfx_name) {
    auto it = active_sfxs.find(sfx_name);
    if (it == active_sfxs.end()) return;
    // The player may have been freed elsewhere, for example along with its parent. The entry is
    // dropped in either case.
    if (auto* p = it->second.get()) {
        p->stop();
        p->queue_free();
    }
    active_sfxs.erase(it);
}

void AudioManager::load_sfx_map(const Dictionary& json) {
    // Starting again from the defaults discards what an earlier map added or replaced. Entries in
    // json then override single names, and names it leaves out keep their packaged file.
    sfx_library = DEFAULT_SFX_LIBRARY();
    for (size_t i = 0; i < json.size(); ++i) {
        const Variant& key = json.key_at(i);
        std::string name = key.is(VariantType::STRING) ? key.as_string() : key.to_string();
        sfx_library.set(name, json.value_at(i).as_string());
    }
}

// ----- Level music ---------------------------------------------------------------------------

void AudioManager::update_music() {
    Global* g = Global::get();
    if (!g) return;
    // Forgetting the path makes the next level build its stream afresh, even when it names the
    // same music as the last one.
    if (g->in_title_screen) current_level_theme.clear();
    // With 0 the music pauses along with the game; with 1, the default, it plays on with the first
    // effect of the music bus enabled. Any other value leaves it playing unchanged.
    const int64_t pause_bgm = Settings::get_int("audio", "pause_bgm", 1);
    if (g->game_paused && pause_bgm == 0) {
        music_player->set_stream_paused(true);
        music_override_player->set_stream_paused(true);
        return;
    }
    // The override player resumes here, but the level's player only further down, once it is known
    // that the level has music and no override is active.
    if (music_override_player->get_stream_paused()) music_override_player->set_stream_paused(false);
    // Set in every frame that gets this far, so the effect goes off again as soon as the pause
    // ends.
    AudioServer::get().set_bus_effect_enabled(AudioServer::BUS_MUSIC, 0, g->game_paused && pause_bgm == 1);

    // While there is no level, or the old one is about to be deleted, the level's player is left
    // as it is.
    if (Node* level = g->current_level.get(); level && !level->is_queued_for_deletion()) {
        std::string music = level_music_path(level);
        if (music.empty() || current_music_override != NONE) {
            music_player->stop();
        } else {
            if (music_player->get_stream_paused()) music_player->set_stream_paused(false);
            // The comparison is by path, so two levels in a row with the same music share one
            // uninterrupted stream.
            if (current_level_theme != music) {
                music_player->set_stream(create_stream_from_json(music));
                // Recorded even when no stream could be built. Otherwise a broken document would
                // be read, and its error logged, in every frame.
                current_level_theme = music;
            }
            // Also after every override and after the track's own end: from the beginning.
            if (!music_player->is_playing() && music_player->get_stream()) music_player->play();
            hurry_switch(music_player, g->time);
        }
    }
    // Stands outside the level block because an override can be a two-clip stream too, with or
    // without a level.
    hurry_switch(music_override_player, g->time);
}

// ----- Music overrides -----------------------------------------------------------------------

void AudioManager::play_override_stream(MUSIC_OVERRIDES stream) {
    // A document that fails to load leaves the player with a null stream, and the check below then
    // skips play.
    music_override_player->set_stream(create_stream_from_json(OVERRIDE_STREAMS[size_t(stream)]));
    // Set for each track because one player serves them all: after the flag pole sound the next
    // override has to return to the Music bus.
    music_override_player->set_bus(stream == FLAG_POLE ? "SFX" : "Music");
    if (music_override_player->get_stream()) music_override_player->play();
}

void AudioManager::set_music_override(int stream, int priority, bool stop_on_finish, bool restart) {
    // The number is used as an index into OVERRIDE_STREAMS, so it is checked before the cast to
    // the enum.
    if (stream < 0 || stream >= OVERRIDE_COUNT) {
        push_error("set_music_override: no music override " + std::to_string(stream));
        return;
    }
    auto s = MUSIC_OVERRIDES(stream);
    // An override stands in the queue at most once. Asking again can only restart it, and only
    // while it is the one playing; its priority stays as it was and no second stop_override_at_end
    // is started.
    if (std::find(audio_override_queue.begin(), audio_override_queue.end(), s) != audio_override_queue.end()) {
        if (s == current_music_override && restart) play_override_stream(s);
        return;
    }
    // Only a strictly higher current priority makes the new one wait. Over a track with priority
    // 1, a request with 1 takes over at once, while a request with 0 waits.
    if (music_override_priority > priority) {
        // It waits behind everything else; it plays when its turn comes.
        audio_override_queue.insert(audio_override_queue.begin(), s);
        return;
    }
    // The back of the queue is the playing override. stop_music_override relies on this when it
    // removes the last entry.
    audio_override_queue.push_back(s);
    current_music_override = s;
    play_override_stream(s);
    music_override_priority = priority;
    if (stop_on_finish) start(stop_override_at_end(s));
}

Task AudioManager::stop_override_at_end(MUSIC_OVERRIDES stream) {
    // The next end of whatever the player then plays: when another override took the player
    // meanwhile, this one (no longer playing) only leaves the queue.
    co_await signal_of(music_override_player->finished);
    stop_music_override(stream);
}

// Unforced, stopping a waiting override only takes it out of the queue, with nothing to hear.
// Stopping the current one hands over to the next: with HAMMER playing at priority 5 and WING
// requested at 2, the queue is WING, HAMMER; stopping HAMMER leaves WING, which then plays.
// Forced, everything ends, whatever stream is given.
void AudioManager::stop_music_override(int stream, bool force) {
    auto s = MUSIC_OVERRIDES(stream);
    if (!force) {
        if (s != current_music_override) {
            audio_override_queue.erase(std::remove(audio_override_queue.begin(), audio_override_queue.end(), s),
                                       audio_override_queue.end());
            return;
        }
    } else {
        audio_override_queue.clear();
    }
    // A stop with nothing playing (NONE, or after a forced clear) has nothing to remove.
    if (!audio_override_queue.empty()) audio_override_queue.pop_back();
    music_override_player->stop();
    if (audio_override_queue.empty()) {
        // Below zero, so that even a request with priority 0 plays at once. With the override back
        // to NONE, the next update_music starts the level's music from its beginning.
        music_override_priority = -1;
        current_music_override = NONE;
        return;
    }
    // The last waiting one plays again from its beginning, keeping the stopped one's priority.
    current_music_override = audio_override_queue.back();
    play_override_stream(current_music_override);
}

void AudioManager::stop_all_music() {
    // Stopping the player alone would not last, since update_music starts it again as long as the
    // level names music. The level's music is therefore blanked as well.
    music_player->stop();
    if (Global* g = Global::get())
        if (Node* level = g->current_level.get()) set_level_music(level, "");
    audio_override_queue.clear();
    stop_music_override(NONE, true);
}

// ----- Streams -------------------------------------------------------------------------------

Ref<AudioStream> AudioManager::create_stream_from_json(const std::string& json_path) {
    if (json_path.empty()) return nullptr;
    // Despite the name, a plain sound path is accepted too, such as the MP3 in OVERRIDE_STREAMS.
    if (json_path.find(".json") == std::string::npos) {
        std::string found = ResourceSetter::get_pure_resource_path(json_path);
        if (packs::is_user_path(found)) return import_stream(found);
        std::string err;
        auto s = ResourceLoader::load_as<AudioStream>(json_path, &err);
        if (!s) push_error("music '" + json_path + "': " + err);
        return s;
    }
    // Whose pack options decide the variation: the first enabled pack holding the document,
    // else the first enabled pack; chosen afresh for every document.
    std::string pack = packs::pack_holding(json_path);
    if (pack.empty()) {
        auto enabled = packs::enabled_packs();
        if (!enabled.empty()) pack = enabled.front();
    }
    resource_setter->current_resource_pack = pack;
    // Cleared so that options read for the previous document's pack do not decide this one. Both
    // fields must be set before get_variation_json is called.
    resource_setter->config_to_use = Dictionary();
    std::string err;
    auto doc = read_json_object(ResourceSetter::get_pure_resource_path(json_path), err);
    if (!doc) {
        push_error("music document: " + err);
        return nullptr;
    }
    Dictionary leaf = resource_setter->get_variation_json(doc->get("variations").as_dictionary());
    std::string source = leaf.get("source").as_string();
    if (source.empty()) {
        push_error("music document " + json_path + ": its variations lead to no \"source\"");
        return nullptr;
    }
    if (!plain_file_name(source)) {
        push_error("music document " + json_path + ": \"source\" must name a file in the document's folder, not '" +
                   source + "'");
        return nullptr;
    }
    // Joined to the path as requested, not to the resolved one, so the source is looked up in the
    // packs on its own. For Assets/Audio/BGM/Hurry.json, a source "a.mp3" becomes
    // Assets/Audio/BGM/a.mp3.
    std::string source_path = folder_of(json_path) + "/" + source;
    std::string found = ResourceSetter::get_pure_resource_path(source_path);
    // A .bgm file is itself JSON that names two clips; any other source is a single sound,
    // imported without a loop point.
    if (source.find(".bgm") != std::string::npos) {
        auto bgm = read_json_object(found, err);
        if (!bgm) {
            push_error("music document " + json_path + ": " + err);
            return nullptr;
        }
        return generate_interactive_stream(*bgm);
    }
    return import_stream(found);
}

Ref<AudioStreamInteractive> AudioManager::generate_interactive_stream(const Dictionary& bgm_file) {
    auto s = std::dynamic_pointer_cast<AudioStreamInteractive>(MUSIC_BASE()->duplicate());
    if (!s) s = std::make_shared<AudioStreamInteractive>();
    // The position in this array is the clip number, so the order must agree with NORMAL_CLIP and
    // HURRY_CLIP.
    const char* keys[AudioStreamInteractive::CLIP_COUNT] = {"Normal", "Hurry"};
    for (int clip = 0; clip < AudioStreamInteractive::CLIP_COUNT; ++clip) {
        const Variant& entry = bgm_file.get(keys[clip]);
        if (!entry.is(VariantType::DICTIONARY)) {
            push_error(std::string("two-clip music: no \"") + keys[clip] + "\" clip");
            // A faulty clip is reported and skipped, not fatal: without "Hurry" the stream is
            // still returned with its normal clip.
            continue;
        }
        std::string source = entry.as_dictionary().get("source").as_string();
        if (!plain_file_name(source)) {
            push_error(std::string("two-clip music: the \"") + keys[clip] + "\" source '" + source +
                       "' must name a file in Audio/BGM");
            continue;
        }
        // Without a "loop" value the result is -1, which tells import_stream to leave the sound's
        // looping as it is.
        double loop = entry.as_dictionary().get("loop", -1.0).as_float(-1.0);
        if (auto clip_stream = import_stream(ResourceSetter::get_pure_resource_path("Assets/Audio/BGM/" + source), loop))
            s->set_clip_stream(clip, clip_stream);
    }
    // Without its normal clip there is nothing to play.
    if (!s->get_clip_stream(NORMAL_CLIP)) return nullptr;
    return s;
}

Ref<AudioStream> AudioManager::import_stream(const std::string& file_path, double loop_point) {
    std::string err;
    Ref<AudioStream> s;
    // Packaged files go through the resource loader. Files in the user folder are decoded
    // directly, with the decoder chosen by extension.
    if (!packs::is_user_path(file_path)) {
        s = ResourceLoader::load_as<AudioStream>(file_path, &err);
    } else {
        std::string ext = packs::file_extension(file_path);
        if (ext != "mp3" && ext != "ogg" && ext != "wav")
            err = file_path + ": not an MP3, Ogg or WAV file";
        else if (!(s = packs::decode_sound_file(file_path, ext)))
            err = file_path + ": cannot be read as a sound";
    }
    if (!s) {
        push_error("music: " + err);
        return nullptr;
    }
    // The loaded stream is shared with every other user of the file: loop a copy.
    if (auto decoded = std::dynamic_pointer_cast<AudioStreamDecoded>(s); decoded && loop_point >= 0.0) {
        auto copy = std::dynamic_pointer_cast<AudioStreamDecoded>(decoded->duplicate());
        // Zero is a valid loop point and repeats the whole sound; a negative one never gets here.
        // Streams of another type than AudioStreamDecoded are returned without the loop point.
        copy->loop = true;
        copy->loop_offset = loop_point;
        s = copy;
    }
    return s;
}

void AudioManager::on_beat(int64_t idx) { music_beat.emit(idx); }

}  // namespace kestrin
