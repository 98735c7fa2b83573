/*
 * Encodes a loop, decodes it again and compares the jump from last to first sample with the
 * rendered one. Each round adds a further bend to the end of `input`, while `loop` stays untouched
 * as the reference, and the bytes with the smallest excess are returned. Empty bytes mean failure,
 * with the reason in `error`.
 */
#include "SeamFitter.h"

#include "OggReader.h"
#include "OggWriter.h"

#include <algorithm>
#include <cmath>

namespace synth {

double SeamFitter::excessJump(const PcmBuffer& rendered, const PcmBuffer& decoded) {
    double worst = 0;
    for (std::size_t c = 0; c < rendered.channels.size() && c < decoded.channels.size(); ++c) {
        const auto& r = rendered.channels[c];
        const auto& d = decoded.channels[c];
        // Infinity can never beat `bestExcess`, so such a result is not kept.
        if (r.empty() || d.size() != r.size()) return INFINITY;
        const double want = r.front() - r.back();
        worst = std::max(worst, std::abs((d.front() - d.back()) - want));
    }
    return worst;
}

std::vector<std::uint8_t> SeamFitter::encode(const PcmBuffer& loop, std::string& error) {
    PcmBuffer input = loop;
    std::vector<std::uint8_t> best;
    double bestExcess = INFINITY;
    const std::size_t frames = loop.frames();
    // At most a quarter of the loop is bent; under 4 frames this is 0 and one round is all there
    // is.
    const std::size_t bend = std::min<std::size_t>(BendFrames, frames / 4);
    for (int round = 0; round < Rounds; ++round) {
        auto bytes = OggWriter::encode(input, error);
        if (bytes.empty()) return bytes;
        auto decoded = OggReader::decode(bytes);
        if (!decoded || decoded->frames() != frames) {
            error = "the encoded loop does not decode to its own length";
            return {};
        }
        const double excess = excessJump(loop, *decoded);
        if (excess < bestExcess) {
            bestExcess = excess;
            best = std::move(bytes);
        }
        if (bend == 0 || excess < 1e-4) break;
        // Move the decoded end by the error left at the seam, along a raised cosine that is
        // zero a few milliseconds before the end and whole at the last sample.
        for (std::size_t c = 0; c < input.channels.size(); ++c) {
            const auto& d = decoded->channels[c];
            const auto& r = loop.channels[c];
            // If the first sample decodes 0.02 too high and the last 0.01 too low, delta is 0.03;
            // raising the end by that leaves both 0.02 high, and the jump is right again.
            const double delta = (d.front() - r.front()) - (d.back() - r.back());
            auto& x = input.channels[c];
            for (std::size_t k = 0; k < bend; ++k) {
                const double w =
                    0.5 - 0.5 * std::cos(M_PI * static_cast<double>(bend - k) / static_cast<double>(bend));
                x[frames - 1 - k] += delta * w;
            }
        }
    }
    return best;
}

} // namespace synth
