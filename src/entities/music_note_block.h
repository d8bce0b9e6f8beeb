// MusicNoteBlock: a note block that plays an instrument sample at a chosen note and octave on
// every bounce.
#pragma once

#include "engine/audio/audio_stream.h"
#include "entities/note_block.h"

namespace kestrin {

class MusicNoteBlock : public NoteBlock {
    ENG_CLASS(MusicNoteBlock, NoteBlock)
public:
    static void bind(eng::ClassBuilder<MusicNoteBlock>& b);
    static constexpr int INSTRUMENT_COUNT = 8;
    // The packaged sample of an instrument index (0 "Bass" .. 7 "Violin"), "" when out of range.
    static std::string instrument_path(int instrument);
    // Pitch scale of a note (0 "A" .. 11 "G#") in an octave (1..5): C in octave 2 is 1.
    static double pitch_for(int note, int octave);

    // Previews are allowed 0.1 s after a music note block is ready, until any one leaves.
    static bool can_play;

    // The level editor's play-test flag (the editor's playing_level is this flag).
    static bool editor_playing;

    bool play_on_load = false;
    int get_instrument() const { return instrument_; }
    // Selects the sample and previews it.
    void set_instrument(int i);
    int get_note() const { return note_; }
    // Recomputes the pitch and previews it.
    void set_note(int n);
    int get_octave() const { return octave_; }
    // Recomputes the pitch and previews it.
    void set_octave(int o);
    double get_pitch() const { return pitch_; }

    // Plays the note on the Instrument player when previews are allowed.
    void play_sfx_preview();
    // Plays the note when the block comes into view during an editor play test.
    void on_screen_entered();

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    eng::Task allow_play_later();
    int instrument_ = 0;
    int note_ = 3;
    int octave_ = 2;
    double pitch_ = 1.0;
    eng::Ref<eng::AudioStream> sample_;
};

}  // namespace kestrin
