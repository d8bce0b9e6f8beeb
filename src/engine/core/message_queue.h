// The queue of deferred calls (deferred signal connections, call_deferred). The scene tree
// flushes it at fixed points of every tick and frame.
#pragma once

#include <functional>

namespace eng {

class MessageQueue {
public:
    static void push(std::function<void()> fn);
    // Runs queued calls until the queue is empty, including calls queued while flushing
    // (bounded, so a call that always queues itself again cannot hang the game).
    static void flush();
    static size_t size();
    static void clear();
};

}  // namespace eng
