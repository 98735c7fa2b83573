#include "Oscillator.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {
// The correction that rounds off a jump at phase 0, t in cycles, dt the step in cycles.
double polyBlep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0;
}

double wrap(double x) { return x - std::floor(x); }
} // namespace

double Oscillator::next(double increment, double phaseOffset) {
    const double dt = std::clamp(increment, 0.0, 0.5);
    const double t = wrap(_phase + phaseOffset);
    double out = 0;
    switch (_wave) {
    case Wave::Sine:
        out = std::sin(2 * M_PI * t);
        break;
    case Wave::Saw:
        out = 2.0 * t - 1.0 - polyBlep(t, dt);
        break;
    case Wave::Square:
    case Wave::Pulse: {
        out = t < _duty ? 1.0 : -1.0;
        out += polyBlep(t, dt) - polyBlep(wrap(t - _duty), dt);
        // Keep an uneven pulse centred on zero.
        out -= 2.0 * _duty - 1.0;
        break;
    }
    case Wave::Triangle:
        out = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
        break;
    case Wave::Noise:
        out = _random.bipolar();
        break;
    }
    _phase = wrap(_phase + increment);
    return out;
}

} // namespace synth
