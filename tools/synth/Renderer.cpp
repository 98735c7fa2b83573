/*
 * Puts a recipe's tones and track notes on one timeline, renders each as a voice and sums them
 * into a mix that is long enough for the last release and echo. Each channel then gets its echo,
 * is wrapped round or cut to the final length, and goes through DC removal and gain. Sounds that
 * do not loop are faded at the end, and the peak is set last, over all channels together. The
 * order matters: the echo has to run before the wrap so that its tail is folded in too.
 */
#include "Renderer.h"

#include "Random.h"
#include "VoiceRenderer.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr double kMaxSeconds = 300;

// `voice` points into the recipe, which must outlive the list. A null pointer stands for
// `override` rather than pointing at it, because an address inside the struct would dangle once
// the vector moves its elements.
struct Placed {
    const Voice* voice;
    Voice override; // used when `voice` is null: a track note with its own pitch
    double start;
    VoiceRenderer::Note note;
    double gain; // dB
};

const Voice& voiceOf(const Placed& p) { return p.voice ? *p.voice : p.override; }

void placeTones(const Recipe& r, std::vector<Placed>& out) {
    for (const Voice& v : r.tones) {
        // One generator per tone, seeded from the voice, keeps renders repeatable. Each repeat
        // draws for its start and then its pitch, even when scatter or vary is 0, so switching one
        // on leaves the other's draws alone.
        Random random(v.seed);
        for (int k = 0; k < v.repeat; ++k) {
            Placed p{&v, {}, 0, {}, 0};
            // Clamped because the start later becomes an unsigned sample offset, which scatter
            // could otherwise push below zero.
            p.start = std::max(0.0, v.at + k * v.every + v.scatter * random.bipolar());
            p.note.gate = v.dur;
            p.note.semitones = k * v.shift + v.vary * random.bipolar();
            p.note.seed = v.seed * 131 + static_cast<std::uint64_t>(k);
            p.gain = v.gain + k * v.fade;
            out.push_back(std::move(p));
        }
    }
}

void placeTracks(const Recipe& r, std::vector<Placed>& out) {
    const double beat = r.secondsPerBeat();
    // 8 bars of 4 beats at 120 bpm end at 16 s. 0 means no bars were given, and each track's
    // pattern then plays once.
    const double songEnd = r.bars > 0 ? r.bars * r.beatsPerBar * beat : 0;
    std::uint64_t counter = 0;
    for (const Recipe::Track& t : r.tracks) {
        // `at` throws for an unknown name, so every track's instrument must be in the map by now.
        const Voice& instrument = r.instruments.at(t.instrument);
        const double step = beat / t.stepsPerBeat;
        // This is what moves `origin` on, so with bars set it must be above zero or the loop below
        // would not end.
        const double patternSeconds = t.lengthSteps * step;
        double origin = t.fromBar * r.beatsPerBar * beat;
        do {
            for (const Recipe::Note& n : t.notes) {
                const double start = origin + n.step * step;
                // Leaves the whole pattern, so notes must be sorted by step. The tiny margin keeps
                // rounding from letting in a note that falls exactly on the end.
                if (songEnd > 0 && start >= songEnd - 1e-9) break;
                // With 0.25 s steps, a two-step note at legato 0.9 is held for 0.45 s, unless the
                // instrument gives its own duration.
                const double gate = instrument.durGiven ? instrument.dur : n.steps * step * instrument.legato;
                auto place = [&](std::optional<double> hz) {
                    Placed p{&instrument, {}, start, {}, instrument.gain + t.gain + n.gain};
                    if (hz) {
                        p.voice = nullptr;
                        p.override = instrument;
                        p.override.freq = Curve(*hz);
                    }
                    p.note.gate = gate;
                    // The counter runs on across all tracks, so the notes of a chord get different
                    // seeds; reordering tracks changes them.
                    p.note.seed = instrument.seed * 977 + ++counter;
                    out.push_back(std::move(p));
                };
                if (n.frequencies.empty()) place(std::nullopt);
                for (double hz : n.frequencies)
                    place(hz);
            }
            origin += patternSeconds;
        } while (songEnd > 0 && origin < songEnd - 1e-9);
    }
}

// Seconds an echo keeps ringing until it is 60 dB below the sound.
double echoTail(const Recipe& r) {
    if (r.echoMix <= 0 || r.echoTime <= 0) return 0;
    if (r.echoFeedback <= 0 || r.echoMix <= 0.001) return r.echoTime;
    // Repeat n sounds at mix × feedback^(n−1). With both at 0.5 the logarithms give 8.97, rounded
    // up to 9, so 10 repeats, the last at 0.00098.
    const double repeats =
        1 + std::max(0.0, std::ceil(std::log(0.001 / r.echoMix) / std::log(r.echoFeedback)));
    return std::min(r.echoTime * repeats, 8.0);
}

void addEcho(const Recipe& r, std::vector<double>& x) {
    const auto delay = static_cast<std::size_t>(std::llround(r.echoTime * Renderer::SampleRate));
    if (r.echoMix <= 0 || delay == 0) return;
    std::vector<double> echo(x.size(), 0.0);
    for (std::size_t n = delay; n < x.size(); ++n)
        echo[n] = x[n - delay] + r.echoFeedback * echo[n - delay];
    // A separate pass, since adding the echo to `x` while it is still being read would feed the
    // repeats back twice.
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] += r.echoMix * echo[n];
}

// Removes DC with a one-pole high pass at 20 Hz. A loop is filtered twice round, so the
// filter's state at its start is what its end leaves and the result is still seamless.
void removeDc(std::vector<double>& x, bool periodic) {
    const double pole = 1.0 - 2 * M_PI * 20.0 / Renderer::SampleRate;
    double previousIn = periodic && !x.empty() ? x.back() : 0.0, previousOut = 0;
    for (int pass = periodic ? 2 : 1; pass > 0; --pass) {
        std::vector<double> out(x.size());
        for (std::size_t n = 0; n < x.size(); ++n) {
            out[n] = x[n] - previousIn + pole * previousOut;
            previousIn = x[n];
            previousOut = out[n];
        }
        // Both passes read the unfiltered `x`; the first only warms up the state, and its output
        // is dropped.
        if (pass == 1) x.swap(out);
    }
}

} // namespace

std::size_t Renderer::loopFrames(const Recipe& r) {
    return static_cast<std::size_t>(std::llround(r.bars * r.beatsPerBar * r.secondsPerBeat() * SampleRate));
}

std::optional<PcmBuffer> Renderer::render(const Recipe& r, std::string& error) {
    std::vector<Placed> placed;
    placeTones(r, placed);
    placeTracks(r, placed);

    double contentEnd = 0;
    for (const Placed& p : placed)
        contentEnd = std::max(contentEnd, p.start + p.note.gate + voiceOf(p).release);
    const double tail = echoTail(r);
    // A loop's bars win over a given length, which wins over the content's own end. Bars without a
    // length only set a minimum, padded with silence.
    double seconds = r.loop         ? static_cast<double>(loopFrames(r)) / SampleRate
                     : r.length > 0 ? r.length
                                    : contentEnd + tail;
    if (!r.loop && r.bars > 0 && r.length <= 0)
        seconds = std::max(seconds, r.bars * r.beatsPerBar * r.secondsPerBeat());
    // The second test bounds the mix buffer, which is sized by the content even when a short
    // length cuts the result.
    if (seconds > kMaxSeconds || contentEnd + tail > kMaxSeconds * 2) {
        error = "the sound would last more than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s";
        return std::nullopt;
    }
    const std::size_t frames =
        r.loop ? loopFrames(r) : static_cast<std::size_t>(std::llround(seconds * SampleRate));
    // Also catches a loop without bars, and protects the modulo and `frames - 1` below.
    if (frames == 0) {
        error = "the sound has no length";
        return std::nullopt;
    }
    const std::size_t mixFrames =
        std::max(frames, static_cast<std::size_t>(std::ceil((contentEnd + tail) * SampleRate)) + 1);

    const int channels = r.stereo ? 2 : 1;
    std::vector<std::vector<double>> mix(static_cast<std::size_t>(channels),
                                         std::vector<double>(mixFrames, 0.0));
    for (const Placed& p : placed) {
        const Voice& v = voiceOf(p);
        const std::vector<double> samples = VoiceRenderer::render(v, p.note, SampleRate);
        const double level = std::pow(10.0, p.gain / 20.0);
        // Equal power panning, unity in the middle.
        const double angle = (v.pan + 1.0) * M_PI / 4.0;
        // Pan 0 gives 1 on both sides; pan 1 gives 0 on the left and 1.414 on the right. Mono
        // ignores pan.
        const double pans[2] = {std::cos(angle) * M_SQRT2, std::sin(angle) * M_SQRT2};
        const auto offset = static_cast<std::size_t>(std::llround(p.start * SampleRate));
        for (int c = 0; c < channels; ++c) {
            const double g = level * (channels == 2 ? pans[c] : 1.0);
            auto& out = mix[static_cast<std::size_t>(c)];
            for (std::size_t n = 0; n < samples.size() && offset + n < mixFrames; ++n)
                out[offset + n] += g * samples[n];
        }
    }

    PcmBuffer pcm;
    pcm.sampleRate = SampleRate;
    const double gain = std::pow(10.0, r.gain / 20.0);
    for (auto& channel : mix) {
        addEcho(r, channel);
        std::vector<double> out(frames, 0.0);
        if (r.loop) {
            // In a loop of 1000 frames, sample 1100 lands on frame 100; a ring longer than the
            // loop wraps more than once.
            for (std::size_t n = 0; n < channel.size(); ++n)
                out[n % frames] += channel[n];
        } else {
            std::copy_n(channel.begin(), std::min(frames, channel.size()), out.begin());
        }
        removeDc(out, r.loop);
        for (double& s : out)
            s *= gain;
        pcm.channels.push_back(std::move(out));
    }
    // Loops are left unfaded, as a fade would break the seam.
    if (!r.loop) {
        // A sound cut short by its length fades out over 50 ms; any other over 5 ms, so that
        // neither ends on a click.
        const bool cut = contentEnd + tail > seconds + 1e-9;
        const std::size_t fade = std::min<std::size_t>(frames, cut ? SampleRate / 20 : SampleRate / 200);
        for (auto& channel : pcm.channels) {
            for (std::size_t i = 0; i < fade; ++i)
                channel[frames - 1 - i] *= static_cast<double>(i) / fade;
        }
    }

    double peak = 0;
    for (const auto& channel : pcm.channels) {
        for (double s : channel)
            peak = std::max(peak, std::abs(s));
    }
    // Without `normalize` the level is only ever lowered: a peak of 1.782 is halved to 0.891,
    // while 0.5 stays as it is.
    double target =
        r.normalize ? std::min(std::pow(10.0, *r.normalize / 20.0), MaxPeak) : std::min(peak, MaxPeak);
    if (peak > 0 && target != peak) {
        for (auto& channel : pcm.channels) {
            for (double& s : channel)
                s *= target / peak;
        }
    }
    return pcm;
}

} // namespace synth
