// Sequences as C++20 coroutines. A function returning Task may co_await:
//   wait(s)           game time: a pausable timer of s seconds (stops while the tree is paused)
//   wait_real(s)      a timer that runs on while the tree is paused
//   next_frame()      the next process frame
//   next_tick()       the next physics tick
//   signal_of(sig)    the next emission of a signal (gives its argument, or a tuple of them)
//   timer / tween     wait_for(timer) and wait_for(tween) wait for timeout / finished
//   another Task      runs it to its end as part of this one
// A task is started by Node::start and owned by that node: it runs at once up to its first
// wait, and when the node is freed the task is destroyed and never resumes. Tasks woken in the
// same tick resume in the order they went to sleep (timers fire in creation order).
// A lambda that is a coroutine keeps its captures in the lambda object, not in the task: the
// lambda must outlive the task (never start a task from a temporary lambda). Member functions
// and free functions taking their arguments by value have no such trap.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

namespace eng {

class SceneTree;
class SceneTreeTimer;
class Tween;

struct TaskState {
    ObjectID owner = 0;
    std::coroutine_handle<> root;
    bool cancelled = false;
    bool done = false;
    int running = 0;
};

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::shared_ptr<TaskState> state;
        std::coroutine_handle<> continuation;
        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    bool valid() const { return bool(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a task from another task: it shares the parent's owner and resumes the parent
    // when it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        h_.promise().state = parent.promise().state;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// Runs and cancels tasks. One per scene tree.
class TaskScheduler {
public:
    ~TaskScheduler();
    // Takes over a task for owner and runs it up to its first wait.
    void start(Object* owner, Task task);
    // Resumes h of the task with this state, unless it was cancelled; finishes the task's
    // bookkeeping when it ends or when it was cancelled while running.
    void resume(const std::shared_ptr<TaskState>& state, std::coroutine_handle<> h);
    // Destroys every task of the owner (called when the owner is freed).
    void cancel_owner(ObjectID owner);
    size_t active_count() const;

private:
    std::unordered_map<ObjectID, std::vector<std::shared_ptr<TaskState>>> by_owner_;
    void finish(const std::shared_ptr<TaskState>& state);
};

// Helper: an awaiter that suspends the task and calls `arm` with a function that resumes it.
namespace detail {
using Resumer = std::function<void()>;
Resumer make_resumer(Task::Handle h);
SceneTree& awaiting_tree();
}  // namespace detail

struct TimerAwaiter {
    Ref<SceneTreeTimer> timer;
    bool await_ready() const noexcept;
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};
TimerAwaiter wait(double seconds);
TimerAwaiter wait_real(double seconds);
TimerAwaiter wait_for(const Ref<SceneTreeTimer>& timer);

struct FrameAwaiter {
    bool physics;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};
inline FrameAwaiter next_frame() { return {false}; }
inline FrameAwaiter next_tick() { return {true}; }

struct TweenAwaiter {
    Ref<Tween> tween;
    bool await_ready() const noexcept;
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};
TweenAwaiter wait_for(const Ref<Tween>& tween);

template <class... A>
struct SignalAwaiter {
    Signal<A...>* signal;
    std::shared_ptr<std::tuple<std::decay_t<A>...>> result = std::make_shared<std::tuple<std::decay_t<A>...>>();
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        auto resume = detail::make_resumer(h);
        auto out = result;
        ObjectID owner = h.promise().state ? h.promise().state->owner : 0;
        uint64_t id = signal->connect_array(
            owner,
            [resume, out](const Array& args) {
                *out = [&]<size_t... I>(std::index_sequence<I...>) {
                    return std::tuple<std::decay_t<A>...>(from_variant<A>(args[I])...);
                }(std::index_sequence_for<A...>());
                resume();
            },
            CONNECT_ONE_SHOT);
        (void)id;
    }
    auto await_resume() const {
        if constexpr (sizeof...(A) == 0)
            return;
        else if constexpr (sizeof...(A) == 1)
            return std::get<0>(*result);
        else
            return *result;
    }
};
template <class... A>
SignalAwaiter<A...> signal_of(Signal<A...>& s) {
    return SignalAwaiter<A...>{&s};
}

}  // namespace eng
