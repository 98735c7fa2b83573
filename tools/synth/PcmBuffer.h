#pragma once

#include <cstddef>
#include <vector>

namespace synth {

// Rendered sound: one vector of samples (nominally −1..1) per channel, all of the same length.
struct PcmBuffer {
    int sampleRate = 44100;
    std::vector<std::vector<double>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double seconds() const { return static_cast<double>(frames()) / sampleRate; }
};

} // namespace synth
