// Floating score and 1-up notes for an entity. The spawner is a child of the entity's scene;
// its owner (the scene's root) is where notes appear. Score notes join the current level so
// they outlive the entity that made them; 1-up notes go beside the entity.
#pragma once

#include "engine/core/math.h"
#include "engine/core/node2d.h"

namespace kestrin {

class ScoreNoteSpawner : public eng::Node {
    ENG_CLASS(ScoreNoteSpawner, eng::Node)
public:
    static void bind(eng::ClassBuilder<ScoreNoteSpawner>& b);
    static constexpr const char* SCORE_NOTE = "Scenes/Parts/ScoreNote";
    static constexpr const char* ONE_UP_NOTE = "Scenes/Parts/OneUpNote";

    eng::Vector2 note_offset{0, -8};
    bool add_score = false;
    bool play_sfx = false;

    // The amount a note shows: `second` when it is not 0 or `amount` is no whole number (so a
    // signal that passes an object can be connected with the amount bound second).
    static int64_t note_amount(const eng::Variant& amount, const eng::Variant& second);
    // Shows a score note of the chosen amount at the owner (adding it to the score when
    // add_score is set, playing "kick" when play_sfx is set). Returns the note, or null.
    eng::Node2D* spawn_note(const eng::Variant& amount = int64_t(100), const eng::Variant& second = int64_t(0));
    // Shows a 1-up note beside the owner; it gives no life. Returns the note, or null.
    eng::Node2D* spawn_one_up_note();
    // The entity the notes belong to: the scene root holding the spawner, else its parent.
    eng::Node2D* owner_node() const;
};

// The root of the note scenes: drifts by `velocity` and removes itself after `lifetime`
// seconds of game time. A score note's text is its node Container/Label.
class FloatingNote : public eng::Node2D {
    ENG_CLASS(FloatingNote, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<FloatingNote>& b);
    eng::Vector2 velocity{0, -48};
    double lifetime = 0.8;
    // Writes the amount into the label (when the scene has one).
    void set_text(const std::string& text);
    void _ready() override;
    void _physics_process(double delta) override;

private:
    double age_ = 0.0;
};

}  // namespace kestrin
