/*
 * Holds deferred calls in one process-wide queue and runs them in the order they were pushed when
 * flush is called.
 */
#include "engine/core/message_queue.h"

#include <deque>

#include "engine/core/log.h"
#include "engine/core/signal.h"

namespace eng {

namespace {
std::deque<std::function<void()>>& queue() {
    static std::deque<std::function<void()>> q;
    return q;
}
}  // namespace

void queue_deferred_call(std::function<void()> fn) { MessageQueue::push(std::move(fn)); }

void MessageQueue::push(std::function<void()> fn) { queue().push_back(std::move(fn)); }

void MessageQueue::flush() {
    auto& q = queue();
    // Calls queued during the flush run in it too, so this limit ends endless chains.
    size_t budget = 1'000'000;
    while (!q.empty()) {
        if (budget-- == 0) {
            push_error("deferred calls keep queueing themselves; " + std::to_string(q.size()) + " dropped");
            q.clear();
            return;
        }
        // Removed before running, because fn may itself push or clear.
        auto fn = std::move(q.front());
        q.pop_front();
        fn();
    }
}

size_t MessageQueue::size() { return queue().size(); }
void MessageQueue::clear() { queue().clear(); }

}  // namespace eng
