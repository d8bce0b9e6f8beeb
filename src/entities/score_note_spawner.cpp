/*
 * Picks the amount for a note, pays and sounds it if asked, and places a note scene in the tree at
 * the owner's position plus an offset. Amounts arrive as loose variants, so they pass through
 * whole-number and range checks before they are shown or added to the score. The spawned note then
 * looks after itself: it drifts each physics tick, counts its age and frees itself.
 */
#include "entities/score_note_spawner.h"

#include <cmath>

#include "core/audio_manager.h"
#include "core/display_nodes.h"
#include "core/global.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/label.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::Variant;
using eng::Vector2;

ENG_REGISTER(ScoreNoteSpawner)
ENG_REGISTER(FloatingNote)

void ScoreNoteSpawner::bind(eng::ClassBuilder<ScoreNoteSpawner>& b) {
    b.property("note_offset", &ScoreNoteSpawner::note_offset);
    b.property("add_score", &ScoreNoteSpawner::add_score);
    b.property("play_sfx", &ScoreNoteSpawner::play_sfx);
    b.method("spawn_note", &ScoreNoteSpawner::spawn_note, {Variant(int64_t(100)), Variant(int64_t(0))});
    b.method("spawn_one_up_note", &ScoreNoteSpawner::spawn_one_up_note);
}

Node2D* ScoreNoteSpawner::owner_node() const {
    if (auto* o = dynamic_cast<Node2D*>(get_owner())) return o;
    return dynamic_cast<Node2D*>(get_parent());
}

namespace {
bool is_whole(const Variant& v) {
    if (v.is(eng::VariantType::INT)) return true;
    if (!v.is(eng::VariantType::FLOAT)) return false;
    // Infinity equals its own floor, so without the isfinite test it would pass as a whole number.
    double d = v.as_float();
    return std::isfinite(d) && d == std::floor(d);
}

// A number as an amount; anything else (an object, a text) counts as none.
int64_t amount_of(const Variant& v) {
    if (!v.is_num()) return 0;
    double d = v.as_float();
    if (!std::isfinite(d)) return 0;
    // The clamp keeps the value within what int64_t can hold before rounding. Halves round away
    // from zero, so 2.5 becomes 3.
    return int64_t(std::llround(std::clamp(d, -1e15, 1e15)));
}

std::unique_ptr<Node2D> make_note(const char* path) {
    auto scene = eng::PackedScene::load(path);
    if (!scene) return nullptr;
    return scene->instantiate_as<Node2D>();
}
}  // namespace

int64_t ScoreNoteSpawner::note_amount(const Variant& amount, const Variant& second) {
    // An object with 200 bound second gives 200, and so does 100 with 200. A plain 100 with 0
    // gives 100, while 2.5 with 0 gives 0, because a fraction is not taken as an amount.
    if (amount_of(second) != 0 || !is_whole(amount)) return amount_of(second);
    return amount_of(amount);
}

Node2D* ScoreNoteSpawner::spawn_note(const Variant& amount, const Variant& second) {
    const int64_t value = note_amount(amount, second);
    Node2D* owner = owner_node();
    const Vector2 at = (owner ? owner->get_global_position() : Vector2()) + note_offset;
    Global* g = Global::get();
    // The points are paid before the note is made, so a missing note scene or parent costs the
    // picture but not the score.
    if (add_score && g) g->score += value;
    if (play_sfx && owner)
        if (AudioManager* audio = AudioManager::get()) audio->play_sfx("kick", owner->get_global_position());
    // The level keeps the note, so an entity freed at once still leaves its note on screen.
    Node* parent = g ? g->current_level.get() : nullptr;
    if (!parent && owner) parent = owner->get_parent();
    auto note = make_note(SCORE_NOTE);
    if (!note || !parent) return nullptr;
    if (auto* floating = dynamic_cast<FloatingNote*>(note.get())) floating->set_text(std::to_string(value));
    // The tree takes ownership through release(). The global position is set after this, because
    // it depends on the parent the note now has.
    Node2D* placed = parent->add_child(note.release());
    placed->set_global_position(at);
    return placed;
}

Node2D* ScoreNoteSpawner::spawn_one_up_note() {
    Node2D* owner = owner_node();
    Node* parent = owner ? owner->get_parent() : nullptr;
    auto note = make_note(ONE_UP_NOTE);
    if (!note || !parent) return nullptr;
    Node2D* placed = parent->add_child(note.release());
    // The owner cannot be null here: a parent was found only through it.
    placed->set_global_position(owner->get_global_position() + note_offset);
    return placed;
}

// --- FloatingNote ------------------------------------------------------------------------------

void FloatingNote::bind(eng::ClassBuilder<FloatingNote>& b) {
    b.property("velocity", &FloatingNote::velocity);
    b.property("lifetime", &FloatingNote::lifetime);
    b.method("set_text", &FloatingNote::set_text);
}

void FloatingNote::set_text(const std::string& text) {
    if (auto* label = get_node_as<eng::Label>(eng::NodePath("Container/Label"))) label->set_text(text);
}

void FloatingNote::_ready() {
    if (auto* label = get_node_as<eng::Label>(eng::NodePath("Container/Label")))
        label->add_theme_font_override("font", score_font());
    set_physics_process(true);
}

void FloatingNote::_physics_process(double delta) {
    // With the defaults a note climbs 48 px a second for 0.8 s, about 38 px in all.
    translate(velocity * delta);
    age_ += delta;
    if (age_ >= lifetime) queue_free();
}

}  // namespace kestrin
