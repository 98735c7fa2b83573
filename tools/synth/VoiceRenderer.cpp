/*
 * Turns one voice and one note into mono samples by running a fixed chain for each sample. Pitch
 * is settled first, then the oscillator with its noise and sub layers, then the vowel formants,
 * the filters and the drive, and the level last. Curves are bound to the gate before the loop,
 * while phases, filters and random generators carry their state from sample to sample, so samples
 * must be made in order from the first. The envelope keeps no state and can be asked for any time
 * on its own.
 */
#include "VoiceRenderer.h"

#include "Oscillator.h"
#include "Random.h"
#include "StateVariableFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {

namespace {

// Falls from 1 at x = 0 to exactly 0 at x = 1, quickly at first, as a natural decay does.
double fall(double x) {
    if (x >= 1) return 0;
    if (x <= 0) return 1;
    // Subtracting the floor and rescaling makes the end exactly 0, where a plain exponential would
    // stop at about 0.018 and click. Halfway, at x = 0.5, the result is about 0.12.
    const double floor = std::exp(-4.0);
    return (std::exp(-4.0 * x) - floor) / (1.0 - floor);
}

// Smooth random motion between −1 and 1: new targets `rate` times a second, eased between.
class Drift {
public:
    Drift(double rate, std::uint64_t seed, double sampleRate)
        : _step(rate / sampleRate), _random(seed), _from(_random.bipolar()), _to(_random.bipolar()) {}
    double next() {
        const double f = 0.5 - 0.5 * std::cos(M_PI * _phase);
        const double v = _from + (_to - _from) * f;
        _phase += _step;
        if (_phase >= 1) {
            _phase -= 1;
            _from = _to;
            _to = _random.bipolar();
        }
        return v;
    }

private:
    double _step;
    // Must stay declared before _from and _to, because members are initialised in declaration
    // order and both draw their first value from it.
    Random _random;
    double _from, _to;
    double _phase = 0;
};

// Random level jumps `rate` times a second, for crackle and flicker, rounded off over ~1 ms.
class Grain {
public:
    // The smoothing factor is a one-pole coefficient with a 1 ms time constant, about 0.021 at 48
    // kHz.
    Grain(double rate, std::uint64_t seed, double sampleRate)
        : _step(rate / sampleRate), _random(seed), _smooth(1.0 - std::exp(-1.0 / (0.001 * sampleRate))) {}
    double next() {
        _phase += _step;
        if (_phase >= 1) {
            _phase -= std::floor(_phase);
            _target = _random.unit();
        }
        _value += (_target - _value) * _smooth;
        return _value;
    }

private:
    double _step;
    Random _random;
    double _smooth;
    // Starting at a full phase makes the first call draw a target at once, while _value still
    // glides there from 1.
    double _phase = 1;
    double _target = 1, _value = 1;
};

constexpr std::array<double, 3> kFormantGain = {1.0, 0.7, 0.35};
constexpr std::array<double, 3> kFormantWidth = {90, 110, 170}; // Hz, for a man's voice
constexpr int kControlEvery = 16; // samples between updates of moving filter cutoffs

} // namespace

double VoiceRenderer::envelope(const Voice& v, double t, double gate) {
    auto held = [&](double at) {
        if (at < v.attack) return v.attack > 0 ? at / v.attack : 1.0;
        const double d = at - v.attack;
        if (v.decay <= 0 || d >= v.decay) return v.sustain;
        return v.sustain + (1.0 - v.sustain) * fall(d / v.decay);
    };
    if (t < 0) return 0;
    if (t < gate) return held(t);
    if (v.release <= 0) return 0;
    // The release starts from the level reached at the gate, not from sustain. With a 0.1 s attack
    // and a 0.05 s gate it falls from 0.5, so a short note has no jump.
    return held(gate) * fall((t - gate) / v.release);
}

std::vector<double> VoiceRenderer::render(const Voice& v, const Note& note, double sampleRate) {
    const double gate = v.gateFor(note.gate);
    // Rounded up so that a partial last sample is kept: a 0.25 s gate and a 0.25 s release give
    // 24000 frames at 48 kHz.
    const auto frames = static_cast<std::size_t>(std::ceil((gate + v.release) * sampleRate));
    std::vector<double> out(frames, 0.0);
    const std::uint64_t seed = note.seed * 0x2545f4914f6cdd1dull + 17;

    const Curve freq = v.freq.bound(gate), bend = v.bend.bound(gate);
    std::optional<Curve> amp, lp, hp, bp;
    if (v.amp) amp = v.amp->bound(gate);
    if (v.lp) lp = v.lp->bound(gate);
    if (v.hp) hp = v.hp->bound(gate);
    if (v.bp) bp = v.bp->bound(gate);
    std::array<Curve, 3> formants;
    if (v.vowel) {
        for (int k = 0; k < 3; ++k)
            formants[k] = v.vowel->formants[k].bound(gate);
    }

    Oscillator osc(v.wave, v.duty, seed);
    Random breath(seed ^ 0xb7e151628aed2a6bull);
    // The floor on the rate keeps the step above zero even for a voice without wobble, whose
    // generator is built but never advanced.
    Drift wobble(std::max(v.wobbleRate, 0.01), seed ^ 0x243f6a8885a308d3ull, sampleRate);
    Grain grain(std::max(v.grainRate, 0.01), seed ^ 0x13198a2e03707344ull, sampleRate);
    StateVariableFilter lowPass, highPass, bandPass;
    std::array<StateVariableFilter, 3> formantFilters;
    double fmPhase = 0, subPhase = 0;

    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        // Sample 0 passes this test, so the filters in use have their cutoffs before they process
        // anything.
        if (n % kControlEvery == 0) {
            if (lp) lowPass.setCutoff(lp->at(t), v.q, sampleRate);
            if (hp) highPass.setCutoff(hp->at(t), v.q, sampleRate);
            if (bp) bandPass.setCutoff(bp->at(t), v.q, sampleRate);
            if (v.vowel) {
                for (int k = 0; k < 3; ++k) {
                    const double f = formants[k].at(t) * v.formantScale;
                    // Q is centre over width, and the scale cancels: a 900 Hz first formant gives
                    // 10 at any scale. The division by q below relies on this.
                    formantFilters[k].setCutoff(f, f / (kFormantWidth[k] * v.formantScale), sampleRate);
                }
            }
        }
        double semitones = bend.at(t) + note.semitones;
        if (v.vibDepth != 0) semitones += v.vibDepth * std::sin(2 * M_PI * v.vibRate * t);
        if (v.wobbleDepth != 0) semitones += v.wobbleDepth * wobble.next();
        const double hz = freq.at(t) * std::pow(2.0, semitones / 12.0);
        const double increment = hz / sampleRate;

        double phaseOffset = 0;
        if (v.fmIndex != 0) {
            // The index is in radians and the offset in cycles, hence the division: an index of 1
            // shifts the phase by at most 0.16 cycles.
            phaseOffset = v.fmIndex * std::sin(2 * M_PI * fmPhase) / (2 * M_PI);
            fmPhase += increment * v.fmRatio;
            fmPhase -= std::floor(fmPhase);
        }
        double s = osc.next(increment, phaseOffset);
        if (v.breath > 0) s = s * (1.0 - v.breath) + v.breath * breath.bipolar();
        if (v.sub > 0) {
            // Added on top an octave down, not crossfaded as the breath is, so it raises the total
            // level.
            s += v.sub * std::sin(2 * M_PI * subPhase);
            subPhase += increment * 0.5;
            subPhase -= std::floor(subPhase);
        }
        if (v.vowel) {
            double voiced = 0;
            for (int k = 0; k < 3; ++k) {
                const auto o = formantFilters[k].process(s);
                // The band output peaks at Q; scaled by 1/Q it passes its centre at unit gain.
                const double q = formants[k].at(t) / kFormantWidth[k];
                voiced += kFormantGain[k] * o.band / q;
            }
            s = voiced;
        }
        if (hp) s = highPass.process(s).high;
        if (lp) s = lowPass.process(s).low;
        if (bp) s = bandPass.process(s).band / v.q;
        // Dividing by tanh(drive) keeps an input of 1 at 1 while lifting quieter ones: with drive
        // 2, 0.5 becomes about 0.79. It comes before the level, so the envelope does not change
        // the amount of distortion.
        if (v.drive > 0) s = std::tanh(v.drive * s) / std::tanh(v.drive);

        double level = envelope(v, t, gate);
        // A curve that dips below zero is held at silence, since a negative factor would flip the
        // wave and make it audible again.
        if (amp) level *= std::max(0.0, amp->at(t));
        // Starts at full level and dips to 1 − depth in mid-cycle: a depth of 0.4 swings between 1
        // and 0.6.
        if (v.tremDepth != 0) level *= 1.0 - v.tremDepth * (0.5 - 0.5 * std::cos(2 * M_PI * v.tremRate * t));
        if (v.grainDepth != 0) level *= 1.0 - v.grainDepth + v.grainDepth * grain.next();
        out[n] = s * level;
    }
    return out;
}

} // namespace synth
