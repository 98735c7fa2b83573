#pragma once

#include "PcmBuffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// A recipe's text to the bytes of its OGG file: parse, render, encode (loops through the
// SeamFitter), then decode once more to make sure the codec's overshoot left no sample near
// full scale, turning the sound down a little and encoding again when it did.
class SoundCompiler {
public:
    static constexpr double DecodedPeakLimit = 0.944; // −0.5 dBFS
    static constexpr int PeakRounds = 4;

    struct Output {
        std::vector<std::uint8_t> bytes;
        PcmBuffer pcm; // what was encoded last
        double decodedPeak = 0;
        bool loop = false;
    };

    // Null with `error` set ("source:line: why") when the recipe is broken.
    static std::optional<Output> compile(const std::string& text, const std::string& source,
                                         std::string& error);
};

} // namespace synth
