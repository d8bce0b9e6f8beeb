// WorkerThread: one short background job (a rumble pulse, a file copy) with start, alive and
// join. The job must not touch nodes; it hands results back through a MessageQueue or its
// own synchronised state.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace eng {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Joins a job still running, so the job never outlives its owner.
    ~WorkerThread();

    // Runs job on a new thread. False (and nothing started) while an earlier job has not been
    // joined yet.
    bool start(std::function<void()> job);
    // True from start until the job has returned.
    bool is_alive() const { return alive_ && alive_->load(); }
    // True when a job was started and not joined yet (running or finished).
    bool is_started() const { return thread_.joinable(); }
    // Waits for the job to end; does nothing when none was started.
    void join();

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace eng
