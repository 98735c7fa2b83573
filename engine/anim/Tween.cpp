/*
 * Moves number properties of a target from the values they have when the tween starts to given end
 * values. advanceTime spends the given seconds on the delay, then on runs and the pauses between
 * them, so one large step can finish several runs. Each pass reads any start values still unknown,
 * writes the eased values and then fires the callbacks. A callback may stop the tween or replace
 * callbacks, so _complete is checked again after each one that more work could follow.
 */
#include "engine/anim/Tween.h"

#include "engine/core/EngineLog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

// The target is held weakly, so a tween does not keep it alive. A negative or NaN duration becomes
// 0, and a null easing becomes linear.
Tween::Tween(std::shared_ptr<Tweenable> target, double seconds, EasingFunction easing)
    : _target(target), _targetAddress(target.get()), _duration(std::max(0.0, seconds)),
      _easing(easing != nullptr ? easing : &Easing::linear) {}

Tween::Tween(std::shared_ptr<Tweenable> target, double seconds, std::string_view easing)
    : Tween(std::move(target), seconds, Easing::get(easing)) {}

Tween& Tween::animate(std::string_view property, double endValue) {
    for (Property& existing : _properties) {
        if (existing.name == property) {
            // Only the end changes; a start value already read is kept, so retargeting midway
            // makes the value jump to the same eased ratio of the new way.
            existing.end = endValue;
            return *this;
        }
    }
    _properties.push_back(Property{std::string(property), 0.0, endValue, false, false});
    return *this;
}

Tween& Tween::moveTo(double x, double y) { return animate("x", x).animate("y", y); }

Tween& Tween::scaleTo(double scale) { return animate("scaleX", scale).animate("scaleY", scale); }

Tween& Tween::fadeTo(double alpha) { return animate("alpha", alpha); }

Tween& Tween::setDelay(double seconds) {
    _delay = std::max(0.0, seconds);
    // Once started, _waitLeft holds the pause between runs, which a new delay must not overwrite.
    // Before that, setting the delay restarts the wait in full.
    if (!_started) {
        _waitLeft = _delay;
    }
    return *this;
}

Tween& Tween::setRepeatCount(int count) {
    if (count < 0) {
        engineLog("Tween: negative repeat count " + std::to_string(count) + ", running once");
        count = 1;
    }
    _repeatCount = count;
    return *this;
}

Tween& Tween::setRepeatDelay(double seconds) {
    _repeatDelay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::setReverse(bool reverse) {
    _reverse = reverse;
    return *this;
}

Tween& Tween::setRoundToInt(bool roundToInt) {
    _roundToInt = roundToInt;
    return *this;
}

Tween& Tween::onStart(Callback callback) {
    assign(_onStart, std::move(callback));
    return *this;
}

Tween& Tween::onUpdate(Callback callback) {
    assign(_onUpdate, std::move(callback));
    return *this;
}

Tween& Tween::onRepeat(Callback callback) {
    assign(_onRepeat, std::move(callback));
    return *this;
}

Tween& Tween::onComplete(Callback callback) {
    assign(_onComplete, std::move(callback));
    return *this;
}

// Leaves the properties where they are. A normal end sets _complete alone, so _stopped tells the
// two apart.
void Tween::stop() {
    _complete = true;
    _stopped = true;
}

void Tween::assign(CallbackSlot& slot, Callback callback) {
    slot.callback = std::move(callback);
    // Counts even when the new callback is empty, so that fire does not put the old one back over
    // a callback cleared from inside itself.
    ++slot.version;
}

void Tween::fire(CallbackSlot& slot) {
    if (!slot.callback) {
        return;
    }
    // Run a moved-out copy: replacing the slot from inside must not destroy the running closure.
    Callback running = std::move(slot.callback);
    // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
    slot.callback = nullptr;
    const std::uint32_t version = slot.version;
    running();
    if (slot.version == version) {
        slot.callback = std::move(running);
    }
}

void Tween::advanceTime(double seconds) {
    if (_complete || !(seconds > 0.0)) {
        return;
    }
    // Callbacks may drop the last other reference to this tween or to its target; keep both alive.
    const std::shared_ptr<Tween> self = weak_from_this().lock();
    const std::shared_ptr<Tweenable> target = _target.lock();
    if (!target) {
        stop();
        return;
    }

    double left = seconds;
    // One pass is a wait followed by one run. With duration 1, repeat delay 0.5 and endless runs,
    // a step of 2.75 finishes a run (1.75 left), the pause (1.25) and a second run (0.25), then
    // leaves 0.25 of the next pause.
    for (;;) {
        if (_waitLeft > 0.0) {
            if (left + timeTolerance < _waitLeft) {
                _waitLeft -= left;
                return;
            }
            // The tolerance lets a wait end slightly early, which would make the rest negative
            // without the clamp.
            left = std::max(0.0, left - _waitLeft);
            _waitLeft = 0.0;
        }
        if (!_started) {
            _started = true;
            fire(_onStart);
            if (_complete) {
                return;
            }
        }
        // Read after the delay and onStart, so changes made to the target until then count as the
        // start. Later runs reuse these values.
        readStartValues(*target);

        const double runLeft = _duration - _currentTime;
        const bool runEnds = left + timeTolerance >= runLeft;
        if (runEnds) {
            _currentTime = _duration;
            left = std::max(0.0, left - runLeft);
        } else {
            _currentTime += left;
            left = 0.0;
        }
        writeValues(*target, runEnds);
        fire(_onUpdate);
        // Stopping in onUpdate at the end of a run also prevents onRepeat and onComplete.
        if (_complete || !runEnds) {
            return;
        }

        ++_runsDone;
        if (_repeatCount != 0 && _runsDone >= _repeatCount) {
            // Set before the callback, so that the tween is already complete while onComplete
            // runs.
            _complete = true;
            fire(_onComplete);
            return;
        }
        _currentTime = 0.0;
        _waitLeft = _repeatDelay;
        if (_reverse) {
            _backwards = !_backwards;
        }
        fire(_onRepeat);
        // A run plus its pause that take no time would loop for ever: one run per advance then.
        if (_complete || left <= 0.0 || _duration + _repeatDelay <= timeTolerance) {
            return;
        }
    }
}

void Tween::readStartValues(const Tweenable& target) {
    for (Property& property : _properties) {
        if (property.hasStart || property.missing) {
            continue;
        }
        if (target.getNumber(property.name, property.start)) {
            property.hasStart = true;
        } else {
            // Gives up on this property for good, so the message is logged once and not on every
            // advance.
            property.missing = true;
            engineLog("Tween: target has no number property '" + property.name + "'");
        }
    }
}

void Tween::writeValues(Tweenable& target, bool runEnded) {
    double eased;
    if (runEnded) {
        // The easing is bypassed at the end of a run, so a custom curve that misses 1 still lands
        // exactly on the end value, or on the start value when running backwards.
        eased = _backwards ? 0.0 : 1.0;
    } else {
        const double ratio = _duration > 0.0 ? std::min(1.0, _currentTime / _duration) : 1.0;
        // Backwards runs mirror time, not the curve: a quarter of the way in, the easing is asked
        // for 0.75.
        eased = _easing(_backwards ? 1.0 - ratio : ratio);
    }
    _progress = eased;
    for (Property& property : _properties) {
        if (!property.hasStart) {
            continue;
        }
        double value;
        // Exact ends are assigned directly, since the formula below may miss them by rounding.
        if (eased == 1.0) {
            value = property.end;
        } else if (eased == 0.0) {
            value = property.start;
        } else {
            // Not clamped, so overshooting curves work: from 10 to 20, an eased ratio of 1.1 gives
            // 21.
            value = property.start + (property.end - property.start) * eased;
        }
        if (_roundToInt) {
            value = std::round(value);
        }
        if (!target.setNumber(property.name, value)) {
            property.hasStart = false;
            property.missing = true;
            engineLog("Tween: target refused a value for property '" + property.name + "'");
        }
    }
}

} // namespace engine
