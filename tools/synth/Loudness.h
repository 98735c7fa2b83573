#pragma once

#include "PcmBuffer.h"

#include <optional>

namespace synth {

// Loudness after EBU R128 (libebur128): the integrated loudness of a sound of 0.4 s or more;
// a shorter one has no gated block of its own, so it is measured as its maximum momentary
// loudness, the sound padded with silence to one 400 ms window. And its true peak (the peak
// between the samples, as a DAC reconstructs it).
struct Loudness {
    static constexpr double ShortSeconds = 0.4;

    double lufs = 0;       // LUFS; minus infinity for silence
    double truePeak = 0;   // dBTP; minus infinity for silence
    bool momentary = false; // measured as the loudest window of a short sound

    // Null when the measurer cannot be set up for the buffer (no channels, an odd rate).
    static std::optional<Loudness> measure(const PcmBuffer& pcm);
};

} // namespace synth
