/*
 * Turns an instrument index, a note and an octave into a sample and a pitch scale, and plays them
 * on the Instrument child. The setters clamp their value, refresh the sample or pitch and ask for
 * a preview. Previews hang on can_play, which is shared by the blocks: it opens 0.1 s after a
 * block is ready and closes when one leaves the tree. The play-on-view path goes by the editor's
 * play-test flag instead.
 */
#include "entities/music_note_block.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/task.h"
#include "engine/io/resource_loader.h"
#include "engine/render/sprite2d.h"

namespace kestrin {

ENG_REGISTER(MusicNoteBlock)

bool MusicNoteBlock::can_play = false;

void MusicNoteBlock::bind(eng::ClassBuilder<MusicNoteBlock>& b) {
    // The position of a name in this list is the index stored, so the order has to match the names
    // array in instrument_path.
    b.property("instrument", &MusicNoteBlock::get_instrument, &MusicNoteBlock::set_instrument,
               eng::PropertyHint::ENUM, "Bass,Flute,Marimba,Piano,Rhodes,Steel,Trumpet,Violin");
    b.property("note", &MusicNoteBlock::get_note, &MusicNoteBlock::set_note, eng::PropertyHint::ENUM,
               "A,A#,B,C,C#,D,D#,E,F,F#,G,G#");
    b.property("octave", &MusicNoteBlock::get_octave, &MusicNoteBlock::set_octave, eng::PropertyHint::RANGE, "1,5");
    b.property("play_on_load", &MusicNoteBlock::play_on_load);
    b.method("play_sfx_preview", &MusicNoteBlock::play_sfx_preview);
    b.method("on_screen_entered", &MusicNoteBlock::on_screen_entered);
}

std::string MusicNoteBlock::instrument_path(int instrument) {
    static const char* names[INSTRUMENT_COUNT] = {"Bass", "Flute", "Marimba", "Piano",
                                                  "Rhodes", "Steel", "Trumpet", "Violin"};
    if (instrument < 0 || instrument >= INSTRUMENT_COUNT) return {};
    return std::string("Assets/Audio/SFX/Instruments/") + names[instrument] + ".wav";
}

double MusicNoteBlock::pitch_for(int note, int octave) {
    // Counts semitones from C in octave 2, the pitch the sample is played at unchanged. An octave
    // runs from A to G#, so A in octave 2 is 3 below: 2^(-3/12), about 0.84. C in octave 3 gives
    // 12 and so 2.
    int offset = (octave - 2) * 12 + (note - 3);
    return std::pow(2.0, offset / 12.0);
}

void MusicNoteBlock::set_instrument(int i) {
    instrument_ = std::clamp(i, 0, INSTRUMENT_COUNT - 1);
    sample_ = eng::ResourceLoader::load_as<eng::AudioStream>(instrument_path(instrument_));
    play_sfx_preview();
}

void MusicNoteBlock::set_note(int n) {
    note_ = std::clamp(n, 0, 11);
    pitch_ = pitch_for(note_, octave_);
    play_sfx_preview();
}

void MusicNoteBlock::set_octave(int o) {
    octave_ = std::clamp(o, 1, 5);
    pitch_ = pitch_for(note_, octave_);
    play_sfx_preview();
}

void MusicNoteBlock::play_sfx_preview() {
    auto* player = get_node_as<eng::AudioStreamPlayer2D>(eng::NodePath("Instrument"));
    if (!player || !can_play) return;
    // set_instrument may never have run for a block left on the default instrument, so the sample
    // is loaded at first use.
    if (!sample_) sample_ = eng::ResourceLoader::load_as<eng::AudioStream>(instrument_path(instrument_));
    player->set_stream(sample_);
    player->set_pitch_scale(pitch_);
    if (sample_) player->play();
}

bool MusicNoteBlock::editor_playing = false;

void MusicNoteBlock::on_screen_entered() {
    // can_play is not asked here, so this note can sound within the first 0.1 s.
    if (!play_on_load || !editor_playing) return;
    auto* player = get_node_as<eng::AudioStreamPlayer2D>(eng::NodePath("Instrument"));
    if (!player) return;
    if (!sample_) sample_ = eng::ResourceLoader::load_as<eng::AudioStream>(instrument_path(instrument_));
    player->set_stream(sample_);
    player->set_pitch_scale(pitch_);
    if (sample_) player->play();
}

void MusicNoteBlock::_ready() {
    NoteBlock::_ready();
    set_process(true);
    start(allow_play_later());
}

eng::Task MusicNoteBlock::allow_play_later() {
    // The delay keeps the setters silent while a freshly loaded level applies its stored values.
    co_await eng::wait_real(0.1);
    can_play = true;
}

void MusicNoteBlock::_process(double) {
    if (auto* n = get_node_as<eng::Sprite2D>(eng::NodePath("Note"))) n->set_frame(note_);
    // Octaves 1 to 5 show frames 13 to 17, so octave 2 is frame 14.
    if (auto* o = get_node_as<eng::Sprite2D>(eng::NodePath("Octave"))) o->set_frame(octave_ + 12);
}

void MusicNoteBlock::_exit_tree() {
    NoteBlock::_exit_tree();
    can_play = false;
}

}  // namespace kestrin
