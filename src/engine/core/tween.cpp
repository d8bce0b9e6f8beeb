/*
 * Plays animations as a list of steps, each holding tweeners that run side by side. The builder
 * calls go through append(), which decides whether a tweener joins the last step or opens a new
 * one. Tween::step() then feeds time to the current step. A tweener answers with a negative number
 * while it still runs, or with the time it did not use, and that rest flows into the next step
 * within the same call. Values between start and end come from tween_ease().
 */
#include "engine/core/tween.h"

#include <cmath>

namespace eng {

ENG_REGISTER(Tween)

// A step of n/60 seconds ends on frame n despite the rounding of 1/60 in binary; what is left
// over below this counts as nothing.
static constexpr double TIME_EPSILON = 1e-6;
// Also turns a slightly negative rest into 0. A tweener that ends within the epsilon before its
// time would otherwise return a negative number, which Tween::step() reads as still running.
static double leftover(double over) { return over < TIME_EPSILON ? 0.0 : over; }

// ---------------------------------------------------------------------------------------------
// Curves

static double ease_in(TransitionType tr, double t) {
    switch (tr) {
        case TransitionType::LINEAR: return t;
        case TransitionType::SINE: return 1.0 - std::cos(t * PI / 2.0);
        case TransitionType::QUAD: return t * t;
        case TransitionType::CUBIC: return t * t * t;
        case TransitionType::QUART: return t * t * t * t;
        case TransitionType::QUINT: return t * t * t * t * t;
        // The formula gives 2^-10, about 0.001, at t = 0, so the start is set to 0 by hand.
        case TransitionType::EXPO: return t == 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0);
        // The max keeps the square root real if rounding brings t just above 1.
        case TransitionType::CIRC: return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case TransitionType::BACK: {
            const double c1 = 1.70158, c3 = c1 + 1.0;
            // Dips below zero before it rises: t = 0.5 gives about -0.088. Users of the curve must
            // accept progress outside [0, 1].
            return c3 * t * t * t - c1 * t * t;
        }
        case TransitionType::ELASTIC: {
            if (t == 0.0 || t == 1.0) return t;
            const double c4 = TAU / 3.0;
            return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * c4);
        }
        case TransitionType::BOUNCE:
        // These two are written in their OUT form and mirrored here, while the others are written
        // as IN and mirrored in ease_out(). Each curve needs its own case in one of the two
        // functions, or the calls would recurse without end.
        case TransitionType::SPRING: return 1.0 - tween_ease(tr, EaseType::OUT, 1.0 - t);
    }
    return t;
}

static double ease_out(TransitionType tr, double t) {
    switch (tr) {
        case TransitionType::BOUNCE: {
            // Four parabolas with the same curvature, each moved to its own centre and height. For
            // t = 0.5 the second applies: t becomes about -0.045 and the result is 0.015625 + 0.75
            // = 0.765625.
            const double n1 = 7.5625, d1 = 2.75;
            if (t < 1.0 / d1) return n1 * t * t;
            if (t < 2.0 / d1) {
                t -= 1.5 / d1;
                return n1 * t * t + 0.75;
            }
            if (t < 2.5 / d1) {
                t -= 2.25 / d1;
                return n1 * t * t + 0.9375;
            }
            t -= 2.625 / d1;
            return n1 * t * t + 0.984375;
        }
        case TransitionType::SPRING: {
            double s = 1.0 - t;
            // Overshoots on the way (about 1.05 at t = 0.5), but at t = 1 s is 0, which removes
            // the swing and gives exactly 1.
            return (std::sin(t * PI * (0.2 + 2.5 * t * t * t)) * std::pow(s, 2.2) + t) * (1.0 + 1.2 * s);
        }
        default: return 1.0 - ease_in(tr, 1.0 - t);
    }
}

double tween_ease(TransitionType trans, EaseType ease, double t) {
    if (trans == TransitionType::LINEAR) return t;
    switch (ease) {
        case EaseType::IN: return ease_in(trans, t);
        case EaseType::OUT: return ease_out(trans, t);
        case EaseType::IN_OUT:
            // Each half runs a full curve at double speed and half height. With QUAD, t = 0.25
            // gives 0.25 / 2 = 0.125 and t = 0.75 gives 0.5 + 0.75 / 2 = 0.875.
            return t < 0.5 ? ease_in(trans, t * 2.0) / 2.0 : 0.5 + ease_out(trans, t * 2.0 - 1.0) / 2.0;
        case EaseType::OUT_IN:
            return t < 0.5 ? ease_out(trans, t * 2.0) / 2.0 : 0.5 + ease_in(trans, t * 2.0 - 1.0) / 2.0;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// Tweeners

PropertyTweener::PropertyTweener(Object* target, std::string property, Variant final_value, double duration)
    : target_(target ? target->get_instance_id() : 0),
      property_(std::move(property)),
      final_(std::move(final_value)),
      duration_(duration) {}

PropertyTweener& PropertyTweener::from(const Variant& v) {
    initial_ = v;
    has_from_ = true;
    return *this;
}
PropertyTweener& PropertyTweener::from_current() {
    // Reads the value now, while the tween is being built; without from() or this call it is read
    // when the step starts. If the target is gone, the tweener keeps that default.
    if (Object* o = ObjectDB::get(target_)) return from(o->get_indexed(property_));
    return *this;
}
PropertyTweener& PropertyTweener::as_relative() {
    relative_ = true;
    return *this;
}
PropertyTweener& PropertyTweener::set_trans(TransitionType t) {
    trans_ = t;
    return *this;
}
PropertyTweener& PropertyTweener::set_ease(EaseType e) {
    ease_ = e;
    return *this;
}
PropertyTweener& PropertyTweener::set_delay(double d) {
    delay_ = d;
    return *this;
}

void PropertyTweener::start() {
    elapsed_ = 0.0;
    done_ = false;
    Object* o = ObjectDB::get(target_);
    if (!o) return;
    Variant current = o->get_indexed(property_);
    Variant start_value = has_from_ ? initial_ : current;
    // has_from_ stays false, so each loop reads the property afresh. A relative tween of 10 from 0
    // thus goes to 10 in the first loop and to 20 in the second; with from() each loop covers the
    // same range.
    if (!has_from_) initial_ = current;
    Variant end = relative_ ? variant_add(start_value, final_) : final_;
    end_value_ = end;
    initial_ = start_value;
}

double PropertyTweener::step(double delta) {
    if (done_) return delta;
    Object* o = ObjectDB::get(target_);
    if (!o) {
        // A freed target ends the tweener and gives back the whole delta, so the sequence goes on
        // without it.
        done_ = true;
        return delta;
    }
    elapsed_ += delta;
    if (elapsed_ < delay_) return -1.0;
    double time = elapsed_ - delay_;
    if (time >= duration_ - TIME_EPSILON) {
        o->set_indexed(property_, end_value_);  // exact final value
        done_ = true;
        // With a duration of 0.5 and a time of 0.51, the remaining 0.01 goes back to the tween for
        // its next step.
        return leftover(time - duration_);
    }
    // Looked up on each step, so a later change of the tween's defaults still reaches tweeners
    // without a curve of their own.
    TransitionType tr = trans_.value_or(tween_ ? tween_->default_trans() : TransitionType::LINEAR);
    EaseType ea = ease_.value_or(tween_ ? tween_->default_ease() : EaseType::IN_OUT);
    double k = tween_ease(tr, ea, duration_ > 0 ? time / duration_ : 1.0);
    o->set_indexed(property_, variant_lerp(initial_, end_value_, k));
    return -1.0;
}

double IntervalTweener::step(double delta) {
    if (done_) return delta;
    elapsed_ += delta;
    if (elapsed_ < time_ - TIME_EPSILON) return -1.0;
    done_ = true;
    return leftover(elapsed_ - time_);
}

CallbackTweener& CallbackTweener::set_delay(double d) {
    delay_ = d;
    return *this;
}

double CallbackTweener::step(double delta) {
    if (done_) return delta;
    elapsed_ += delta;
    if (elapsed_ < delay_ - TIME_EPSILON) return -1.0;
    done_ = true;
    // An id of 0 means unbound. If the bound node has been freed, the call is left out but the
    // tweener still ends.
    if (bound_ == 0 || ObjectDB::get(bound_)) fn_();
    return leftover(elapsed_ - delay_);
}

MethodTweener::MethodTweener(std::function<void(const Variant&)> fn, Variant from, Variant to, double duration,
                             ObjectID bound)
    : fn_(std::move(fn)), from_(std::move(from)), to_(std::move(to)), duration_(duration), bound_(bound) {}
MethodTweener& MethodTweener::set_trans(TransitionType t) {
    trans_ = t;
    return *this;
}
MethodTweener& MethodTweener::set_ease(EaseType e) {
    ease_ = e;
    return *this;
}
MethodTweener& MethodTweener::set_delay(double d) {
    delay_ = d;
    return *this;
}

double MethodTweener::step(double delta) {
    if (done_) return delta;
    if (bound_ != 0 && !ObjectDB::get(bound_)) {
        done_ = true;
        return delta;
    }
    elapsed_ += delta;
    if (elapsed_ < delay_) return -1.0;
    double time = elapsed_ - delay_;
    if (time >= duration_ - TIME_EPSILON) {
        // The last call gets to_ itself, not an interpolated value, so the end is exact even for
        // curves that overshoot.
        fn_(to_);
        done_ = true;
        return leftover(time - duration_);
    }
    TransitionType tr = trans_.value_or(tween_ ? tween_->default_trans() : TransitionType::LINEAR);
    EaseType ea = ease_.value_or(tween_ ? tween_->default_ease() : EaseType::IN_OUT);
    fn_(variant_lerp(from_, to_, tween_ease(tr, ea, duration_ > 0 ? time / duration_ : 1.0)));
    return -1.0;
}

// ---------------------------------------------------------------------------------------------
// Tween

template <class T>
T& Tween::append(std::unique_ptr<T> t) {
    t->tween_ = this;
    T& ref = *t;
    // The first tweener must open a step, and chain() wins over both parallel settings. With
    // set_parallel(), the calls A, B, chain(), C, D give the steps {A, B} and {C, D}, since the
    // chain flag is cleared after one use.
    bool join = !steps_.empty() && (join_next_ || parallel_) && !chain_next_;
    if (join)
        steps_.back().push_back(std::move(t));
    else {
        steps_.emplace_back();
        steps_.back().push_back(std::move(t));
    }
    join_next_ = false;
    chain_next_ = false;
    // The reference stays good as steps are added, because the vectors move the unique_ptr and not
    // the tweener.
    return ref;
}

PropertyTweener& Tween::tween_property(Object* target, const std::string& property, const Variant& final_value,
                                       double duration) {
    return append(std::make_unique<PropertyTweener>(target, property, final_value, duration));
}
IntervalTweener& Tween::tween_interval(double time) { return append(std::make_unique<IntervalTweener>(time)); }
CallbackTweener& Tween::tween_callback(std::function<void()> fn) {
    // The node's id is taken at this moment, so bind_node() has to come first for the callback to
    // be guarded by it.
    return append(std::make_unique<CallbackTweener>(std::move(fn), bound_ ? bound_node_.id() : 0));
}
MethodTweener& Tween::tween_method(std::function<void(const Variant&)> fn, const Variant& from, const Variant& to,
                                   double duration) {
    return append(std::make_unique<MethodTweener>(std::move(fn), from, to, duration, bound_ ? bound_node_.id() : 0));
}

Tween& Tween::set_parallel(bool p) {
    parallel_ = p;
    return *this;
}
Tween& Tween::parallel() {
    join_next_ = true;
    return *this;
}
Tween& Tween::chain() {
    chain_next_ = true;
    return *this;
}
Tween& Tween::set_loops(int loops) {
    loops_ = loops < 0 ? 0 : loops;
    return *this;
}
Tween& Tween::set_speed_scale(double s) {
    speed_ = s;
    return *this;
}
Tween& Tween::set_trans(TransitionType t) {
    trans_ = t;
    return *this;
}
Tween& Tween::set_ease(EaseType e) {
    ease_ = e;
    return *this;
}
Tween& Tween::set_process_mode(ProcessMode m) {
    process_mode_ = m;
    return *this;
}
Tween& Tween::set_pause_mode(PauseMode m) {
    pause_mode_ = m;
    return *this;
}
Tween& Tween::set_ignore_time_scale(bool ignore) {
    ignore_time_scale_ = ignore;
    return *this;
}
Tween& Tween::bind_node(Node* node) {
    // Kept apart from the reference, so that a node freed later can be told from a tween that was
    // never bound.
    bound_ = node != nullptr;
    bound_node_ = node;
    return *this;
}

// Only sets a flag, so a callback may kill its own tween while step() is still walking the
// tweeners.
void Tween::kill() { killed_ = true; }
void Tween::stop() {
    running_ = false;
    started_ = false;
    current_ = 0;
    loops_done_ = 0;
    step_started_ = false;
    total_elapsed_ = 0.0;
}
void Tween::pause() { running_ = false; }
void Tween::play() { running_ = true; }

bool Tween::can_step(bool tree_paused) const {
    if (killed_ || finished_ || !running_) return false;
    if (bound_) {
        Node* n = bound_node_.get();
        if (!n) return false;
        if (pause_mode_ == PauseMode::BOUND) return n->can_process();
    }
    // BOUND without a node ends up here too and acts like STOP.
    if (pause_mode_ == PauseMode::PROCESS) return true;
    return !tree_paused;
}

bool Tween::custom_step(double delta) {
    bool was = running_;
    // step() does nothing on a paused tween, so running_ is forced on for this call; a paused
    // tween is paused again afterwards.
    running_ = true;
    bool alive = step(delta);
    running_ = was && alive;
    return alive && !finished_;
}

bool Tween::step(double delta) {
    if (killed_ || finished_) return false;
    if (bound_ && !bound_node_) {
        killed_ = true;
        return false;
    }
    if (!running_) return true;
    if (steps_.empty()) {
        finished_ = true;
        finished.emit();
        return false;
    }
    started_ = true;
    delta *= speed_;
    total_elapsed_ += delta;
    double rem = delta;
    bool progressed_in_loop = delta > 0;
    while (!killed_) {
        auto& step = steps_[current_];
        // Tweeners start only when their step is reached, so a property's start value includes
        // what earlier steps wrote.
        if (!step_started_) {
            step_started_ = true;
            for (auto& t : step) {
                t->elapsed_ = 0.0;
                t->done_ = false;
                t->start();
            }
        }
        // The step lasts as long as its slowest tweener, so the smallest rest counts. With 0.1 to
        // spend and tweeners needing 0.02 and 0.07, the rests are 0.08 and 0.03, and 0.03 passes
        // on. Tweeners that ended in earlier calls return the full delta and don't lower it.
        double step_rem = rem;
        bool all_done = true;
        for (size_t i = 0; i < step.size(); ++i) {
            double r = step[i]->step(rem);
            // A callback or a property setter may have killed the tween during the call.
            if (killed_) return false;
            if (r < 0)
                all_done = false;
            else
                step_rem = std::min(step_rem, r);
        }
        if (!all_done) break;
        int finished_index = int(current_);
        rem = step_rem;
        ++current_;
        step_started_ = false;
        step_finished.emit(finished_index);
        if (current_ >= steps_.size()) {
            ++loops_done_;
            loop_finished.emit(loops_done_ - 1);
            if (loops_ != 0 && loops_done_ >= loops_) {
                finished_ = true;
                finished.emit();
                return false;
            }
            current_ = 0;
            // A loop that takes no time would spin for ever within one frame.
            if (!progressed_in_loop) break;
            progressed_in_loop = false;
        }
        // A step that ends exactly on this call leaves nothing over, so the next step, even a
        // callback without delay, waits for the next call.
        if (rem <= 0.0) break;
        progressed_in_loop = true;
    }
    return !killed_;
}

}  // namespace eng
