#pragma once

#include "Loudness.h"
#include "PcmBuffer.h"
#include "SoundKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// A recipe's text to the bytes of its OGG file: parse, render, scale to the loudness of its
// kind, encode (loops through the SeamFitter, so the seam is fitted on the final samples), then
// decode and measure what a player will hear, correcting the level once more when the codec
// moved its loudness or pushed its true peak over the ceiling.
class SoundCompiler {
public:
    static constexpr int LevelRounds = 4;
    // A decoded sound this close to its target is not encoded again.
    static constexpr double CloseEnough = 0.3; // LU
    // Kept below the ceiling when the codec's overshoot is corrected, so one more round lands under it.
    static constexpr double PeakMargin = 0.1; // dB

    struct Output {
        std::vector<std::uint8_t> bytes;
        PcmBuffer pcm; // what was encoded last
        bool loop = false;
        SoundKind kind = SoundKind::Effect;
        Loudness rendered; // as the recipe renders it
        Loudness shipped;  // the decoded file
        double gain = 0;   // dB from rendered to shipped
    };

    // Null with `error` set ("source:line: why", or "source: why") when the recipe is broken or
    // cannot reach its kind's loudness without its true peak going over the ceiling. The kind
    // is the recipe's own, or its folder's by the path in `source`.
    static std::optional<Output> compile(const std::string& text, const std::string& source,
                                         std::string& error);
};

} // namespace synth
