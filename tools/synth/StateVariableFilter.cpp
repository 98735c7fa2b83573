/*
 * Filters one sample at a time with coefficients from `setCutoff`, carrying its state in `_ic1`
 * and `_ic2`.
 */
#include "StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace synth {

void StateVariableFilter::setCutoff(double hz, double q, double sampleRate) {
    // The tangent below grows without bound towards half the sample rate; at 44100 Hz the limit is
    // 19845 Hz.
    const double f = std::clamp(hz, 10.0, sampleRate * 0.45);
    const double g = std::tan(M_PI * f / sampleRate);
    _k = 1.0 / std::max(q, 0.05);
    _a1 = 1.0 / (1.0 + g * (g + _k));
    _a2 = g * _a1;
    _a3 = g * _a2;
}

StateVariableFilter::Output StateVariableFilter::process(double input) {
    const double v3 = input - _ic2;
    const double v1 = _a1 * _ic1 + _a2 * v3;
    const double v2 = _ic2 + _a2 * _ic1 + _a3 * v3;
    _ic1 = 2 * v1 - _ic1;
    _ic2 = 2 * v2 - _ic2;
    return {v2, v1, input - _k * v1 - v2};
}

} // namespace synth
