// CPUParticles2D: up to `amount` particles, each living `lifetime` seconds. While emitting,
// the slots are started evenly over one lifetime (all at once with explosiveness 1); a
// one-shot emitter starts each slot once, then stops emitting and emits `finished` when the
// last particle is gone. A particle leaves in `direction` turned by up to ±spread degrees at
// a speed between initial_velocity_min and _max, falls by gravity, and is drawn (its texture,
// or a square of its scale) with the colour and scale of its age along color_ramp and
// scale_curve (evenly spaced values; empty: constant). Particles use the node's own
// coordinates unless local_coords is off, in which case they stay where they were emitted.
// Random numbers come from `seed`, so a run is the same every time.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/io/texture.h"

namespace eng {

class CPUParticles2D : public Node2D {
    ENG_CLASS(CPUParticles2D, Node2D)
public:
    enum class EmissionShape { POINT, RECTANGLE };
    static void bind(ClassBuilder<CPUParticles2D>& b);
    CPUParticles2D();

    Signal<> finished;

    // Whether new particles start.
    bool is_emitting() const { return emitting_; }
    // Starts or stops emitting (a one-shot emitter switched on fires again).
    void set_emitting(bool e);
    // Number of particle slots.
    int get_amount() const { return amount_; }
    // Changes the number of slots (1..4096); removes every particle.
    void set_amount(int n);
    double lifetime = 1.0;
    bool one_shot = false;
    double explosiveness = 0.0;
    double speed_scale = 1.0;
    bool local_coords = false;
    Ref<Texture2D> texture;
    EmissionShape emission_shape = EmissionShape::POINT;
    Vector2 emission_rect_extents{1, 1};
    Vector2 direction{1, 0};
    double spread = 45.0;  // degrees
    Vector2 gravity{0, 980};
    double initial_velocity_min = 0.0;
    double initial_velocity_max = 0.0;
    double scale_amount_min = 1.0;
    double scale_amount_max = 1.0;
    std::vector<double> scale_curve;
    Color color{1, 1, 1, 1};
    std::vector<Color> color_ramp;
    int64_t seed = 0;

    // Starts over: every particle is removed and emission begins again.
    void restart();
    // Particles alive now.
    int get_alive_count() const;

    void _ready() override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

    struct Particle {
        bool alive = false;
        double age = 0.0;
        Vector2 position;  // local or global, per local_coords
        Vector2 velocity;
        double scale = 1.0;
    };
    // Every slot, alive or not.
    const std::vector<Particle>& particles() const { return particles_; }

private:
    bool emitting_ = true;
    int amount_ = 8;
    double time_ = 0.0;    // emitter time within the current cycle
    bool cycle_done_ = false;
    std::vector<Particle> particles_;
    std::vector<bool> started_;  // one-shot: which slots have been used
    std::mt19937 rng_;
    // Starts the particle of slot i at the emitter.
    void spawn(size_t i);
    // A random number in [0, 1).
    double rand01() { return double(rng_() & 0xffffff) / double(0x1000000); }
};

}  // namespace eng
