/*
 * Drives coroutine tasks from engine signals and ends them along with their owners. start() gives
 * a task a shared TaskState, files it under the owner's id and runs it. At a wait, an awaiter
 * hangs a resumer on a signal, and that resumer comes back through TaskScheduler::resume(). The
 * state outlives the coroutine frame, so a late resumer reads its flags before it touches the
 * handle.
 */
#include "engine/core/task.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

namespace eng {

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
    // A task awaited by another hands control straight to its parent. It leaves done unset because
    // both share one state, and only the root's end may finish it.
    if (h.promise().continuation) return h.promise().continuation;
    if (h.promise().state) h.promise().state->done = true;
    return std::noop_coroutine();
}

TaskScheduler::~TaskScheduler() {
    auto all = std::move(by_owner_);
    for (auto& [owner, list] : all)
        for (auto& st : list) {
            st->cancelled = true;
            if (st->running == 0 && st->root) {
                st->root.destroy();
                st->root = nullptr;
            }
        }
}

void TaskScheduler::start(Object* owner, Task task) {
    if (!task.valid()) return;
    Task::Handle h = task.release();
    auto st = std::make_shared<TaskState>();
    st->owner = owner ? owner->get_instance_id() : 0;
    st->root = h;
    // The coroutine is still at its initial suspend, so the promise has its state before an
    // awaiter reads the owner from it.
    h.promise().state = st;
    // Filed before the first run, so that cancel_owner() finds a task that frees its owner at
    // once.
    by_owner_[st->owner].push_back(st);
    resume(st, h);
}

void TaskScheduler::resume(const std::shared_ptr<TaskState>& state, std::coroutine_handle<> h) {
    if (state->cancelled || state->done || !h) return;
    ++state->running;
    h.resume();
    --state->running;
    // At zero the coroutine is suspended, which destroy() requires; a nested resume leaves the
    // cleanup to the outermost one.
    if (state->running == 0 && (state->done || state->cancelled)) finish(state);
}

void TaskScheduler::finish(const std::shared_ptr<TaskState>& state) {
    auto it = by_owner_.find(state->owner);
    // cancel_owner() may already have taken the list out of the map; then only the frame is left
    // to destroy.
    if (it != by_owner_.end()) {
        std::erase(it->second, state);
        if (it->second.empty()) by_owner_.erase(it);
    }
    if (state->root) {
        auto root = state->root;
        state->root = nullptr;
        root.destroy();
    }
}

void TaskScheduler::cancel_owner(ObjectID owner) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return;
    // Taken out of the map before a frame is destroyed, since destroy() runs the destructors of
    // the task's locals and these may call back into the scheduler.
    auto list = std::move(it->second);
    by_owner_.erase(it);
    for (auto& st : list) {
        st->cancelled = true;
        // A task that freed its own owner is still on the stack: resume() destroys it as soon
        // as it suspends.
        if (st->running == 0 && st->root) {
            auto root = st->root;
            st->root = nullptr;
            root.destroy();
        }
    }
}

size_t TaskScheduler::active_count() const {
    size_t n = 0;
    for (auto& [o, list] : by_owner_) n += list.size();
    return n;
}

namespace detail {

Resumer make_resumer(Task::Handle h) {
    std::shared_ptr<TaskState> state = h.promise().state;
    std::coroutine_handle<> handle = h;
    return [state, handle]() {
        if (!state || state->cancelled || state->done) return;
        if (SceneTree* t = SceneTree::current()) t->tasks().resume(state, handle);
    };
}

SceneTree& awaiting_tree() {
    SceneTree* t = SceneTree::current();
    if (!t) std::terminate();  // sequences only run while a scene tree exists
    return *t;
}

}  // namespace detail

static ObjectID owner_of(Task::Handle h) { return h.promise().state ? h.promise().state->owner : 0; }

bool TimerAwaiter::await_ready() const noexcept { return !timer; }

void TimerAwaiter::await_suspend(Task::Handle h) {
    auto resume = detail::make_resumer(h);
    timer->timeout.connect_array(owner_of(h), [resume](const Array&) { resume(); }, CONNECT_ONE_SHOT);
}

TimerAwaiter wait(double seconds) { return {detail::awaiting_tree().create_timer(seconds, false)}; }
TimerAwaiter wait_real(double seconds) { return {detail::awaiting_tree().create_timer(seconds, true)}; }
TimerAwaiter wait_for(const Ref<SceneTreeTimer>& timer) { return {timer}; }

void FrameAwaiter::await_suspend(Task::Handle h) {
    auto resume = detail::make_resumer(h);
    SceneTree& t = detail::awaiting_tree();
    Signal<>& s = physics ? t.physics_frame : t.process_frame;
    // One-shot matters here: the frame signals repeat, and a second call would resume the handle
    // at some later, unrelated wait.
    s.connect_array(owner_of(h), [resume](const Array&) { resume(); }, CONNECT_ONE_SHOT);
}

bool TweenAwaiter::await_ready() const noexcept { return !tween || !tween->is_valid(); }

void TweenAwaiter::await_suspend(Task::Handle h) {
    auto resume = detail::make_resumer(h);
    tween->finished.connect_array(owner_of(h), [resume](const Array&) { resume(); }, CONNECT_ONE_SHOT);
}

TweenAwaiter wait_for(const Ref<Tween>& tween) { return {tween}; }

}  // namespace eng
