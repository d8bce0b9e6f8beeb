/*
 * Runs one job on its own thread; join must collect it before start accepts another.
 */
#include "engine/platform/worker_thread.h"

namespace eng {

WorkerThread::~WorkerThread() {
    join();
}

bool WorkerThread::start(std::function<void()> job) {
    if (thread_.joinable() || !job) return false;
    // The thread shares ownership of this flag and clears it after the job returns.
    alive_ = std::make_shared<std::atomic<bool>>(true);
    thread_ = std::thread([alive = alive_, job = std::move(job)] {
        job();
        alive->store(false);
    });
    return true;
}

void WorkerThread::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace eng
