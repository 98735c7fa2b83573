#pragma once

#include "engine/anim/Easing.h"
#include "engine/anim/Tween.h"
#include "engine/anim/Tweenable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

// Drives tweens and timed calls from the game clock. The game keeps one and advances it every
// frame; anything can make its own.
//
// Everything is advanced in the order it was added. Whatever is added during an advance (by a
// callback) waits for the next advance. Whatever is removed or cancelled during an advance, even
// the object whose callback is running or one further down the list, does not run again, not even
// later in the same advance.
class Scheduler {
public:
    // Identifies a timed call: never 0, increasing, never handed out twice by one scheduler.
    using CallId = std::uint32_t;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Adds a tween to be advanced until it completes. Add a tween to one scheduler, once.
    void add(std::shared_ptr<Tween> tween);
    // Makes a tween of the target and adds it.
    std::shared_ptr<Tween> tween(std::shared_ptr<Tweenable> target, double seconds,
                                 std::string_view easing = "linear");
    std::shared_ptr<Tween> tween(std::shared_ptr<Tweenable> target, double seconds, EasingFunction easing);
    // Stops the tween (without onComplete) and drops it.
    void remove(const std::shared_ptr<Tween>& tween);
    // Stops and drops every tween of that object, without onComplete.
    void removeTweens(const Tweenable* target);
    bool containsTweens(const Tweenable* target) const;

    // Calls fn once, when that many seconds have passed. An empty fn schedules nothing and gives 0.
    CallId delayCall(double seconds, std::function<void()> fn);
    // Calls fn every interval seconds, count times in all (0: until cancelled); the first call comes
    // after one interval. An advance covering several intervals calls it once for each.
    CallId repeatCall(double interval, std::function<void()> fn, int count);
    // Cancels the call. Harmless for 0, or for a call that already ran out or was cancelled.
    void cancel(CallId id);
    // True while the call is still to run (false inside its own last run).
    bool isActive(CallId id) const;

    double timeScale() const { return _timeScale; }
    // Speed of the scheduler's clock: 0 freezes everything, 2 runs at double speed; not negative.
    void setTimeScale(double scale);

    // Moves everything on by seconds × timeScale. Not to be called from inside its own callbacks.
    void advanceTime(double seconds);

    // Drops all tweens (stopping them) and all calls.
    void purge();
    // Number of tweens and calls still scheduled.
    std::size_t size() const;

private:
    struct Entry {
        // For a call its id; for a tween the last id handed out before it was added. Keys thus never
        // decrease along the lists, and a call comes first among entries of its key.
        CallId key = 0;
        bool dead = false;
        std::shared_ptr<Tween> tween; // null for a call
        int runsLeft = 0;             // calls still to make; 0 for ever
        double interval = 0.0;
        double timeLeft = 0.0;
        std::function<void()> fn;
    };

    // Clears the advancing flag and folds in what changed during an advance, even if a callback throws.
    class AdvanceScope;

    std::vector<Entry>& addTarget() { return _advancing ? _pending : _entries; }
    Entry* findCall(CallId id);
    const Entry* findCall(CallId id) const;
    void runCall(Entry& entry, double seconds);
    void kill(Entry& entry);
    void collect();

    std::vector<Entry> _entries;
    std::vector<Entry> _pending; // added during an advance
    CallId _lastId = 0;
    double _timeScale = 1.0;
    bool _advancing = false;
};

} // namespace engine
