/*
 * The code keeps a track as a list of unit steps, builds one piece per step, and moves riders
 * along those steps. The path is the source: add_piece and remove_last_piece change it, and
 * update_pieces then derives each piece's number, links and editing state from it. While a path is
 * drawn, the pieces collect mouse input and call back into their track. A rider works by physics
 * tick: without an entity it searches for one, off a rail it falls and looks for a piece, and on a
 * rail it glides through start_move and finish_move until an open end or a lost track sends it
 * into leave_rail.
 */
#include "entities/track.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/area_2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(TrackPiece)
ENG_REGISTER(Track)
ENG_REGISTER(TrackJoint)
ENG_REGISTER(TrackRider)

namespace {

// The editor's state that a track hands back to when its path editing ends (IDLE).
constexpr int EDITOR_IDLE = 0;

Vector2 vec(Vector2i v) { return Vector2(double(v.x), double(v.y)); }

// Accepts exactly the eight entries of DIRECTIONS, so (0, 0) and longer steps such as (2, 0) are
// refused.
bool is_direction(Vector2i s) { return std::find(DIRECTIONS.begin(), DIRECTIONS.end(), s) != DIRECTIONS.end(); }

Sprite2D* sprite(const Node* self, const char* name) { return self->get_node_as<Sprite2D>(NodePath(name)); }

// The level is being edited (not played): the editor's own levels, no play-test running.
bool level_being_edited() {
    Global* g = Global::get();
    // Without a Global or a level editor the answer is false, so invisible tracks are hidden and
    // direction arrows stay off.
    return g && g->current_game_mode == Global::LEVEL_EDITOR && g->level_editor.get() &&
           !g->level_editor_is_playtesting();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Track piece

void TrackPiece::bind(ClassBuilder<TrackPiece>& b) {
    // The unstored values are working state: update_pieces sets the number, directions and editing
    // flag again, and the mouse signals fill the area bits.
    b.property("idx", &TrackPiece::idx).storage = false;
    b.property("starting_direction", &TrackPiece::starting_direction).storage = false;
    b.property("connecting_direction", &TrackPiece::connecting_direction).storage = false;
    b.property("editing", &TrackPiece::editing).storage = false;
    b.property("mouse_in_areas", &TrackPiece::mouse_in_areas).storage = false;
    b.property("track_sheet", &TrackPiece::track_sheet).class_name = "Texture2D";
    b.property("faint_sheet", &TrackPiece::faint_sheet).class_name = "Texture2D";
    b.method("update_direction_textures", &TrackPiece::update_direction_textures);
    b.method("on_mouse_entered", &TrackPiece::on_mouse_entered);
    b.method("on_mouse_exited", &TrackPiece::on_mouse_exited);
}

TrackPiece::TrackPiece() { set_process(true); }

void TrackPiece::_ready() {
    // Connected here rather than in the scene, so that a copy of a track (the editor keeps
    // copies of its entity layers while a level is played) draws as well as the original.
    for (int i = 0; i < int(DIRECTIONS.size()); ++i) {
        auto* a = get_node_as<Area2D>(NodePath("MouseArea" + std::to_string(i)));
        if (!a) continue;
        // The index is captured by value, because the loop variable is gone by the time the signal
        // fires.
        a->mouse_entered.connect(this, [this, i] { on_mouse_entered(i); });
        a->mouse_exited.connect(this, [this, i] { on_mouse_exited(i); });
    }
}

Rect2 TrackPiece::sprite_cell(Vector2i step) {
    // Row 0 holds the eight half rails; the bare bolt of an unlinked end is at (112, 16).
    static constexpr std::array<std::pair<Vector2i, Vector2i>, 8> CELLS = {{
        {{1, 0}, {0, 0}},
        {{-1, 0}, {16, 0}},
        {{0, 1}, {32, 0}},
        {{0, -1}, {48, 0}},
        {{1, 1}, {64, 0}},
        {{-1, 1}, {80, 0}},
        {{-1, -1}, {96, 0}},
        {{1, -1}, {112, 0}},
    }};
    // This cell is the answer for a step that matches no entry, which is how the (0, 0) of a
    // path's first or last piece gets its bolt.
    Vector2i at{112, 16};
    for (const auto& [s, cell] : CELLS)
        if (s == step) at = cell;
    return Rect2(double(at.x), double(at.y), CELL, CELL);
}

// Climbs two levels, from the piece to its holder to the track. The result is null when either
// level is absent or the upper one is not a Track, so callers test it.
Track* TrackPiece::track() const {
    Node* pieces = get_parent();
    return pieces ? dynamic_cast<Track*>(pieces->get_parent()) : nullptr;
}

void TrackPiece::update_direction_textures() {
    Track* t = track();
    const Ref<Texture2D>& sheet = t && t->is_invisible() ? faint_sheet : track_sheet;
    for (const char* name : {"Start", "Connect", "End"})
        if (Sprite2D* s = sprite(this, name); s && sheet) s->set_texture(sheet);
    if (Node* previews = get_node_or_null(NodePath("PlacePreview"))) {
        // Preview children are matched to DIRECTIONS by their order, so reordering them in the
        // scene would mark the wrong one. Frame 1 goes to the preview pointing back at the
        // previous piece, the one that removes instead of adds.
        for (int i = 0; i < int(DIRECTIONS.size()) && i < previews->get_child_count(); ++i)
            if (auto* p = dynamic_cast<Sprite2D*>(previews->get_child(i)))
                p->set_frame(DIRECTIONS[size_t(i)] == starting_direction ? 1 : 0);
    }
    // The y axis points down, so a step of (0, 1) gives a quarter turn and the arrow points down.
    // For (0, 0) the angle is 0, but _process hides the arrow then.
    if (auto* arrow = get_node_as<Node2D>(NodePath("DirectionArrow")))
        arrow->set_rotation(std::atan2(double(connecting_direction.y), double(connecting_direction.x)));
}

void TrackPiece::set_editing(bool on) {
    editing = on;
    for (int i = 0; i < int(DIRECTIONS.size()); ++i)
        if (auto* a = get_node_as<Area2D>(NodePath("MouseArea" + std::to_string(i)))) a->set_input_pickable(on);
    // Bits left set would make the piece act on an old mouse position as soon as editing came back
    // with the button held.
    if (!on) mouse_in_areas = 0;
}

void TrackPiece::on_mouse_entered(int area) {
    // Each area owns one bit, so neighbouring areas can be entered and left in any order without
    // disturbing each other. Area 3 sets the value 8, for example.
    if (area >= 0 && area < int(DIRECTIONS.size())) mouse_in_areas |= 1 << area;
}

void TrackPiece::on_mouse_exited(int area) {
    if (area >= 0 && area < int(DIRECTIONS.size())) mouse_in_areas &= ~(1 << area);
}

void TrackPiece::_process(double) {
    Track* t = track();
    if (Node2D* previews = get_node_as<Node2D>(NodePath("PlacePreview"))) previews->set_visible(editing);
    if (Sprite2D* s = sprite(this, "Start")) {
        s->region_enabled = true;
        s->region_rect = sprite_cell(starting_direction);
    }
    if (Sprite2D* s = sprite(this, "Connect")) {
        s->region_enabled = true;
        s->region_rect = sprite_cell(connecting_direction);
    }
    // The arrow shows the way the path goes while the level is edited.
    if (Sprite2D* arrow = sprite(this, "DirectionArrow"))
        arrow->set_visible(level_being_edited() && connecting_direction != Vector2i());
    if (Sprite2D* s = sprite(this, "End")) {
        // The origin has number 0 and each built piece adds one, so the number equal to the
        // track's length belongs to the last piece.
        s->set_visible(t && idx == t->length);
        s->set_frame(t && t->end_point == Track::CLOSED ? 1 : 0);
    }
    // The button is read as held, not as just pressed, so one drag can lay a row of pieces, each
    // new last piece taking over in turn.
    if (!t || !editing || !mouse_in_areas || !Input::get().is_action_pressed("mb_left")) return;
    for (int i = 0; i < int(DIRECTIONS.size()); ++i) {
        if (!(mouse_in_areas & (1 << i))) continue;
        // On the origin starting_direction is (0, 0), which equals no entry of DIRECTIONS, so no
        // area there can ask for a removal.
        if (DIRECTIONS[size_t(i)] == starting_direction)
            t->remove_last_piece();
        else
            t->add_piece(DIRECTIONS[size_t(i)]);
        // The piece drawn (or taken away) moves the editing on to another piece.
        if (!editing) break;
    }
}

// ---------------------------------------------------------------------------------------------
// Track

void Track::bind(ClassBuilder<Track>& b) {
    b.property("path", &Track::get_path, &Track::set_path);
    // The length counts pieces already built. _ready starts building from it, so a stored value
    // would make a loaded track skip that many pieces.
    b.property("length", &Track::length).storage = false;
    b.property("start_point", &Track::start_point, PropertyHint::ENUM, "Closed,Open");
    b.property("end_point", &Track::end_point, PropertyHint::ENUM, "Closed,Open");
    b.property("invisible", &Track::is_invisible, &Track::set_invisible);
    b.property("editing", &Track::editing).storage = false;
    b.method("update_pieces", &Track::update_pieces);
    b.method("add_piece", &Track::add_piece, {true});
    b.method("remove_last_piece", &Track::remove_last_piece);
}

Track::Track() { set_process(true); }

void Track::set_path(const Array& steps) {
    Array kept;
    for (const Variant& v : steps) {
        const Vector2i s = v.as_vector2i();
        // A bad step is dropped and the following ones close up: (1, 0), (5, 5), (0, 1) becomes
        // (1, 0), (0, 1), which shifts the rest of the track.
        if (!is_direction(s)) {
            push_warning("Track " + get_name() + ": path step (" + std::to_string(s.x) + ", " +
                         std::to_string(s.y) + ") is not a direction; left out");
            continue;
        }
        // The limit counts kept steps, so dropped ones do not use it up.
        if (int(kept.size()) >= MAX_STEPS) {
            push_warning("Track " + get_name() + ": path longer than " + std::to_string(MAX_STEPS) +
                         " steps; the rest is left out");
            break;
        }
        kept.push_back(s);
    }
    path = kept;
}

void Track::set_invisible(bool on) {
    invisible_ = on;
    // Before the node is ready its pieces are not built yet, and _ready refreshes them itself at
    // the end.
    if (is_node_ready()) update_pieces();
}

Vector2i Track::step(int i) const {
    if (i < 0 || i >= int(path.size())) return {};
    return path[size_t(i)].as_vector2i();
}

bool Track::hidden_now() const { return invisible_ && !level_being_edited(); }

Node* Track::pieces_node() const { return get_node_or_null(NodePath("Pieces")); }

void Track::_ready() {
    // The pieces of the path as it came from the scene or the level file.
    for (int i = length; i < int(path.size()); ++i) add_piece(step(i), false);
    update_pieces();
}

void Track::add_piece(Vector2i s, bool append) {
    // While a removal is pending, path and length still include the piece being freed, so a piece
    // added now would be placed from a step about to vanish.
    if (removing_ || !is_direction(s)) return;
    // Appending is bounded by MAX_STEPS; building from the path is bounded by the steps that have
    // no piece yet.
    if (append ? int(path.size()) >= MAX_STEPS : length >= int(path.size())) return;
    Node* holder = pieces_node();
    auto scene = PackedScene::load(PIECE_SCENE);
    if (!holder || !scene) {
        push_error("Track " + get_name() + ": cannot build a piece (no \"Pieces\" or no " + PIECE_SCENE + ")");
        return;
    }
    auto piece = scene->instantiate_as<TrackPiece>();
    if (!piece) return;
    // The position is the sum of the steps already built plus the new one, in cells. With (1, 0),
    // (1, 0) built and s = (0, 1), it is (2, 1), which is (32, 16) in pixels.
    Vector2i at = s;
    for (int i = 0; i < length; ++i) at += step(i);
    piece->set_position(Vector2(double(at.x), double(at.y)) * double(TrackPiece::CELL));
    // This number is provisional: update_pieces below numbers the pieces again by child order,
    // with the origin at 0 and the first built piece at 1.
    piece->idx = length;
    // Built from the path: a copy of the track builds its own.
    piece->set_internal(true);
    TrackPiece* added = holder->add_child(piece.release());
    pieces.emplace_back(added);
    // The step joins the path only after the position loop and before update_pieces, which needs
    // it to link the former last piece to the new one.
    if (append) path.push_back(s);
    length += 1;
    update_pieces();
}

void Track::remove_last_piece() {
    Node* holder = pieces_node();
    // The origin piece belongs to the scene and stays.
    if (removing_ || length <= 0 || !holder || holder->get_child_count() <= 1) return;
    // Set before the wait, because the button may still be held on the next frame and would
    // otherwise start a second removal.
    removing_ = true;
    holder->get_child(-1)->queue_free();
    start(finish_removal());
}

Task Track::finish_removal() {
    co_await next_frame();
    // Path, piece list and length shrink together after the wait, and only then is the flag
    // cleared. update_pieces comes last so that the new last piece becomes the editable one.
    if (!path.empty()) path.pop_back();
    if (!pieces.empty()) pieces.pop_back();
    length = std::max(0, length - 1);
    removing_ = false;
    update_pieces();
}

void Track::update_pieces() {
    Node* holder = pieces_node();
    if (!holder) return;
    const int steps = step_count();
    int i = 0;
    for (Node* child : holder->get_children()) {
        auto* piece = dynamic_cast<TrackPiece*>(child);
        // A piece waiting to be freed is still a child. Skipping it without raising i keeps the
        // numbers in line with the path.
        if (!piece || piece->is_queued_for_deletion()) continue;
        piece->idx = i;
        // Only pieces from the path's end on take the mouse. With two steps the pieces are 0, 1
        // and 2: piece 2 is editable, its starting direction is -step(1) and its connecting
        // direction is (0, 0).
        piece->set_editing(i >= steps && editing);
        piece->starting_direction = i > 0 ? -step(i - 1) : Vector2i();
        piece->connecting_direction = i < steps ? step(i) : Vector2i();
        piece->update_direction_textures();
        ++i;
    }
}

void Track::_process(double) {
    if (Sprite2D* point = sprite(this, "Point")) point->set_frame(start_point == CLOSED ? 1 : 0);
    set_visible(!hidden_now());
    Global* g = Global::get();
    if (!editing || !g || g->current_game_mode != Global::LEVEL_EDITOR) return;
    Input& in = Input::get();
    if (!in.is_action_just_pressed("editor_open_menu") && !in.is_action_just_pressed("ui_cancel")) return;
    // Cleared before update_pieces, which reads it to switch off the placement areas of the last
    // piece.
    editing = false;
    if (Node* editor = g->level_editor.get(); editor && editor->has_property("current_state"))
        editor->set("current_state", EDITOR_IDLE);
    update_pieces();
}

// ---------------------------------------------------------------------------------------------
// Joint

void TrackJoint::bind(ClassBuilder<TrackJoint>& b) {
    b.property("offset", &TrackJoint::offset);
    b.property("movement_node", &TrackJoint::movement_node);
    b.property("disable_physics", &TrackJoint::disable_physics);
    b.property("rider", &TrackJoint::rider).storage = false;
    b.property("is_attached", &TrackJoint::is_attached).storage = false;
    b.signal("attached", &TrackJoint::attached);
    b.method("detach", &TrackJoint::detach);
}

void TrackJoint::detach() {
    TrackRider* r = rider.get();
    if (!r) return;
    auto* entity = dynamic_cast<Node2D*>(get_parent());
    // The link is cut before the rider goes, and the entity is moved out of the rider's subtree
    // before queue_free, since freeing the rider frees its children too.
    r->attached_entity.reset();
    if (entity && r->get_parent()) entity->reparent(r->get_parent(), true);
    r->queue_free();
    rider.reset();
    is_attached = false;
    // What riding switched off moves the entity again.
    if (Node* m = movement_node.get(); m && m->has_property("active")) m->set("active", true);
    // Physics processing returns only if attaching turned it off, so an entity that was already
    // idle stays idle.
    if (entity && stopped_physics_) entity->set_physics_process(true);
    stopped_physics_ = false;
}

// ---------------------------------------------------------------------------------------------
// Rider

void TrackRider::bind(ClassBuilder<TrackRider>& b) {
    // A copy of a rider does not share the original's entity.
    b.property("attached_entity", &TrackRider::attached_entity).storage = false;
    b.property("speed", &TrackRider::get_speed, &TrackRider::set_speed, PropertyHint::RANGE, "1,8");
    b.property("direction", &TrackRider::direction, PropertyHint::ENUM, "Forward,Backward");
    b.property("velocity", &TrackRider::velocity).storage = false;
    b.property("direction_vector", &TrackRider::direction_vector).storage = false;
    b.property("current_track", &TrackRider::current_track).storage = false;
    b.property("track_idx", &TrackRider::track_idx).storage = false;
    b.property("can_attach", &TrackRider::can_attach).storage = false;
    b.property("travelling_on_rail", &TrackRider::travelling_on_rail).storage = false;
    b.method("attach_to_joint", &TrackRider::attach_to_joint);
}

TrackRider::TrackRider() { set_physics_process(true); }

// The lower bound also keeps the divisor in step_time away from zero.
void TrackRider::set_speed(int s) { speed_ = std::clamp(s, 1, 8); }

double TrackRider::step_time(Vector2i s) const {
    // At speed 2 a straight step takes 1 / 4 = 0.25 s, or 64 px/s over a 16 px cell. A diagonal
    // one takes about 0.354 s, so the pace along the rail stays nearly the same.
    const double straight = 1.0 / (2.0 * speed_);
    return s.x != 0 && s.y != 0 ? DIAGONAL * straight : straight;
}

Area2D* TrackRider::hitbox() const { return get_node_as<Area2D>(NodePath("Hitbox")); }

Node2D* TrackRider::joint_node() const { return get_node_as<Node2D>(NodePath("Joint")); }

void TrackRider::_ready() {
    current_track.reset();
    track_idx = -1;
    start(attach_after_a_tick());
}

Task TrackRider::attach_after_a_tick() {
    co_await next_tick();
    // The entity is read after the wait, so one assigned during that tick is taken as well.
    if (Node2D* e = attached_entity.get()) attach_to_joint(e);
}

void TrackRider::attach_to_joint(Node2D* entity) {
    Node2D* holder = joint_node();
    auto* joint = entity ? entity->get_node_as<TrackJoint>(NodePath("TrackJoint")) : nullptr;
    if (!holder || !joint) return;
    // A joint has one rider at a time. The same rider may call again: the entity is then already
    // under the holder and only its place is set anew.
    if (TrackRider* other = joint->rider.get(); other && other != this) return;  // another rider has it
    joint->is_attached = true;
    if (Node* m = joint->movement_node.get()) {
        if (m->has_property("active")) m->set("active", false);
        joint->attached.emit();
    } else if (joint->disable_physics && entity->is_physics_processing()) {
        entity->set_physics_process(false);
        // Recorded only when processing was really on. A repeated call finds it off and leaves the
        // record as it is, so detach can still restore it.
        joint->stopped_physics_ = true;
    }
    joint->rider = this;
    if (entity->get_parent() != holder) entity->reparent(holder, false);
    entity->set_position(joint->offset);
    attached_entity = entity;
}

void TrackRider::look_for_entity() {
    Area2D* box = hitbox();
    if (!box) return;
    auto rideable = [this](Node* n) {
        auto* joint = n ? n->get_node_as<TrackJoint>(NodePath("TrackJoint")) : nullptr;
        // Rideable means a joint that is free or already held by this rider. Overlapping bodies
        // are tried first, then the owners of overlapping areas, and the first match ends the
        // search.
        return joint && (!joint->rider.get() || joint->rider.get() == this) ? dynamic_cast<Node2D*>(n) : nullptr;
    };
    for (Node2D* body : box->get_overlapping_bodies())
        if (Node2D* e = rideable(body)) return attach_to_joint(e);
    for (Area2D* area : box->get_overlapping_areas())
        if (Node2D* e = rideable(area->get_owner())) return attach_to_joint(e);
}

void TrackRider::look_for_rail() {
    Area2D* box = hitbox();
    if (!box) return;
    for (Area2D* area : box->get_overlapping_areas()) {
        auto* piece = dynamic_cast<TrackPiece*>(area->get_parent());
        Track* t = piece ? piece->track() : nullptr;
        // leave_rail does not clear current_track, so the track just left is passed over until the
        // rider has landed on another one.
        if (!t || t == current_track.get() || t->step_count() < 1 || piece->is_queued_for_deletion()) continue;
        // The snap must come before start_move, which takes the present position as the start of
        // the first step.
        set_global_position(piece->get_global_position());
        travelling_on_rail = true;
        current_track = t;
        // Pieces and steps are numbered differently: step i joins piece i to piece i + 1. With
        // three steps, landing on piece 3 turns the rider backward and gives step 2; landing on
        // piece 1 gives step 1 forward or step 0 backward.
        track_idx = piece->idx;
        // A rider that lands on an end rides back along the track from it.
        if (piece->idx >= t->step_count()) direction = BACKWARD;
        if (piece->idx <= 0) direction = FORWARD;
        if (direction == BACKWARD) track_idx -= 1;
        track_idx = std::clamp(track_idx, 0, t->step_count() - 1);
        velocity = Vector2();
        move_elapsed_ = 0.0;
        start_move();
        return;
    }
}

void TrackRider::start_move() {
    Track* t = current_track.get();
    if (!t || t->step_count() < 1) {
        // The track went away (or lost its path in the editor) under the rider.
        leave_rail();
        return;
    }
    // The path may have become shorter since the last step, so the index is held to the steps that
    // exist now.
    track_idx = std::clamp(track_idx, 0, t->step_count() - 1);
    const Vector2i s = t->step(track_idx);
    direction_vector = direction == BACKWARD ? -s : s;
    move_from_ = get_position();
}

void TrackRider::finish_move() {
    Track* t = current_track.get();
    // Placing the rider at the exact end of the step keeps rounding errors from building up along
    // the path. This needs no track, so it also holds when the track has just gone.
    set_position(move_from_ + vec(direction_vector) * double(TrackPiece::CELL));
    track_idx += direction == FORWARD ? 1 : -1;
    const int last = t ? t->step_count() - 1 : -1;
    // With three steps, finishing step 2 forward gives index 3. A closed end sets it back to 2 and
    // reverses, so the same step is ridden the other way; an open end launches the rider.
    if (direction == FORWARD && track_idx > last) {
        track_idx = std::max(last, 0);
        if (t && t->end_point == Track::CLOSED && last >= 0)
            direction = BACKWARD;
        else
            return leave_rail();
    } else if (direction == BACKWARD && track_idx < 0) {
        track_idx = 0;
        if (t && t->start_point == Track::CLOSED && last >= 0)
            direction = FORWARD;
        else
            return leave_rail();
    }
    start_move();
}

void TrackRider::leave_rail() {
    can_attach = false;
    travelling_on_rail = false;
    track_idx = -1;
    // direction_vector still holds the last step ridden, so the flight continues that way. At
    // speed 2, leaving to the right gives (2 x 48, 0) = (96, 0) px/s.
    velocity = vec(direction_vector) * double(speed_) * LAUNCH_FACTOR;
    move_elapsed_ = 0.0;
    start(allow_attach_later());
}

Task TrackRider::allow_attach_later() {
    co_await wait(REATTACH_DELAY);
    can_attach = true;
}

void TrackRider::_physics_process(double delta) {
    if (!attached_entity.get()) {
        look_for_entity();
        return;
    }
    if (!travelling_on_rail) {
        // Gravity is added per tick without delta, while the movement below is scaled by it, so
        // the fall's shape depends on the tick rate.
        velocity.y += GRAVITY;
        set_position(get_position() + velocity * delta);
        if (can_attach) look_for_rail();
        return;
    }
    // The time left over when a step ends carries into the next one, so a path takes exactly
    // the sum of its step times whatever the tick length.
    move_elapsed_ += delta;
    // One tick may finish several steps. Every pass either stops inside a step, uses up a step's
    // time or leaves the rail, which clears the flag and ends the loop.
    while (travelling_on_rail) {
        const double t = step_time(direction_vector);
        // The small tolerance ends a step that rounding left a hair short, instead of a tick
        // later. The clamp to zero below then absorbs the tiny negative rest. At speed 2, 0.26 s
        // elapsed ends the 0.25 s step and carries 0.01 s on.
        if (move_elapsed_ + 1e-9 < t) {
            set_position(move_from_ + vec(direction_vector) * (double(TrackPiece::CELL) * move_elapsed_ / t));
            break;
        }
        move_elapsed_ = std::max(0.0, move_elapsed_ - t);
        finish_move();
    }
}

}  // namespace kestrin
