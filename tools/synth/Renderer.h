#pragma once

#include "PcmBuffer.h"
#include "Recipe.h"

#include <optional>
#include <string>

namespace synth {

// Turns a recipe into samples: places every note of its tones and tracks, mixes them, adds the
// echo, and finishes the mix (DC removed, gain, peak). A loop lasts exactly its bars, and what
// rings past its end is wrapped round onto its start, so the last sample runs on into the first.
class Renderer {
public:
    static constexpr int SampleRate = 44100;
    // Peak that a finished sound never exceeds unless asked: room for the encoder's overshoot.
    static constexpr double MaxPeak = 0.891; // −1 dBFS

    // Null with `error` set when the recipe asks for something impossible (a sound hours long).
    static std::optional<PcmBuffer> render(const Recipe& recipe, std::string& error);
    // The exact sample count of a loop: its bars at its tempo.
    static std::size_t loopFrames(const Recipe& recipe);
};

} // namespace synth
