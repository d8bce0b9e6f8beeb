/*
 * Moves bodies by asking the physics space how far a motion can go and then applying the travel it
 * reports. The simple moves make one query, while move_and_slide chains several: carry by the
 * floor, slides along contacts, a snap down to the floor, then a velocity update. Contacts found
 * on the way set the floor, wall and ceiling state, and part of it, such as the platform id, feeds
 * the next call. During a character's move the global transform and the inverse of the parent's
 * transform are cached, so begin_move has to run before anything that uses them.
 */
#include "engine/physics/physics_body_2d.h"

#include <algorithm>

#include "engine/core/scene_tree.h"

namespace eng {

ENG_REGISTER(PhysicsBody2D)
ENG_REGISTER(StaticBody2D)
ENG_REGISTER(AnimatableBody2D)
ENG_REGISTER(CharacterBody2D)

namespace {

KinematicCollision to_collision(const MotionResult& r) {
    KinematicCollision c;
    c.position = r.point;
    c.normal = r.normal;
    c.travel = r.travel;
    c.remainder = r.remainder;
    c.collider_velocity = r.collider_velocity;
    c.depth = r.depth;
    c.collider_id = r.collider_id;
    c.collider_layer = r.collider_layer;
    c.collider_shape = r.collider_shape;
    c.collider_cell = r.collider_cell;
    c.local_shape = r.local_shape;
    return c;
}

// Both vectors must be unit length. Rounding can push their dot product slightly past 1, where
// acos would return NaN, hence the clamp. The result is in radians.
double angle_between(const Vector2& a, const Vector2& b) {
    return std::acos(std::clamp(a.dot(b), -1.0, 1.0));
}

}  // namespace

// Looked up by id on each call and not held as a pointer. The result is null when the id does not
// lead to a Node2D, so callers have to check it.
Node2D* KinematicCollision::get_collider() const {
    return dynamic_cast<Node2D*>(ObjectDB::get(collider_id));
}
double KinematicCollision::get_angle(const Vector2& up) const {
    return angle_between(normal, up.normalized());
}

// ---------------------------------------------------------------------------------------------

void PhysicsBody2D::bind(ClassBuilder<PhysicsBody2D>& b) {
    b.method("add_collision_exception_with", &PhysicsBody2D::add_collision_exception_with);
    b.method("remove_collision_exception_with", &PhysicsBody2D::remove_collision_exception_with);
    b.method("get_collision_exceptions", &PhysicsBody2D::get_collision_exceptions);
    b.method("test_move_by", &PhysicsBody2D::test_move_by);
}

// Null, the body itself and ids already listed are ignored, so each id is stored once.
void PhysicsBody2D::add_collision_exception_with(Node* body) {
    if (!body || body == this) return;
    ObjectID id = body->get_instance_id();
    if (!has_collision_exception_with(id)) exceptions_.push_back(id);
}
void PhysicsBody2D::remove_collision_exception_with(Node* body) {
    if (body) std::erase(exceptions_, body->get_instance_id());
}
// Ids that no longer lead to a Node2D are left out of the result but stay in the stored list.
std::vector<Node2D*> PhysicsBody2D::get_collision_exceptions() const {
    std::vector<Node2D*> out;
    for (ObjectID id : exceptions_)
        if (auto* n = dynamic_cast<Node2D*>(ObjectDB::get(id))) out.push_back(n);
    return out;
}
bool PhysicsBody2D::has_collision_exception_with(ObjectID id) const {
    return std::find(exceptions_.begin(), exceptions_.end(), id) != exceptions_.end();
}

// Asks from the given transform and leaves the body where it is. out is written only on a hit, and
// the result is false without a space.
bool PhysicsBody2D::test_move(const Transform2D& from, const Vector2& motion, KinematicCollision* out,
                              double safe_margin, bool recovery_as_collision) {
    PhysicsSpace* sp = get_space();
    if (!sp) return false;
    PhysicsSpace::MotionQuery q;
    q.body = this;
    q.from = from;
    q.motion = motion;
    q.margin = safe_margin;
    q.recovery_as_collision = recovery_as_collision;
    MotionResult r;
    bool hit = sp->test_motion(q, r);
    if (out && hit) *out = to_collision(r);
    return hit;
}

bool PhysicsBody2D::move_and_collide(const Vector2& motion, KinematicCollision* out, bool test_only,
                                     double safe_margin, bool recovery_as_collision) {
    PhysicsSpace* sp = get_space();
    if (!sp) {
        // Without a space nothing can block, so the whole motion is applied, unless it is only a
        // test or not finite.
        if (!test_only && motion.is_finite()) set_global_position(get_global_position() + motion);
        return false;
    }
    PhysicsSpace::MotionQuery q;
    q.body = this;
    q.from = get_global_transform();
    q.motion = motion;
    q.margin = safe_margin;
    q.recovery_as_collision = recovery_as_collision;
    MotionResult r;
    bool hit = sp->test_motion(q, r);
    // The travel is applied whether or not something was hit, so a free move goes through the same
    // line.
    if (!test_only) set_global_position(get_global_position() + r.travel);
    if (out && hit) *out = to_collision(r);
    return hit;
}

void StaticBody2D::bind(ClassBuilder<StaticBody2D>& b) {
    b.property("constant_linear_velocity", &StaticBody2D::constant_linear_velocity);
}

void AnimatableBody2D::bind(ClassBuilder<AnimatableBody2D>& b) {
    b.property("sync_to_physics", &AnimatableBody2D::sync_to_physics);
    b.method("teleport", &AnimatableBody2D::teleport);
    b.method("get_velocity", &AnimatableBody2D::get_velocity);
}

void AnimatableBody2D::teleport(const Vector2& p) {
    set_global_position(p);
    // The space is told after the position is set, so it finds the body at its new place.
    if (PhysicsSpace* sp = get_space()) sp->teleported(this);
}

Vector2 AnimatableBody2D::get_velocity() const {
    PhysicsSpace* sp = get_space();
    return sp ? sp->get_body_velocity(get_instance_id()) : Vector2();
}

// ---------------------------------------------------------------------------------------------
// CharacterBody2D

void CharacterBody2D::bind(ClassBuilder<CharacterBody2D>& b) {
    b.property("velocity", &CharacterBody2D::velocity);
    b.property("up_direction", &CharacterBody2D::up_direction);
    b.property("floor_max_angle", &CharacterBody2D::floor_max_angle);
    b.property("floor_stop_on_slope", &CharacterBody2D::floor_stop_on_slope);
    b.property("floor_constant_speed", &CharacterBody2D::floor_constant_speed);
    b.property("floor_block_on_wall", &CharacterBody2D::floor_block_on_wall);
    b.property("floor_snap_length", &CharacterBody2D::floor_snap_length);
    b.property("max_slides", &CharacterBody2D::max_slides, PropertyHint::RANGE, "1,16");
    b.property("safe_margin", &CharacterBody2D::safe_margin);
    b.property("platform_on_leave", &CharacterBody2D::platform_on_leave, PropertyHint::ENUM,
               "AddVelocity,AddUpwardVelocity,DoNothing");
    b.property("platform_floor_layers", &CharacterBody2D::platform_floor_layers);
    b.method("move_and_slide", &CharacterBody2D::move_and_slide);
    b.method("apply_floor_snap", &CharacterBody2D::apply_floor_snap);
    b.method("is_on_floor", &CharacterBody2D::is_on_floor);
    b.method("is_on_floor_only", &CharacterBody2D::is_on_floor_only);
    b.method("is_on_wall", &CharacterBody2D::is_on_wall);
    b.method("is_on_wall_only", &CharacterBody2D::is_on_wall_only);
    b.method("is_on_ceiling", &CharacterBody2D::is_on_ceiling);
    b.method("is_on_ceiling_only", &CharacterBody2D::is_on_ceiling_only);
    b.method("get_floor_normal", &CharacterBody2D::get_floor_normal);
    b.method("get_wall_normal", &CharacterBody2D::get_wall_normal);
    b.method("get_floor_angle", &CharacterBody2D::get_floor_angle);
    b.method("get_platform_velocity", &CharacterBody2D::get_platform_velocity);
    b.method("get_real_velocity", &CharacterBody2D::get_real_velocity);
    b.method("get_position_delta", &CharacterBody2D::get_position_delta);
    b.method("get_slide_collision_count", &CharacterBody2D::get_slide_collision_count);
}

// Real frame time multiplied by the time scale, or the fixed tick outside a tree or when the frame
// time is not positive. A time scale of 0 gives a delta of 0, which move_and_slide has to allow
// for when it divides.
double CharacterBody2D::tick_delta() const {
    SceneTree* t = get_tree();
    if (t && t->get_unscaled_delta() > 0) return t->get_unscaled_delta() * t->get_time_scale();
    return SceneTree::TICK;
}

double CharacterBody2D::get_floor_angle() const {
    Vector2 up = up_direction.normalized();
    // Off the floor this is 0, the same as on flat ground, so check is_on_floor to tell the two
    // apart.
    return on_floor_ ? angle_between(floor_normal_, up) : 0.0;
}

const KinematicCollision* CharacterBody2D::get_slide_collision(int i) const {
    // The pointer leads into collisions_, which the next move_and_slide clears, so it must not be
    // kept beyond that. An index out of range gives null.
    return i >= 0 && i < int(collisions_.size()) ? &collisions_[size_t(i)] : nullptr;
}
const KinematicCollision* CharacterBody2D::get_last_slide_collision() const {
    return collisions_.empty() ? nullptr : &collisions_.back();
}

// Floor, ceiling or wall by the angle of the normal to the up direction.
void CharacterBody2D::classify(const KinematicCollision& c) {
    Vector2 up = up_direction.normalized();
    // The extra 0.01 radians keeps a slope of exactly the limit from flickering between floor and
    // wall. A limit of 45 degrees (0.785) accepts up to 0.795, about 45.6 degrees. Flags are only
    // ever set here; clearing them is up to the callers.
    if (angle_between(c.normal, up) <= floor_max_angle + 0.01) {
        on_floor_ = true;
        floor_normal_ = c.normal;
        // Only floors on a chosen layer become the platform that carries the body in the next
        // call. Other floors leave the platform fields as they were.
        if (c.collider_layer & platform_floor_layers) {
            platform_id_ = c.collider_id;
            platform_velocity_ = c.collider_velocity;
        }
    } else if (angle_between(c.normal, -up) <= floor_max_angle + 0.01) {
        on_ceiling_ = true;
    } else {
        on_wall_ = true;
        wall_normal_ = c.normal;
    }
}

bool CharacterBody2D::snap_to_floor(bool was_on_floor, bool moving_up) {
    PhysicsSpace* sp = get_space();
    // Snapping is meant for a body that has just lost the floor, on a downward step or slope. One
    // that is rising must be free to leave, or a jump would be pulled back at once.
    if (!sp || on_floor_ || !was_on_floor || moving_up) return false;
    Vector2 up = up_direction.normalized();
    PhysicsSpace::MotionQuery q;
    q.body = this;
    q.from = gt_;
    // Looks down by at least the safe margin, so a snap length of 0 still finds a floor directly
    // below.
    q.motion = -up * std::max(floor_snap_length, safe_margin);
    q.margin = safe_margin;
    MotionResult r;
    if (!sp->test_motion(q, r)) return false;
    // Tested before classify, so a surface too steep to stand on sets no wall state and causes no
    // movement.
    if (angle_between(r.normal, up) > floor_max_angle + 0.01) return false;
    KinematicCollision c = to_collision(r);
    classify(c);
    // Only the part of the travel along up is applied, so snapping does not shift the body
    // sideways.
    move_global(up * up.dot(r.travel));
    return true;
}

// Takes a global offset. The local position needs it in the parent's axes: under a parent scaled
// by 2, an offset of (10, 0) becomes (5, 0). gt_ is advanced by hand because the next query starts
// from it, and the space is given the same transform.
void CharacterBody2D::move_global(const Vector2& by) {
    Node2D::set_position(get_position() + parent_inv_.basis_xform(by));
    gt_.origin += by;
    if (PhysicsSpace* sp = get_space()) sp->object_moved_to(this, gt_);
}

void CharacterBody2D::begin_move() {
    gt_ = get_global_transform();
    auto* p = dynamic_cast<CanvasItem*>(get_parent());
    // A top-level body, or one whose parent is not a CanvasItem, uses the identity, so local and
    // global offsets are the same. The inverse is not refreshed during the move.
    parent_inv_ = p && !top_level ? p->get_global_transform().affine_inverse() : Transform2D();
}

void CharacterBody2D::apply_floor_snap() {
    begin_move();
    bool was = on_floor_;
    // snap_to_floor refuses a body already marked as on the floor, so the flag is cleared for the
    // attempt and put back if no floor is found.
    on_floor_ = false;
    if (!snap_to_floor(true, false)) on_floor_ = was;
}

// Slides the body by velocity for one tick and returns whether a slide hit something. The state
// left by the previous call is read first and then replaced by this call's contacts.
bool CharacterBody2D::move_and_slide() {
    PhysicsSpace* sp = get_space();
    double delta = tick_delta();
    if (!velocity.is_finite()) velocity = Vector2();
    Vector2 up = up_direction.normalized();
    if (up.is_zero_approx()) up = Vector2(0, -1);
    begin_move();
    // Taken before the carry, so the position delta and real velocity include the motion of the
    // platform.
    Vector2 prev = gt_.origin;
    bool was_on_floor = on_floor_;

    // 1. Carry by the floor we stood on.
    Vector2 carried;
    if (sp && was_on_floor && platform_id_) {
        carried = sp->get_body_velocity(platform_id_);
        if (!carried.is_zero_approx()) {
            PhysicsSpace::MotionQuery q;
            q.body = this;
            q.from = gt_;
            q.motion = carried * delta;
            q.margin = safe_margin;
            // The platform is left out of the query, or it could block the body it is carrying.
            // Other obstacles still limit the ride, because only the travel that was found is
            // applied.
            q.exclude.push_back(platform_id_);
            MotionResult r;
            sp->test_motion(q, r);
            move_global(r.travel);
        }
    }

    // 2. Clear the contacts of the last slide.
    Vector2 last_floor_normal = floor_normal_;
    // Clearing has to wait until here: the carry needed platform_id_, and the old floor normal has
    // just been saved for the slope step below.
    on_floor_ = on_wall_ = on_ceiling_ = false;
    floor_normal_ = wall_normal_ = Vector2();
    platform_id_ = 0;
    platform_velocity_ = Vector2();
    collisions_.clear();
    last_motion_ = Vector2();
    Vector2 motion = velocity * delta;
    if (!motion.is_finite()) motion = Vector2();
    if (floor_constant_speed && was_on_floor && velocity.dot(up) <= 0 &&
        !(last_floor_normal - up).is_zero_approx()) {
        // Walk along the slope we stand on with the speed we would have on flat ground; the
        // floor snap keeps the contact.
        Vector2 lateral = motion - up * motion.dot(up);
        Vector2 along = lateral.slide(last_floor_normal);
        // On a 45 degree slope a lateral motion of (10, 0) projects to (5, -5), of length 7.07.
        // Rescaling it to 10 keeps the speed the same as on flat ground.
        if (!along.is_zero_approx()) motion = along.normalized() * lateral.length();
    }

    if (!sp) {
        move_global(motion);
    } else {
        // 3. Slides.
        int slides = std::clamp(max_slides, 1, MAX_SLIDES_CAP);
        // Each round moves as far as it can and hands what is left, bent along the contact, to the
        // next. The loop ends early when nothing is hit or no motion remains.
        for (int i = 0; i < slides && !motion.is_zero_approx(); ++i) {
            PhysicsSpace::MotionQuery q;
            q.body = this;
            q.from = gt_;
            q.motion = motion;
            q.margin = safe_margin;
            MotionResult r;
            bool hit = sp->test_motion(q, r);
            move_global(r.travel);
            last_motion_ = r.travel;
            if (!hit) break;
            KinematicCollision c = to_collision(r);
            collisions_.push_back(c);
            bool floor_before = on_floor_, wall_before = on_wall_, ceiling_before = on_ceiling_;
            // The flags are cleared so that classify shows what this one contact is. The results
            // of earlier rounds are merged back in just after.
            on_floor_ = on_wall_ = on_ceiling_ = false;
            classify(c);
            bool is_floor = on_floor_, is_wall = on_wall_, is_ceiling = on_ceiling_;
            on_floor_ |= floor_before;
            on_wall_ |= wall_before;
            on_ceiling_ |= ceiling_before;

            // Two unit vectors that cancel to under 0.01 mean the velocity points straight down,
            // so the body is standing or falling and not walking. A travel within the safe margin
            // is only creep down the slope and is undone; a longer one is a real landing and is
            // kept.
            if (on_floor_ && floor_stop_on_slope && (velocity.normalized() + up).length() < 0.01) {
                if (r.travel.length() <= safe_margin + CMP_EPSILON) move_global(-r.travel);
                velocity = Vector2();
                motion = Vector2();
                break;
            }
            if (r.remainder.is_zero_approx()) break;
            // A body that was walking stops at the wall, where sliding could carry it up a leaning
            // one. No floor has been met in this call yet, so the snap looks for it before the
            // loop ends.
            if (floor_block_on_wall && is_wall && was_on_floor && !on_floor_ && velocity.dot(up) <= 0) {
                if (r.travel.length() <= safe_margin + CMP_EPSILON) move_global(-r.travel);
                snap_to_floor(true, false);
                motion = Vector2();
                break;
            }
            Vector2 slid = r.remainder.slide(c.normal);
            // Hitting a ceiling ends the rise at once, so the body starts to fall and does not
            // hang there until gravity has used up the speed. The rest of the slide is kept
            // sideways for the same reason.
            if (is_ceiling && velocity.dot(up) > 0) {
                velocity -= up * velocity.dot(up);
                slid -= up * slid.dot(up);
            }
            if (floor_constant_speed && is_floor && !slid.is_zero_approx()) {
                Vector2 lateral = r.remainder - up * r.remainder.dot(up);
                // Projecting onto the slope shortens the motion, so it is stretched back to the
                // sideways distance still to go.
                slid = slid.normalized() * lateral.length();
            }
            // A slide that would lead against the velocity is dropped, which keeps the body from
            // bouncing back and forth in a corner.
            if (slid.dot(velocity) < 0) slid = Vector2();
            motion = slid;
            (void)is_floor;
        }
        // 4. Floor snap.
        snap_to_floor(was_on_floor, velocity.dot(up) > 0);
    }

    // 5. Velocity after the slides.
    if (on_wall_ && !on_floor_ && velocity.dot(wall_normal_) < 0) {
        // Only the sideways part is bent by the wall, so running into a leaning wall is not turned
        // into climbing speed. With velocity (5, -3) and wall normal (-1, 0), the result is (0,
        // -3).
        Vector2 vertical = up * velocity.dot(up);
        Vector2 lateral = velocity - vertical;
        Vector2 slid = velocity.slide(wall_normal_);
        Vector2 slid_lateral = slid - up * slid.dot(up);
        // A wall may stop the sideways speed but must not reverse it.
        if (slid_lateral.dot(lateral) < 0) slid_lateral = Vector2();
        velocity = vertical + slid_lateral;
    }
    // Removes the falling speed while on the floor, so gravity added on each tick does not build
    // up. A rising velocity is left alone for jumps.
    if (on_floor_ && velocity.dot(up) <= 0) velocity -= up * velocity.dot(up);

    // 6. Leaving a moving floor.
    if (!on_floor_ && !carried.is_zero_approx()) {
        // carried is nonzero only if this call began on a moving platform, so the speed is handed
        // over once, in the call that leaves it. The remaining mode adds nothing.
        if (platform_on_leave == PlatformOnLeave::ADD_VELOCITY) {
            velocity += carried;
        } else if (platform_on_leave == PlatformOnLeave::ADD_UPWARD_VELOCITY) {
            Vector2 v = carried;
            // Drops the downward part: with up (0, -1), a platform moving at (3, 4) passes on (3,
            // 0).
            if (v.dot(up) < 0) v -= up * v.dot(up);
            velocity += v;
        }
    }

    Vector2 now = gt_.origin;
    position_delta_ = now - prev;
    real_velocity_ = delta > 0 ? position_delta_ / delta : Vector2();
    // Counts slide contacts only. A body held by the floor snap alone is on the floor and still
    // gets false, as snap_to_floor and the carry add nothing to collisions_.
    return !collisions_.empty();
}

}  // namespace eng
