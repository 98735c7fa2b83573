#pragma once

#include "Random.h"
#include "Voice.h"

namespace synth {

// One band-limited waveform: saw, square and pulse smooth their jumps (polyBLEP) so high
// notes do not alias into harsh tones; noise is white and seeded.
class Oscillator {
public:
    Oscillator(Wave wave, double duty, std::uint64_t seed) : _wave(wave), _duty(duty), _random(seed) {}

    // The next sample at `increment` cycles per sample, its phase shifted by `phaseOffset` cycles.
    double next(double increment, double phaseOffset = 0);

private:
    Wave _wave;
    double _duty;
    Random _random;
    double _phase = 0;
};

} // namespace synth
