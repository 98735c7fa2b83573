/*
 * Feeds a buffer to libebur128 and reads back one loudness and one true peak. The length of the
 * sound decides, before any sample is fed, both how many frames go in and which loudness is asked
 * for at the end. Any library call that fails ends the measurement with null.
 */
#include "Loudness.h"

#include <cmath>
#include <ebur128.h>
#include <memory>
#include <vector>

namespace synth {

namespace {
struct StateDeleter {
    // ebur128_destroy wants the address of the pointer so it can null it; here that is the local
    // parameter.
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
double toDecibels(double linear) { return linear > 0 ? 20 * std::log10(linear) : -INFINITY; }
} // namespace

std::optional<Loudness> Loudness::measure(const PcmBuffer& pcm) {
    const auto channels = static_cast<unsigned>(pcm.channels.size());
    if (channels == 0 || pcm.sampleRate <= 0) return std::nullopt;
    std::unique_ptr<ebur128_state, StateDeleter> st(
        ebur128_init(channels, static_cast<unsigned long>(pcm.sampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK));
    if (!st) return std::nullopt;

    Loudness out;
    out.momentary = pcm.seconds() < ShortSeconds;
    // Rounded up so the window is never short of 0.4 s; at 44100 Hz it is 17640 frames.
    const std::size_t window = static_cast<std::size_t>(std::ceil(ShortSeconds * pcm.sampleRate));
    const std::size_t frames = out.momentary ? window : pcm.frames();
    // Interleaved in slices, so a long track needs no second copy of itself.
    constexpr std::size_t Slice = 8192;
    std::vector<double> interleaved(Slice * channels);
    for (std::size_t start = 0; start < frames; start += Slice) {
        const std::size_t n = std::min(Slice, frames - start);
        for (std::size_t i = 0; i < n; ++i) {
            for (unsigned c = 0; c < channels; ++c) {
                const auto& x = pcm.channels[c];
                // Frames past the end of a channel read as zero, which is what pads a short sound
                // to the full window.
                interleaved[i * channels + c] = start + i < x.size() ? x[start + i] : 0.0;
            }
        }
        if (ebur128_add_frames_double(st.get(), interleaved.data(), n) != EBUR128_SUCCESS) return std::nullopt;
    }
    // The momentary value covers the last 400 ms fed, and a short sound was fed as exactly that
    // much.
    const int status = out.momentary ? ebur128_loudness_momentary(st.get(), &out.lufs)
                                     : ebur128_loudness_global(st.get(), &out.lufs);
    if (status != EBUR128_SUCCESS) return std::nullopt;
    double peak = 0;
    for (unsigned c = 0; c < channels; ++c) {
        double p = 0;
        if (ebur128_true_peak(st.get(), c, &p) != EBUR128_SUCCESS) return std::nullopt;
        peak = std::max(peak, p);
    }
    out.truePeak = toDecibels(peak);
    if (!std::isfinite(out.lufs)) out.lufs = -INFINITY;
    return out;
}

} // namespace synth
