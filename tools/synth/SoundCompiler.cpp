/*
 * Turns recipe text into encoded bytes at the loudness of its kind, or stops at the first failing
 * stage with a message. One gain is worked out from the rendered sound, then a few rounds encode,
 * decode, measure and rescale the samples. `Output` gathers the state of the current round, and a
 * copy of the best round under the peak ceiling is what gets returned.
 */
#include "SoundCompiler.h"

#include "OggReader.h"
#include "OggWriter.h"
#include "Recipe.h"
#include "Renderer.h"
#include "SeamFitter.h"

#include <cmath>
#include <cstdio>

namespace synth {

namespace {

void scale(PcmBuffer& pcm, double decibels) {
    const double factor = std::pow(10.0, decibels / 20.0);
    for (auto& channel : pcm.channels) {
        for (double& s : channel)
            s *= factor;
    }
}

std::string oneDecimal(double x, bool sign = false) {
    char text[32];
    std::snprintf(text, sizeof text, sign ? "%+.1f" : "%.1f", x);
    return text;
}

} // namespace

std::optional<SoundCompiler::Output> SoundCompiler::compile(const std::string& text,
                                                            const std::string& source, std::string& error) {
    auto recipe = Recipe::parse(text, source, error);
    if (!recipe) return std::nullopt;
    auto pcm = Renderer::render(*recipe, error);
    if (!pcm) {
        // Parse errors already name the source; the renderer's do not, so it is added here.
        error = source + ": " + error;
        return std::nullopt;
    }
    Output out;
    out.loop = recipe->loop;
    out.kind = recipe->kind.value_or(kindOfPath(source));
    const LoudnessTarget& target = targetOf(out.kind);
    const auto rendered = Loudness::measure(*pcm);
    if (!rendered) {
        error = source + ": the sound cannot be measured";
        return std::nullopt;
    }
    out.rendered = *rendered;
    // Silence has no finite loudness, and the gain below would be infinite.
    if (!std::isfinite(rendered->lufs)) {
        error = source + ": the sound is silent, so it cannot be brought to the loudness of its kind";
        return std::nullopt;
    }
    out.gain = target.lufs - rendered->lufs;
    // Gain moves loudness and peak alike. An effect at −26 LUFS needs +6 dB to reach −20, so a
    // true peak of −8 dBTP becomes −2 and passes, while −6 would become 0 and fail.
    if (rendered->truePeak + out.gain > kTruePeakCeiling) {
        error = source + ": too peaky to reach the " + target.name + " loudness of " + oneDecimal(target.lufs) +
                " LUFS: its true peak would be " + oneDecimal(rendered->truePeak + out.gain, true) + " dBTP, above " +
                oneDecimal(kTruePeakCeiling) + " (its peak stands " +
                oneDecimal(rendered->truePeak - rendered->lufs) + " dB over its loudness, " +
                oneDecimal(kTruePeakCeiling - target.lufs) +
                " at most); soften its sharpest attack or give it more body";
        return std::nullopt;
    }
    out.pcm = std::move(*pcm);
    scale(out.pcm, out.gain);
    // The codec's overshoot jumps about with small changes of level, so a round that lands
    // under the ceiling is kept even when a later one, nudged towards the target, does not.
    std::optional<Output> best;
    auto distance = [&](const Output& o) { return std::abs(o.shipped.lufs - target.lufs); };
    for (int round = 0; round < LevelRounds; ++round) {
        out.bytes = out.loop ? SeamFitter::encode(out.pcm, error) : OggWriter::encode(out.pcm, error);
        if (out.bytes.empty()) {
            error = source + ": " + error;
            return std::nullopt;
        }
        const auto decoded = OggReader::decode(out.bytes);
        const auto shipped = decoded ? Loudness::measure(*decoded) : std::nullopt;
        if (!shipped) {
            error = source + ": the encoded sound does not decode";
            return std::nullopt;
        }
        out.shipped = *shipped;
        const bool underCeiling = shipped->truePeak <= kTruePeakCeiling;
        // Copies the whole output, so bytes, measurements and gain stay from the same round when
        // `out` is rescaled below.
        if (underCeiling && (!best || distance(out) < distance(*best))) best = out;
        if (underCeiling && distance(out) <= CloseEnough) break;
        // Under the ceiling, a sound 1 LU too quiet with its peak at −1.5 is raised by only 0.4
        // dB, the room left below −1.1. Over it, only the peak counts: −0.6 asks for −0.5 dB.
        const double correction =
            underCeiling ? std::min(target.lufs - shipped->lufs, kTruePeakCeiling - PeakMargin - shipped->truePeak)
                         : kTruePeakCeiling - PeakMargin - shipped->truePeak;
        if (std::abs(correction) < 0.01) break;
        scale(out.pcm, correction);
        out.gain += correction;
    }
    // With no round under the ceiling, `out` still holds the last one, and the check below rejects
    // it by its true peak.
    if (best) out = std::move(*best);
    if (out.shipped.truePeak > kTruePeakCeiling || distance(out) > kLoudnessTolerance) {
        error = source + ": after encoding the sound measures " + oneDecimal(out.shipped.lufs) + " LUFS, " +
                oneDecimal(out.shipped.truePeak) + " dBTP, off the " + target.name + " target of " +
                oneDecimal(target.lufs) + " LUFS and " + oneDecimal(kTruePeakCeiling) +
                " dBTP; give its peak more room under the ceiling";
        return std::nullopt;
    }
    return out;
}

} // namespace synth
