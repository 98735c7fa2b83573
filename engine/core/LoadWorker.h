#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// One piece of loading work that touches nothing but its own data: reading a file, decoding a
// picture or a sound, parsing a document. It never logs and never reaches game state; the main
// thread takes its result once it is done and does the rest (installing, logging, uploading).
// Its work is a step run again until it says it is done: a big picture decodes a few rows a
// step, so that a loader without a thread can stop between steps for the next frame.
class LoadJob {
public:
    explicit LoadJob(std::function<bool()> step) : _step(std::move(step)) {}
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;

    bool done() const { return _state.load() == State::Done; }

private:
    friend class LoadWorker;
    enum class State { Queued, Running, Done };
    std::function<bool()> _step;
    std::atomic<State> _state{State::Queued}; // changed under the worker's mutex
};

using LoadJobPtr = std::shared_ptr<LoadJob>;

// Runs load jobs, starting them in the order they were submitted. With threads (the build option
// WUGO_LOADER_THREAD, on by default) worker threads run them while the frames go on; without
// (browsers without cross-origin isolation have no threads) the main thread runs them in slices
// between frames (runFor). The jobs are the same either way, and whoever takes their results
// takes them in its own fixed order.
class LoadWorker {
public:
    // Threads of the shared worker: boot decodes its pictures four at a time while the window opens.
    static constexpr int SharedThreads = 4;

    // `threads` 0: the main thread runs the jobs (runFor), as in a build without threads.
    explicit LoadWorker(int threads);
    ~LoadWorker();
    LoadWorker(const LoadWorker&) = delete;
    LoadWorker& operator=(const LoadWorker&) = delete;

    // The worker every loader of the program shares: with threads where the build has them.
    static LoadWorker& shared();
    // Whether this build can run loads on a thread at all.
    static constexpr bool threadsAvailable();

    bool threaded() const { return _threaded; }
    // Work done in one go.
    LoadJobPtr submit(std::function<void()> work);
    // Work in steps: `step` runs again until it returns true.
    LoadJobPtr submitSteps(std::function<bool()> step);
    // The job's result is there when this returns: it runs here if nobody has started it yet,
    // or this waits for the thread that has.
    void finish(const LoadJobPtr& job);
    // Drops a job nobody has started (it then counts as done with an empty result); one that
    // runs already is left to end.
    void cancel(const LoadJobPtr& job);
    // Without a thread: runs steps of the queued jobs here, oldest first, until `ms`
    // milliseconds have passed (at least one step when any is queued); a job not done goes on
    // at the next call. With a thread it does nothing.
    void runFor(double ms);
    // Jobs not started yet.
    std::size_t queued() const;

private:
    void run();
    // Runs a job taken off the queue (its state is Running) to its end and marks it done.
    void runTaken(const LoadJobPtr& job, std::unique_lock<std::mutex>& lock);
    // One step of a job; true when the job is done (a step that throws ends it).
    static bool runStep(LoadJob& job);

    const bool _threaded;
    mutable std::mutex _mutex;
    std::condition_variable _wake, _finished;
    std::deque<LoadJobPtr> _queue;
    bool _stop = false;
    const int _threadCount;
    std::vector<std::thread> _threads;
};

constexpr bool LoadWorker::threadsAvailable() {
#if WUGO_LOADER_THREAD
    return true;
#else
    return false;
#endif
}

} // namespace engine
