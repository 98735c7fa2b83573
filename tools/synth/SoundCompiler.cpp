#include "SoundCompiler.h"

#include "OggReader.h"
#include "OggWriter.h"
#include "Recipe.h"
#include "Renderer.h"
#include "SeamFitter.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {
double peakOf(const PcmBuffer& pcm) {
    double peak = 0;
    for (const auto& channel : pcm.channels) {
        for (double s : channel)
            peak = std::max(peak, std::abs(s));
    }
    return peak;
}
} // namespace

std::optional<SoundCompiler::Output> SoundCompiler::compile(const std::string& text,
                                                            const std::string& source, std::string& error) {
    auto recipe = Recipe::parse(text, source, error);
    if (!recipe) return std::nullopt;
    auto pcm = Renderer::render(*recipe, error);
    if (!pcm) {
        error = source + ": " + error;
        return std::nullopt;
    }
    Output out;
    out.loop = recipe->loop;
    out.pcm = std::move(*pcm);
    for (int round = 0; round < PeakRounds; ++round) {
        out.bytes = out.loop ? SeamFitter::encode(out.pcm, error) : OggWriter::encode(out.pcm, error);
        if (out.bytes.empty()) {
            error = source + ": " + error;
            return std::nullopt;
        }
        auto decoded = OggReader::decode(out.bytes);
        if (!decoded) {
            error = source + ": the encoded sound does not decode";
            return std::nullopt;
        }
        out.decodedPeak = peakOf(*decoded);
        if (out.decodedPeak <= DecodedPeakLimit) break;
        const double factor = DecodedPeakLimit / out.decodedPeak * 0.98;
        for (auto& channel : out.pcm.channels) {
            for (double& s : channel)
                s *= factor;
        }
    }
    return out;
}

} // namespace synth
