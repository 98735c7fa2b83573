#pragma once

#include "Voice.h"

#include <cstdint>
#include <vector>

namespace synth {

// Renders one note of a voice into mono samples: the gate plus the release.
class VoiceRenderer {
public:
    struct Note {
        double gate = 0.2;    // seconds held before the release
        double semitones = 0; // added to the voice's pitch (repeats, random variation)
        std::uint64_t seed = 1;
    };

    static std::vector<double> render(const Voice& voice, const Note& note, double sampleRate);
    // The ADSR level at t seconds for a gate of `gate` seconds.
    static double envelope(const Voice& voice, double t, double gate);
};

} // namespace synth
