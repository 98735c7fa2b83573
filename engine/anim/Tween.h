#pragma once

#include "engine/anim/Easing.h"
#include "engine/anim/Tweenable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Moves named number properties of one object from their current values to end values over a
// duration, along an easing curve: after an optional delay, in one or more runs, each run forwards
// or (with reverse) every second one backwards. Usually made by Scheduler::tween and driven by the
// scheduler; always held as std::shared_ptr<Tween>.
//
// The target is held weakly: once it is destroyed the tween ends quietly, without onComplete.
// Start values are read when the first run begins, that is on the first advance in which the delay
// has elapsed, so everything can be configured right after creation. The setters return the tween
// so they can be chained: scheduler.tween(card, 0.3, "easeOut")->moveTo(10, 20).setDelay(0.1);
class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;

    // A null easing means linear; a negative duration is taken as zero (the tween jumps to its end).
    Tween(std::shared_ptr<Tweenable> target, double seconds, EasingFunction easing);
    Tween(std::shared_ptr<Tweenable> target, double seconds, std::string_view easing = "linear");

    // Time differences below this count as none, so that frame steps adding up to a duration
    // (say 60 steps of 1/60 s for one second) end it despite rounding.
    static constexpr double timeTolerance = 1e-9;

    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Animates the property towards endValue, in parallel with the other animated properties.
    // Animating a property again replaces its end value. A property the target does not have is
    // logged and left alone.
    Tween& animate(std::string_view property, double endValue);
    Tween& moveTo(double x, double y);
    Tween& scaleTo(double scale);
    Tween& fadeTo(double alpha);

    // Time to wait before the first run; only has an effect before the first run began.
    Tween& setDelay(double seconds);
    // Number of runs in all: 1 by default, 0 for ever.
    Tween& setRepeatCount(int count);
    // Time to wait between two runs (the values rest where the previous run left them).
    Tween& setRepeatDelay(double seconds);
    // Every second run goes backwards, from the end values to the start values.
    Tween& setReverse(bool reverse);
    // Every written value is rounded to the nearest integer.
    Tween& setRoundToInt(bool roundToInt);

    // onStart: once, when the first run begins, just before the start values are read (so it may
    // still place the object). onUpdate: after every write of the values. onRepeat: when a run ends
    // and another follows. onComplete: once, after the last run, after its final values are written.
    // A callback may replace any callback, including itself, and may stop the tween.
    Tween& onStart(Callback callback);
    Tween& onUpdate(Callback callback);
    Tween& onRepeat(Callback callback);
    Tween& onComplete(Callback callback);

    // Moves the tween on by that many seconds, which may cross several runs: the time left over at
    // the end of a run goes on into the next. The end of a run writes exactly the end values (the
    // start values at the end of a backward run). Zero or negative times do nothing.
    void advanceTime(double seconds);
    // Ends the tween where it is, without onComplete. Also what a scheduler does on removal.
    void stop();

    // The target, or null once it is gone.
    std::shared_ptr<Tweenable> target() const { return _target.lock(); }
    // True when the tween animates that object and the object is still alive.
    bool isTargeting(const Tweenable* object) const {
        return object != nullptr && object == _targetAddress && !_target.expired();
    }

    // Duration of one run, in seconds.
    double totalTime() const { return _duration; }
    // Time spent in the current run (0 while waiting for it), in seconds.
    double currentTime() const { return _currentTime; }
    // The eased factor last written, 0 at the start values and 1 at the end values; falls during a
    // backward run.
    double progress() const { return _progress; }
    // True once the tween will never move again: it finished its last run, was stopped, or lost its target.
    bool isComplete() const { return _complete; }
    // True when it ended without finishing: stopped or target gone.
    bool isStopped() const { return _stopped; }

    double delay() const { return _delay; }
    int repeatCount() const { return _repeatCount; }
    double repeatDelay() const { return _repeatDelay; }
    bool isReverse() const { return _reverse; }

private:
    struct Property {
        std::string name;
        double start = 0.0;
        double end = 0.0;
        bool hasStart = false;
        bool missing = false; // the target has no such property
    };

    // A callback and a counter of its replacements, so that one replaced while it runs is not put back.
    struct CallbackSlot {
        Callback callback;
        std::uint32_t version = 0;
    };

    static void assign(CallbackSlot& slot, Callback callback);
    static void fire(CallbackSlot& slot);
    void readStartValues(const Tweenable& target);
    void writeValues(Tweenable& target, bool runEnded);

    std::weak_ptr<Tweenable> _target;
    const Tweenable* _targetAddress;
    double _duration;
    EasingFunction _easing;
    std::vector<Property> _properties;

    double _delay = 0.0;
    double _repeatDelay = 0.0;
    int _repeatCount = 1;
    bool _reverse = false;
    bool _roundToInt = false;

    double _waitLeft = 0.0; // delay still to wait before the next run
    double _currentTime = 0.0;
    double _progress = 0.0;
    int _runsDone = 0;
    bool _backwards = false;
    bool _started = false;
    bool _complete = false;
    bool _stopped = false;

    CallbackSlot _onStart;
    CallbackSlot _onUpdate;
    CallbackSlot _onRepeat;
    CallbackSlot _onComplete;
};

} // namespace engine
