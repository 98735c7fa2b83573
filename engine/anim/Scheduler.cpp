/*
 * Keeps tweens and timed calls as entries in two lists and steps them in the order they were
 * added. advanceTime walks _entries while callbacks may add, remove or cancel: additions go to
 * _pending and removals only set a dead flag, so nothing moves under the loop. collect then sweeps
 * out the dead and appends the pending ones, at once outside an advance, or from AdvanceScope's
 * destructor when an advance ends. Both lists stay sorted by key, which findCall needs for its
 * binary search.
 */
#include "engine/anim/Scheduler.h"

#include "engine/core/EngineLog.h"

#include <algorithm>
#include <string>
#include <utility>

namespace engine {

class Scheduler::AdvanceScope {
public:
    explicit AdvanceScope(Scheduler& scheduler) : _scheduler(scheduler) { _scheduler._advancing = true; }
    ~AdvanceScope() {
        // Must come before collect, which does nothing while the flag is set.
        _scheduler._advancing = false;
        _scheduler.collect();
    }
    AdvanceScope(const AdvanceScope&) = delete;
    AdvanceScope& operator=(const AdvanceScope&) = delete;

private:
    Scheduler& _scheduler;
};

void Scheduler::add(std::shared_ptr<Tween> tween) {
    if (!tween) {
        return;
    }
    Entry entry;
    // Tweens share the key of the latest call: after calls 1 and 2 a tween gets key 2, and the
    // next call gets 3. A tween added before any call gets 0, which findCall never looks up.
    entry.key = _lastId;
    entry.tween = std::move(tween);
    addTarget().push_back(std::move(entry));
}

std::shared_ptr<Tween> Scheduler::tween(std::shared_ptr<Tweenable> target, double seconds,
                                        std::string_view easing) {
    return tween(std::move(target), seconds, Easing::get(easing));
}

std::shared_ptr<Tween> Scheduler::tween(std::shared_ptr<Tweenable> target, double seconds,
                                        EasingFunction easing) {
    auto made = std::make_shared<Tween>(std::move(target), seconds, easing);
    add(made);
    return made;
}

void Scheduler::remove(const std::shared_ptr<Tween>& tween) {
    if (!tween) {
        return;
    }
    // A tween added by a callback of the running advance is still in _pending, so both lists are
    // searched.
    for (std::vector<Entry>* list : {&_entries, &_pending}) {
        for (Entry& entry : *list) {
            if (!entry.dead && entry.tween == tween) {
                kill(entry);
            }
        }
    }
    collect();
}

void Scheduler::removeTweens(const Tweenable* target) {
    if (target == nullptr) {
        return;
    }
    for (std::vector<Entry>* list : {&_entries, &_pending}) {
        for (Entry& entry : *list) {
            if (!entry.dead && entry.tween && entry.tween->isTargeting(target)) {
                kill(entry);
            }
        }
    }
    collect();
}

bool Scheduler::containsTweens(const Tweenable* target) const {
    if (target == nullptr) {
        return false;
    }
    for (const std::vector<Entry>* list : {&_entries, &_pending}) {
        for (const Entry& entry : *list) {
            // A tween stopped directly through its own stop() keeps its entry until the next
            // advance, so completion is checked besides the dead flag.
            if (!entry.dead && entry.tween && !entry.tween->isComplete() &&
                entry.tween->isTargeting(target)) {
                return true;
            }
        }
    }
    return false;
}

Scheduler::CallId Scheduler::delayCall(double seconds, std::function<void()> fn) {
    return repeatCall(seconds, std::move(fn), 1);
}

Scheduler::CallId Scheduler::repeatCall(double interval, std::function<void()> fn, int count) {
    if (!fn) {
        engineLog("Scheduler: timed call without a function ignored");
        return 0;
    }
    if (count < 0) {
        engineLog("Scheduler: negative call count " + std::to_string(count) + ", calling once");
        count = 1;
    }
    // Incremented first, so the first id is 1 and 0 stays free to mean no call.
    const CallId id = ++_lastId;
    Entry entry;
    entry.key = id;
    entry.runsLeft = count;
    // With 0.0 as the first argument, std::max turns NaN into 0 as well as negative values.
    entry.interval = std::max(0.0, interval);
    entry.timeLeft = entry.interval;
    entry.fn = std::move(fn);
    addTarget().push_back(std::move(entry));
    return id;
}

void Scheduler::cancel(CallId id) {
    if (Entry* entry = findCall(id)) {
        kill(*entry);
        collect();
    }
}

bool Scheduler::isActive(CallId id) const { return findCall(id) != nullptr; }

void Scheduler::setTimeScale(double scale) {
    // Written as a negation so that NaN, which fails every comparison, is caught too.
    if (!(scale >= 0.0)) {
        engineLog("Scheduler: time scale " + std::to_string(scale) + " is not allowed, using 0");
        scale = 0.0;
    }
    _timeScale = scale;
}

void Scheduler::advanceTime(double seconds) {
    // A nested advance would end its own scope first, clearing the flag and erasing entries while
    // the outer loop still holds a reference into the list.
    if (_advancing) {
        engineLog("Scheduler: advanceTime called from one of its own callbacks, ignored");
        return;
    }
    const double step = seconds * _timeScale;
    // Also ends here at time scale 0, so even calls with no interval left wait while the clock is
    // frozen.
    if (!(step > 0.0)) {
        return;
    }
    AdvanceScope scope(*this);
    // Nothing is inserted into or erased from _entries until the scope ends, so indices and
    // references stay valid while callbacks run; removals only mark entries dead.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = _entries[i];
        if (entry.dead) {
            continue;
        }
        if (entry.tween) {
            entry.tween->advanceTime(step);
            if (entry.tween->isComplete()) {
                // Covers a tween that ran out as well as one stopped from its own callback;
                // neither needs kill any more.
                entry.dead = true;
            }
        } else {
            runCall(entry, step);
        }
    }
}

void Scheduler::purge() {
    for (std::vector<Entry>* list : {&_entries, &_pending}) {
        for (Entry& entry : *list) {
            if (!entry.dead) {
                kill(entry);
            }
        }
    }
    collect();
}

std::size_t Scheduler::size() const {
    std::size_t live = 0;
    for (const std::vector<Entry>* list : {&_entries, &_pending}) {
        live += static_cast<std::size_t>(std::count_if(list->begin(), list->end(), [](const Entry& entry) {
            return !entry.dead && !(entry.tween && entry.tween->isComplete());
        }));
    }
    return live;
}

const Scheduler::Entry* Scheduler::findCall(CallId id) const {
    if (id == 0 || id > _lastId) {
        return nullptr;
    }
    for (const std::vector<Entry>* list : {&_entries, &_pending}) {
        // Among equal keys this finds the earliest entry. With call 5 followed by two tweens of
        // key 5, it finds the call; once the call is erased it finds a tween, and the id counts as
        // inactive.
        auto found = std::lower_bound(list->begin(), list->end(), id,
                                      [](const Entry& entry, CallId key) { return entry.key < key; });
        if (found != list->end() && found->key == id) {
            // The first entry of that key is the call itself, unless it was dropped already.
            return (!found->tween && !found->dead) ? &*found : nullptr;
        }
    }
    return nullptr;
}

Scheduler::Entry* Scheduler::findCall(CallId id) {
    return const_cast<Entry*>(std::as_const(*this).findCall(id));
}

// Lateness is carried over instead of lost. With interval 0.5 and 0.5 left, a step of 1.2 leaves
// -0.7, calls, leaves -0.2, calls again and stops at 0.3, the wait for the next call.
void Scheduler::runCall(Entry& entry, double seconds) {
    entry.timeLeft -= seconds;
    // The dead flag is tested before each call because fn may cancel its own id or purge the
    // scheduler.
    while (!entry.dead && entry.timeLeft <= Tween::timeTolerance) {
        // Marked before the call, so that the last run sees its id inactive and may schedule anew.
        if (entry.runsLeft > 0 && --entry.runsLeft == 0) {
            entry.dead = true;
        }
        entry.fn();
        if (entry.interval <= Tween::timeTolerance) {
            // No interval: once per advance, or this would never end.
            entry.timeLeft = 0.0;
            return;
        }
        entry.timeLeft += entry.interval;
    }
}

// Leaves fn and the tween in place, since either may be running right now; the entry is freed by
// the collect that callers run afterwards.
void Scheduler::kill(Entry& entry) {
    entry.dead = true;
    if (entry.tween) {
        entry.tween->stop();
    }
}

void Scheduler::collect() {
    if (_advancing) {
        return;
    }
    std::erase_if(_entries, [](const Entry& entry) { return entry.dead; });
    // An entry can be added and cancelled within one advance, so dead ones are skipped here too.
    // Pending keys are never lower than those in _entries, so appending keeps the order sorted.
    for (Entry& entry : _pending) {
        if (!entry.dead) {
            _entries.push_back(std::move(entry));
        }
    }
    _pending.clear();
}

} // namespace engine
