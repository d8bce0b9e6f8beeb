/*
 * Simulates and draws particles held in a fixed array of slots. Each _process step first moves the
 * living particles, then works out from the emitter clock which slots have their start moment
 * inside the step and spawns those, and _draw paints whatever is alive. The clock time_, the
 * started_ flags and cycle_done_ together decide what may still start, so they are reset together
 * when a burst is fired anew. Random draws happen only while spawning, in slot order, which keeps
 * a seeded run repeatable.
 */
#include "engine/render/cpu_particles2d.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(CPUParticles2D)

void CPUParticles2D::bind(ClassBuilder<CPUParticles2D>& b) {
    b.property("emitting", &CPUParticles2D::is_emitting, &CPUParticles2D::set_emitting);
    b.property("amount", &CPUParticles2D::get_amount, &CPUParticles2D::set_amount, PropertyHint::RANGE, "1,4096");
    b.property("lifetime", &CPUParticles2D::lifetime);
    b.property("one_shot", &CPUParticles2D::one_shot);
    b.property("explosiveness", &CPUParticles2D::explosiveness, PropertyHint::RANGE, "0,1");
    b.property("speed_scale", &CPUParticles2D::speed_scale);
    b.property("local_coords", &CPUParticles2D::local_coords);
    b.property("texture", &CPUParticles2D::texture).class_name = "Texture2D";
    b.property("emission_shape", &CPUParticles2D::emission_shape, PropertyHint::ENUM, "Point,Rectangle");
    b.property("emission_rect_extents", &CPUParticles2D::emission_rect_extents);
    b.property("direction", &CPUParticles2D::direction);
    b.property("spread", &CPUParticles2D::spread, PropertyHint::RANGE, "0,180");
    b.property("gravity", &CPUParticles2D::gravity);
    b.property("initial_velocity_min", &CPUParticles2D::initial_velocity_min);
    b.property("initial_velocity_max", &CPUParticles2D::initial_velocity_max);
    b.property("scale_amount_min", &CPUParticles2D::scale_amount_min);
    b.property("scale_amount_max", &CPUParticles2D::scale_amount_max);
    b.property("scale_curve", &CPUParticles2D::scale_curve);
    b.property("color", &CPUParticles2D::color);
    b.property("color_ramp", &CPUParticles2D::color_ramp);
    b.property("seed", &CPUParticles2D::seed);
    b.method("restart", &CPUParticles2D::restart);
    b.signal("finished", &CPUParticles2D::finished);
}

CPUParticles2D::CPUParticles2D() { set_amount(8); }

void CPUParticles2D::set_amount(int n) {
    // At least one slot always exists, so the division by the slot count in _process is never by
    // zero. Both arrays must keep the same length, as they share the slot index.
    amount_ = std::clamp(n, 1, 4096);
    particles_.assign(size_t(amount_), Particle{});
    started_.assign(size_t(amount_), false);
}

void CPUParticles2D::set_emitting(bool e) {
    if (e == emitting_) return;
    emitting_ = e;
    // A continuous emitter just resumes, its clock untouched. Particles still flying from an
    // earlier burst stay alive until they age out or their slot is started again.
    if (e && one_shot) {
        // A one-shot emitter switched on again fires a new burst.
        std::fill(started_.begin(), started_.end(), false);
        time_ = 0.0;
        cycle_done_ = false;
    }
}

void CPUParticles2D::restart() {
    for (auto& p : particles_) p.alive = false;
    std::fill(started_.begin(), started_.end(), false);
    time_ = 0.0;
    cycle_done_ = false;
    // Reseeding makes the restarted run draw the same random numbers as the first one.
    rng_.seed(uint32_t(seed));
    emitting_ = true;
}

int CPUParticles2D::get_alive_count() const {
    return int(std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.alive; }));
}

void CPUParticles2D::_ready() {
    rng_.seed(uint32_t(seed));
    set_process(true);
}

void CPUParticles2D::spawn(size_t i) {
    Particle& p = particles_[i];
    p.alive = true;
    p.age = 0.0;
    Vector2 pos;
    // A point emitter draws no random numbers here. For a rectangle the extents are half sizes,
    // since the random factor runs from -1 up to 1.
    if (emission_shape == EmissionShape::RECTANGLE)
        pos = Vector2((rand01() * 2 - 1) * emission_rect_extents.x, (rand01() * 2 - 1) * emission_rect_extents.y);
    // With direction (1, 0) and spread 45, a random 0 gives -45 degrees, 0.5 gives 0 and 0.75
    // gives 22.5.
    double angle = direction.angle() + deg_to_rad(spread) * (rand01() * 2 - 1);
    double speed = lerp(initial_velocity_min, initial_velocity_max, rand01());
    Vector2 vel = Vector2::from_angle(angle) * speed;
    p.scale = lerp(scale_amount_min, scale_amount_max, rand01());
    if (local_coords) {
        p.position = pos;
        p.velocity = vel;
    } else {
        // The position takes the whole transform, but the velocity only its basis: adding the
        // node's translation to it would change the speed with the node's place.
        Transform2D g = get_global_transform();
        p.position = g.xform(pos);
        p.velocity = g.basis_xform(vel);
    }
}

void CPUParticles2D::_process(double delta_in) {
    double delta = delta_in * speed_scale;
    // Written as negated comparisons so that NaN is turned away too, along with zero and negative
    // values.
    if (!(delta > 0) || !(lifetime > 0)) return;
    size_t n = particles_.size();
    double prev = time_, now = time_ + delta;
    bool first_step = prev == 0.0;
    // Particles already alive move by the whole step first; new ones only by the time since
    // their start.
    auto move = [&](Particle& p, double dt) {
        p.age += dt;
        if (p.age >= lifetime) {
            p.alive = false;
            return;
        }
        // Velocity changes before position, so the new speed already counts in this step.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    };
    for (auto& p : particles_)
        if (p.alive) move(p, delta);
    // The particle is moved at once by the time since its start moment, so slots due at different
    // moments within one long step still come out spread along their path.
    auto start_slot = [&](size_t i, double at) {
        spawn(i);
        move(particles_[i], now - at);
    };
    // Slot i starts at spacing × i into every cycle of one lifetime (only the first cycle for
    // a one-shot emitter): start the slots whose moment falls in this step.
    if (emitting_ && !cycle_done_) {
        // Lifetime 1 and 8 slots give a spacing of 0.125 at explosiveness 0, the last slot
        // starting at 0.875. At explosiveness 1 the spacing is 0 and all slots start together.
        double spacing = lifetime * (1.0 - std::clamp(explosiveness, 0.0, 1.0)) / double(n);
        for (size_t i = 0; i < n; ++i) {
            double at = spacing * double(i);
            if (one_shot) {
                // A step covers the moments after prev up to and including now, so neighbouring
                // steps never share one. The first step also includes its own beginning, without
                // which slot 0, due at 0, would be missed.
                if (!started_[i] && (at > prev || (first_step && at >= prev)) && at <= now) {
                    started_[i] = true;
                    start_slot(i, at);
                }
                continue;
            }
            // k is the first cycle whose moment lies after prev. With lifetime 1 and at 0.25, prev
            // 2.3 gives k = 3, so 3.25 is next; prev 2.25 also gives 3, as the moment at 2.25
            // belonged to the previous step.
            double k = (first_step && at >= prev) ? 0.0 : std::floor((prev - at) / lifetime) + 1.0;
            // The latest moment in this step counts (a step longer than a lifetime skips some).
            if (at + k * lifetime <= now) {
                double last = at + k * lifetime;
                while (last + lifetime <= now) last += lifetime;
                start_slot(i, last);
            }
        }
        if (one_shot && std::all_of(started_.begin(), started_.end(), [](bool b) { return b; })) cycle_done_ = true;
    }
    // The clock advances even while emission is off and is not wrapped at a lifetime; the cycle
    // number is derived from it.
    time_ = now;
    if (one_shot && cycle_done_ && emitting_ && get_alive_count() == 0) {
        // Switched off before the signal, so a handler that starts the emitter again is not
        // overruled afterwards.
        emitting_ = false;
        finished.emit();
    }
}

namespace {
// Linear interpolation over evenly spaced values; def stands in for an empty list.
template <class T>
T sample(const std::vector<T>& v, double t, const T& def) {
    if (v.empty()) return def;
    if (v.size() == 1) return v[0];
    double f = std::clamp(t, 0.0, 1.0) * double(v.size() - 1);
    // Capping the index keeps i + 1 inside the list at t = 1. With three values, t = 0.75 gives f
    // = 1.5, so i = 1 and k = 0.5: halfway between the second and third.
    size_t i = std::min(size_t(f), v.size() - 2);
    double k = f - double(i);
    if constexpr (std::is_same_v<T, Color>)
        return v[i].lerp(v[i + 1], float(k));
    else
        return v[i] + (v[i + 1] - v[i]) * k;
}
}  // namespace

void CPUParticles2D::_draw(Canvas& canvas) {
    // The canvas applies the node's transform to everything drawn, so global positions are taken
    // back through its inverse first and the particles stay put when the node moves.
    Transform2D inv = local_coords ? Transform2D() : get_global_transform().affine_inverse();
    for (const Particle& p : particles_) {
        if (!p.alive) continue;
        double t = p.age / lifetime;
        Color c = color * sample(color_ramp, t, Color(1, 1, 1, 1));
        double s = p.scale * sample(scale_curve, t, 1.0);
        Vector2 at = local_coords ? p.position : inv.xform(p.position);
        if (texture) {
            Vector2 sz = texture->get_size() * s;
            canvas.draw_texture_rect(*texture, Rect2(at - sz * 0.5, sz), false, c);
        } else {
            canvas.draw_rect(Rect2(at - Vector2(s, s) * 0.5, Vector2(s, s)), c);
        }
    }
}

}  // namespace eng
