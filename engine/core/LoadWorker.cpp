#include "engine/core/LoadWorker.h"

#include "engine/core/Allocator.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>

namespace engine {

LoadWorker::LoadWorker(int threads)
    : _threaded(threads > 0 && threadsAvailable()), _threadCount(_threaded ? threads : 0) {
    // Before its threads make heaps of their own.
    if (_threaded) setUpAllocator();
}

LoadWorker::~LoadWorker() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (auto& t : _threads)
        t.join();
    // Jobs nobody ran hold only their own data; they go with the queue.
}

LoadWorker& LoadWorker::shared() {
    static LoadWorker worker(SharedThreads);
    return worker;
}

LoadJobPtr LoadWorker::submit(std::function<void()> work) {
    return submitSteps([work = std::move(work)] {
        work();
        return true;
    });
}

LoadJobPtr LoadWorker::submitSteps(std::function<bool()> step) {
    auto job = std::make_shared<LoadJob>(std::move(step));
    std::lock_guard lock(_mutex);
    _queue.push_back(job);
#if WUGO_LOADER_THREAD
    while (static_cast<int>(_threads.size()) < _threadCount)
        _threads.emplace_back([this] { run(); });
#endif
    _wake.notify_one();
    return job;
}

void LoadWorker::finish(const LoadJobPtr& job) {
    if (!job) return;
    std::unique_lock lock(_mutex);
    if (job->_state == LoadJob::State::Queued) {
        job->_state = LoadJob::State::Running;
        std::erase(_queue, job);
        runTaken(job, lock);
        return;
    }
    // Done already, or the thread has it in hand.
    _finished.wait(lock, [&] { return job->_state == LoadJob::State::Done; });
}

void LoadWorker::runTaken(const LoadJobPtr& job, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    while (!runStep(*job)) {
    }
    job->_step = nullptr;
    lock.lock();
    job->_state = LoadJob::State::Done;
    _finished.notify_all();
}

void LoadWorker::cancel(const LoadJobPtr& job) {
    if (!job) return;
    std::lock_guard lock(_mutex);
    if (job->_state != LoadJob::State::Queued) return;
    std::erase(_queue, job);
    job->_step = nullptr;
    job->_state = LoadJob::State::Done;
    _finished.notify_all();
}

void LoadWorker::runFor(double ms) {
    if (_threaded) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    std::unique_lock lock(_mutex);
    do {
        if (_queue.empty()) return;
        // Off the queue while its step runs; back at its head when it has more to do.
        LoadJobPtr next = std::move(_queue.front());
        _queue.pop_front();
        next->_state = LoadJob::State::Running;
        lock.unlock();
        const bool done = runStep(*next);
        lock.lock();
        if (done) {
            next->_step = nullptr;
            next->_state = LoadJob::State::Done;
            _finished.notify_all();
        } else {
            next->_state = LoadJob::State::Queued;
            _queue.push_front(std::move(next));
        }
    } while (std::chrono::steady_clock::now() < end);
}

bool LoadWorker::runStep(LoadJob& job) {
    try {
        return job._step();
    } catch (...) {
        // A job reports its failures in its result; one that throws still ends.
        return true;
    }
}

std::size_t LoadWorker::queued() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

void LoadWorker::run() {
    std::unique_lock lock(_mutex);
    while (!_stop) {
        if (_queue.empty()) {
            _wake.wait(lock);
            continue;
        }
        LoadJobPtr job = std::move(_queue.front());
        _queue.pop_front();
        job->_state = LoadJob::State::Running;
        runTaken(job, lock);
    }
    // SDL keeps its error message per thread; only its own threads free that on exit.
    lock.unlock();
    SDL_TLSCleanup();
}

} // namespace engine
