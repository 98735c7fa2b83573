#include "engine/render/ImagePrefetch.h"

#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace engine {

namespace {

class Worker {
public:
    ~Worker() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
            _queue.clear();
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
        for (auto& [path, surface] : _done)
            SDL_FreeSurface(surface);
    }

    void request(std::vector<std::string> paths) {
        std::lock_guard lock(_mutex);
        ++_generation;
        _queue.clear();
        for (auto& [path, surface] : _done)
            SDL_FreeSurface(surface);
        _done.clear();
        for (auto& p : paths)
            _queue.push_back(std::move(p));
        if (!_thread.joinable()) _thread = std::thread([this] { run(); });
        _wake.notify_all();
    }

    SDL_Surface* take(const std::string& path) {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (auto it = _done.find(path); it != _done.end()) {
                SDL_Surface* s = it->second;
                _done.erase(it);
                return s;
            }
            // Not decoded yet: wait for the worker if it has the file in hand or in its queue.
            const bool queued = std::find(_queue.begin(), _queue.end(), path) != _queue.end();
            if (!queued && _working != path) return nullptr;
            _finished.wait(lock);
        }
    }

    std::size_t pending() {
        std::lock_guard lock(_mutex);
        return _queue.size() + _done.size() + (_working.empty() ? 0 : 1);
    }

private:
    void run() {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            if (_queue.empty()) {
                _wake.wait(lock);
                continue;
            }
            _working = std::move(_queue.front());
            _queue.pop_front();
            const std::string path = _working;
            const int generation = _generation;
            lock.unlock();
            SDL_Surface* decoded = IMG_Load(path.c_str());
            SDL_Surface* argb = decoded ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (decoded) SDL_FreeSurface(decoded);
            lock.lock();
            _working.clear();
            // A request made meanwhile dropped this file unless it asks for it again.
            bool wanted = !_stop && generation == _generation;
            if (!_stop && !wanted) {
                if (auto again = std::find(_queue.begin(), _queue.end(), path); again != _queue.end()) {
                    _queue.erase(again);
                    wanted = true;
                }
            }
            if (argb && wanted && _done.emplace(path, argb).second) argb = nullptr;
            if (argb) SDL_FreeSurface(argb);
            _finished.notify_all();
        }
        // SDL keeps its error message per thread; only its own threads free that on exit.
        lock.unlock();
        SDL_TLSCleanup();
    }

    std::mutex _mutex;
    std::condition_variable _wake, _finished;
    std::deque<std::string> _queue;
    std::string _working;
    std::map<std::string, SDL_Surface*> _done;
    int _generation = 0; // one per request
    bool _stop = false;
    std::thread _thread;
};

Worker& worker() {
    static Worker w;
    return w;
}

} // namespace

void ImagePrefetch::request(std::vector<std::string> paths) {
    if (RenderContext::deferredDecoding()) return;
    worker().request(std::move(paths));
}

SDL_Surface* ImagePrefetch::take(const std::string& path) { return worker().take(path); }

std::size_t ImagePrefetch::pending() { return worker().pending(); }

} // namespace engine
