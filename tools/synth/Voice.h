#pragma once

#include "Curve.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Square, Pulse, Saw, Triangle, Noise };

// Everything that shapes one sounding note: its source, pitch movement, filters, envelope and
// level, and (for effects) when it sounds and how it repeats. A recipe's `tone` lines and
// `instrument` lines are voices; a track's notes are copies of an instrument's voice.
struct Voice {
    // Timing, in seconds: the start and the gate (how long the note is held before its release).
    double at = 0.0;
    double dur = 0.2;
    bool durGiven = false;
    double legato = 0.9; // in tracks: the gate as a share of the note's length

    // Source.
    Wave wave = Wave::Sine;
    double duty = 0.5;                      // pulse width of square/pulse waves
    Curve freq{440.0};                      // Hz
    Curve bend{0.0};                        // semitones added to the pitch
    double vibRate = 0, vibDepth = 0;       // Hz, semitones
    double wobbleRate = 0, wobbleDepth = 0; // random pitch drift: Hz, semitones
    double fmRatio = 0, fmIndex = 0;        // a sine modulating the phase, at ratio × the pitch
    double breath = 0;                      // white noise mixed into the source, 0..1
    double sub = 0;                         // a sine an octave below, 0..1

    // Filters, in this order: formants (a vowel curve such as a>o>u), high pass, low pass, band pass.
    struct Vowels {
        std::array<Curve, 3> formants; // F1..F3 in Hz
    };
    std::optional<Vowels> vowel;
    double formantScale = 1.0; // 1 a man's voice, ~1.2 a woman's, ~1.4 a child's
    std::optional<Curve> hp, lp, bp;
    double q = 0.707;
    double drive = 0; // soft saturation, 0 = clean

    // Level: ADSR (attack, decay seconds; sustain level; release seconds) times an optional
    // amplitude curve, tremolo and a random flicker (grain).
    double attack = 0.005, decay = 0.0, sustain = 1.0, release = 0.05;
    std::optional<Curve> amp;
    double tremRate = 0, tremDepth = 0;
    double grainRate = 0, grainDepth = 0;
    double gain = 0; // dB
    double pan = 0;  // −1 left .. 1 right (stereo recipes)

    // Repetition of a tone: count, interval, semitones and dB added each time, random
    // semitones and seconds of scatter per repeat.
    int repeat = 1;
    double every = 0.25;
    double shift = 0, fade = 0, vary = 0, scatter = 0;
    std::uint64_t seed = 0;
    bool seedGiven = false;

    // The gate a note really gets: a percussive envelope (sustain 0) always plays its attack and
    // decay out, however short the note.
    double gateFor(double requested) const {
        const double gate = requested > 0 ? requested : 0.0;
        return sustain <= 0 && gate < attack + decay ? attack + decay : gate;
    }
};

} // namespace synth
