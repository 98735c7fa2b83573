#pragma once

#include "PcmBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// Encodes a loop so that it also loops without a click once decoded. The rendered loop is
// seamless, but the codec's small error differs at its two ends, and on smooth music that
// difference is as large as a whole sample step. So the encoded file is decoded, the error
// left at the seam is measured, and the last few milliseconds are nudged by it (a slow bend,
// far below hearing) before encoding again; the best of a few rounds is kept.
class SeamFitter {
public:
    static constexpr int Rounds = 6;
    static constexpr int BendFrames = 1024;

    static std::vector<std::uint8_t> encode(const PcmBuffer& loop, std::string& error);
    // How far the decoded seam jumps beyond the rendered one, the worst channel.
    static double excessJump(const PcmBuffer& rendered, const PcmBuffer& decoded);
};

} // namespace synth
