// Tween: a sequence of steps run by the scene tree. Each step is one tweener or several
// parallel ones; a step ends when all its tweeners have ended. Property tweens end exactly on
// their final value. A tween made by Node::create_tween pauses when that node cannot process
// and dies with it.
#pragma once

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace eng {

enum class TransitionType { LINEAR, SINE, QUINT, QUART, QUAD, EXPO, ELASTIC, CUBIC, CIRC, BOUNCE, BACK, SPRING };
enum class EaseType { IN, OUT, IN_OUT, OUT_IN };
// The eased progress for t in [0, 1].
double tween_ease(TransitionType trans, EaseType ease, double t);

class Tween;

class Tweener {
public:
    virtual ~Tweener() = default;
    // Advances by delta; returns the unused part of delta once finished, or a negative value.
    virtual double step(double delta) = 0;
    virtual void start() {}
    Signal<> finished;

protected:
    friend class Tween;
    Tween* tween_ = nullptr;
    double elapsed_ = 0.0;
    double delay_ = 0.0;
    bool done_ = false;
};

class PropertyTweener : public Tweener {
public:
    PropertyTweener(Object* target, std::string property, Variant final_value, double duration);
    PropertyTweener& from(const Variant& v);
    PropertyTweener& from_current();
    PropertyTweener& as_relative();
    PropertyTweener& set_trans(TransitionType t);
    PropertyTweener& set_ease(EaseType e);
    PropertyTweener& set_delay(double d);
    double step(double delta) override;
    void start() override;

private:
    ObjectID target_;
    std::string property_;
    Variant initial_, final_, end_value_;
    double duration_;
    bool has_from_ = false, relative_ = false;
    std::optional<TransitionType> trans_;
    std::optional<EaseType> ease_;
};

class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double time) : time_(time) {}
    double step(double delta) override;

private:
    double time_;
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn, ObjectID bound = 0) : fn_(std::move(fn)), bound_(bound) {}
    CallbackTweener& set_delay(double d);
    double step(double delta) override;

private:
    std::function<void()> fn_;
    ObjectID bound_;
};

class MethodTweener : public Tweener {
public:
    MethodTweener(std::function<void(const Variant&)> fn, Variant from, Variant to, double duration, ObjectID bound);
    MethodTweener& set_trans(TransitionType t);
    MethodTweener& set_ease(EaseType e);
    MethodTweener& set_delay(double d);
    double step(double delta) override;

private:
    std::function<void(const Variant&)> fn_;
    Variant from_, to_;
    double duration_;
    ObjectID bound_;
    std::optional<TransitionType> trans_;
    std::optional<EaseType> ease_;
};

class Tween : public Resource {
    ENG_CLASS(Tween, Resource)
public:
    enum class ProcessMode { PHYSICS, IDLE };
    enum class PauseMode { BOUND, STOP, PROCESS };

    Signal<> finished;
    Signal<int> step_finished;
    Signal<int> loop_finished;

    // Steps. By default each call adds a new step after the last; after set_parallel(true) or
    // parallel(), calls join the last step.
    PropertyTweener& tween_property(Object* target, const std::string& property, const Variant& final_value,
                                    double duration);
    IntervalTweener& tween_interval(double time);
    CallbackTweener& tween_callback(std::function<void()> fn);
    MethodTweener& tween_method(std::function<void(const Variant&)> fn, const Variant& from, const Variant& to,
                                double duration);

    Tween& set_parallel(bool parallel = true);
    Tween& parallel();  // the next tweener joins the last step
    Tween& chain();     // the next tweener starts a new step
    Tween& set_loops(int loops = 0);  // 0 loops for ever
    Tween& set_speed_scale(double s);
    Tween& set_trans(TransitionType t);
    Tween& set_ease(EaseType e);
    Tween& set_process_mode(ProcessMode m);
    Tween& set_pause_mode(PauseMode m);
    Tween& set_ignore_time_scale(bool ignore = true);
    Tween& bind_node(Node* node);

    void kill();
    void stop();   // back to the start, not running
    void pause();
    void play();
    bool is_running() const { return running_ && !killed_; }
    bool is_valid() const { return !killed_ && !finished_ && (!bound_ || bound_node_.is_valid()); }
    double get_total_elapsed_time() const { return total_elapsed_; }
    // Advances by delta by hand; returns whether the tween is still running.
    bool custom_step(double delta);

    // Used by the scene tree.
    ProcessMode get_process_mode() const { return process_mode_; }
    bool ignores_time_scale() const { return ignore_time_scale_; }
    // Whether the tween should advance now (its bound node and pause mode).
    bool can_step(bool tree_paused) const;
    // Advances; returns false when the tween is finished or dead and can be dropped.
    bool step(double delta);
    TransitionType default_trans() const { return trans_; }
    EaseType default_ease() const { return ease_; }

private:
    std::vector<std::vector<std::unique_ptr<Tweener>>> steps_;
    size_t current_ = 0;
    int loops_ = 1;
    int loops_done_ = 0;
    bool parallel_ = false;
    bool join_next_ = false;
    bool chain_next_ = false;
    bool started_ = false;
    bool running_ = true;
    bool killed_ = false;
    bool finished_ = false;
    bool step_started_ = false;
    double speed_ = 1.0;
    double total_elapsed_ = 0.0;
    TransitionType trans_ = TransitionType::LINEAR;
    EaseType ease_ = EaseType::IN_OUT;
    ProcessMode process_mode_ = ProcessMode::IDLE;
    PauseMode pause_mode_ = PauseMode::BOUND;
    bool ignore_time_scale_ = false;
    bool bound_ = false;
    ObjectRef<Node> bound_node_;
    template <class T>
    T& append(std::unique_ptr<T> t);
};

}  // namespace eng
