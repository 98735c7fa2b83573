// The recipe language: note names, curves, tracks, and the messages a broken recipe gives.
#include "Recipe.h"

#include "Curve.h"
#include "Renderer.h"
#include "SynthTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using synth::Curve;
using synth::Recipe;
using synth_test::parseOrFail;
using synth_test::renderOrFail;

// Each semitone is a factor of 2^(1/12): C4 lies nine below A4, so 440 · 2^(−9/12) = 261.6256. Cb4
// is one semitone under C4, which is the pitch of B3, so an accidental may cross the octave
// boundary while the number still refers to the letter.
TEST(NoteNames, GiveEqualTemperedFrequenciesFromA440) {
    const struct {
        const char* name;
        double hz;
    } cases[] = {{"A4", 440.0}, {"C4", 261.6256}, {"F#3", 184.9972}, {"Bb5", 932.3275},
                 {"A0", 27.5},  {"C8", 4186.009}, {"E2", 82.40689},  {"Cb4", 246.9417}};
    for (const auto& c : cases) {
        auto hz = synth::noteFrequency(c.name);
        ASSERT_TRUE(hz) << c.name;
        EXPECT_NEAR(*hz, c.hz, 0.001) << c.name;
    }
    // In turn: a letter past G, a missing octave twice, an octave of two digits, a lower-case
    // letter, a negative octave, an accidental without a letter, and nothing.
    for (const char* bad : {"H4", "C", "C#", "C10", "c4", "A-1", "#4", ""}) {
        EXPECT_FALSE(synth::noteFrequency(bad)) << bad;
    }
}

// Points with @ sit at that time in seconds, and the others are spread evenly between their timed
// neighbours or the ends of the gate. Exponential curves interpolate by ratio and linear ones by
// difference.
TEST(Curves, PassThroughTheirPointsSpreadOverTheGate) {
    struct Case {
        const char* text;
        Curve::Scale scale;
        // The gate's length, the moment asked for, and the value expected there.
        double span, t, value;
    };
    using S = Curve::Scale;
    const Case cases[] = {
        {"440", S::Exponential, 1, 0.7, 440},
        {"100>400", S::Exponential, 1, 0.5, 200},     // even in pitch: half way is an octave up
        {"0>-12", S::Linear, 2, 1, -6},               // even in value
        {"100>200>400", S::Exponential, 1, 0.5, 200}, // the middle point at half the gate
        {"300>900@0.05>200@0.4", S::Exponential, 1, 0.05, 900},
        {"300>900@0.05>200@0.4", S::Exponential, 1, 2.0, 200}, // holds after the last point
        {"300>900@0.05>200@0.4", S::Exponential, 1, 0, 300},
        {"1>0.5>0@0.3>1", S::Linear, 1, 0.15, 0.5}, // untimed points between timed ones
        {"1>0.5>0@0.3>1", S::Linear, 1, 0.65, 0.5}, // the last point at the gate's end
        {"0@0.2>1@0.2", S::Linear, 1, 0.2, 1},      // a jump
    };
    for (const Case& c : cases) {
        std::string error;
        auto curve = Curve::parse(c.text, c.scale, error);
        ASSERT_TRUE(curve) << c.text << ": " << error;
        // Parsing does not know the gate; bound() is given its length, and only then can the
        // untimed points get their places.
        EXPECT_NEAR(curve->bound(c.span).at(c.t), c.value, 1e-9) << c.text << " at " << c.t;
    }
}

// The eight symbols take one step each and the bar line takes none. C4 with two holds fills steps
// 0 to 2, step 3 rests, the chord takes step 4, step 5 rests, and x with its hold fills steps 6
// and 7. The marks ! and ? set gains of 4 and −6.
TEST(Tracks, PlaceNotesHoldsAndRestsOnTheirSteps) {
    const Recipe r = parseOrFail("instrument i wave=square\n"
                                 "track i steps=4 transpose=12: C4 - - . | E4+G4! . x? -\n");
    // The sizes are asserted because the code below indexes into the vectors.
    ASSERT_EQ(r.tracks.size(), 1u);
    const auto& t = r.tracks[0];
    EXPECT_EQ(t.lengthSteps, 8);
    ASSERT_EQ(t.notes.size(), 3u);
    EXPECT_EQ(t.notes[0].step, 0);
    EXPECT_EQ(t.notes[0].steps, 3);
    // C4 is 261.6256 Hz, and transpose=12 semitones doubles it.
    EXPECT_NEAR(t.notes[0].frequencies.at(0), 523.2511, 0.001); // one octave up
    EXPECT_EQ(t.notes[1].frequencies.size(), 2u);
    EXPECT_EQ(t.notes[1].gain, 4);
    EXPECT_EQ(t.notes[2].step, 6);
    EXPECT_EQ(t.notes[2].steps, 2);
    EXPECT_TRUE(t.notes[2].frequencies.empty()); // the instrument's own pitch
    EXPECT_EQ(t.notes[2].gain, -6);
}

// An indented line carries on the statement above it, even when that line ends in a comment. A #
// inside a word does not start a comment, or note=F#4 would be cut to F.
TEST(Recipes, CommentsAndContinuationLinesAreReadAsWritten) {
    const Recipe r = parseOrFail("# a comment line\n"
                                 "length 0.5   # trailing comment\n"
                                 "tone wave=saw\n"
                                 "     freq=200>100 # the same tone, continued\n"
                                 "     lp=900\n"
                                 "instrument lead note=F#4\n");
    EXPECT_DOUBLE_EQ(r.length, 0.5);
    // Three source lines make one tone; a continuation read as a new statement would change this
    // count or fail the parse.
    ASSERT_EQ(r.tones.size(), 1u);
    EXPECT_TRUE(r.tones[0].lp.has_value());
    // The end of the 0.2 s gate gives the curve's last value, 100, so the freq from the
    // continuation line has reached the tone.
    EXPECT_NEAR(r.tones[0].freq.bound(0.2).at(0.2), 100, 1e-9);
    EXPECT_NEAR(r.instruments.at("lead").freq.first(), 369.9944, 0.001);
}

TEST(Recipes, MistakesAreReportedWithFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"length 1\nbeep\n", "x.sound:2: unknown statement 'beep'"},
        {"tone wave=sine frq=3\n", "x.sound:1: unknown parameter 'frq'"},
        {"tone wave=organ\n", "unknown wave 'organ'"},
        {"tone freq=440>0\n", "must be above 0"},
        {"tone freq=440>220@0.5>300@0.1\n", "go backwards"},
        {"tone env=0.1,0.1,2,0.1\n", "sustain 0..1"},
        {"tone vowel=a>y\n", "unknown vowel 'y'"},
        {"tone vib=5\n", "vib takes 2 numbers"},
        {"tone\n\ntone use=lead\n", "x.sound:3: no instrument 'lead'"},
        {"instrument i\ntrack i: C4 Q4\n", "x.sound:2: unknown note 'Q4'"},
        {"track drums: x x\n", "no instrument 'drums'"},
        {"instrument i\ntrack i C4\n", "a track is"},
        {"loop\ntempo 120\ntone\n", "a loop needs 'bars'"},
        {"length 2\n", "nothing sounds"},
        {"normalize 3\ntone\n", "at or below 0 dBFS"},
        {"tone repeat=2.5\n", "whole number"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Recipe::parse(c.text, "x.sound", error)) << c.text;
        // Looks for a part of the message, so cases without a file and line in them check the
        // wording alone.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(Rendering, LengthsFollowTheRecipe) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"tone dur=0.3 env=0.01,0,1,0.2\n", 0.5}, // gate plus release
        {"length 0.25\ntone dur=2\n", 0.25},      // cut to the length
        {"tone dur=0.1 env=0,0,1,0 at=0.2 repeat=3 every=0.3\n", 0.9},
        {"echo 0.2 0\ntone dur=0.1 env=0,0,1,0\n", 0.3}, // one echo after the tone
        {"loop\ntempo 90\nbars 3\nbeats 3\ninstrument i\ntrack i: C4\n", 6.0},
    };
    for (const auto& c : cases) {
        const auto pcm = renderOrFail(parseOrFail(c.text));
        // Allows two frames either way, for times that do not fall on a whole frame.
        EXPECT_NEAR(pcm.seconds(), c.seconds, 2.0 / synth::Renderer::SampleRate) << c.text;
    }
}

// normalize sets the peak, but −1 dBFS is the limit in any case: asking for 0 still gives −1, and
// so do two tones with gain=12 that would otherwise add up past full scale.
TEST(Rendering, PeaksStayBelowFullScaleAndNormalizeSetsThem) {
    const struct {
        const char* text;
        double peakDb;
    } cases[] = {
        {"normalize -6\ntone wave=square dur=0.2\n", -6},
        {"tone wave=square dur=0.2 gain=12\ntone wave=saw dur=0.2 gain=12\n", -1}, // held at −1 dBFS
        {"normalize 0\ntone wave=noise dur=0.2\n", -1},
    };
    for (const auto& c : cases) {
        const auto pcm = renderOrFail(parseOrFail(c.text));
        double peak = 0;
        // The largest sample of the first channel, taken by magnitude, so a negative peak counts
        // as well.
        for (double s : pcm.channels.at(0))
            peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(20 * std::log10(peak), c.peakDb, 0.01) << c.text;
    }
}

// Both renders start from freshly parsed recipes, so no generator state may carry over from one to
// the next.
TEST(Rendering, NoiseIsSeededSoRecipesAlwaysSoundTheSame) {
    const char* text = "tone wave=noise dur=0.1 lp=3000\ntone wave=noise dur=0.1 at=0.05 hp=500\n";
    const auto a = renderOrFail(parseOrFail(text));
    const auto b = renderOrFail(parseOrFail(text));
    // An exact comparison of every sample, with no tolerance.
    EXPECT_EQ(a.channels, b.channels);
    // The same tones under another seed must differ, which shows that the seed statement reaches
    // the noise.
    const auto c = renderOrFail(parseOrFail(std::string("seed 7\n") + text));
    EXPECT_NE(a.channels, c.channels);
}

} // namespace
