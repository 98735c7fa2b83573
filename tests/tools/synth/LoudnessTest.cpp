// Loudness: the measurement against known signals, the kind a sound gets from its recipe or its
// folder, the compiler bringing a sound to its kind's target (or refusing to when it cannot
// without going over the true peak ceiling), and the rows of the build's loudness table.
#include "Loudness.h"
#include "LoudnessTable.h"
#include "OggReader.h"
#include "SoundCompiler.h"
#include "SoundKind.h"
#include "SynthTestSupport.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using synth::Loudness;
using synth::SoundKind;

// Fills each channel with the same samples, so a second channel doubles the power without changing
// the peak. The rate is PcmBuffer's own default, and phase is in radians.
synth::PcmBuffer sine(double hz, double amplitude, double seconds, int channels, double phase = 0) {
    synth::PcmBuffer pcm;
    // Rounds to the nearest frame, so a product that floating point leaves just under a whole
    // number does not lose one: 0.2 s at 44100 Hz is 8820 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * pcm.sampleRate));
    for (int c = 0; c < channels; ++c) {
        std::vector<double> x(frames);
        for (std::size_t n = 0; n < frames; ++n)
            x[n] = amplitude * std::sin(2 * M_PI * hz * static_cast<double>(n) / pcm.sampleRate + phase);
        pcm.channels.push_back(std::move(x));
    }
    return pcm;
}

// Amplitude 0.1 is −20 dB, so the mono sine should read −3.01 − 20 = −23.01, and a second equal
// channel adds 3.01 dB to give −20.0. The 0.2 s sine fills half of a 0.4 s window, which takes
// another 3.01 dB off: −26.02. Only that one is flagged momentary; exactly 0.4 s already counts as
// a full block.
TEST(Loudness, MeasuresKnownSignals) {
    // A full-scale 1 kHz sine on one channel is −3.01 LUFS; each channel more adds its power.
    const struct {
        const char* what;
        synth::PcmBuffer pcm;
        double lufs;
        bool momentary;
    } cases[] = {
        {"mono sine at -20 dBFS", sine(1000, 0.1, 2.0, 1), -23.01, false},
        {"stereo sine at -20 dBFS", sine(1000, 0.1, 2.0, 2), -20.0, false},
        // Half a window of sound and half of silence: 3 dB under the same sine held.
        {"0.2 s sine, padded to one window", sine(1000, 0.1, 0.2, 1), -26.02, true},
        {"0.4 s sine, one gated block", sine(1000, 0.1, 0.4, 1), -23.01, false},
    };
    for (const auto& c : cases) {
        const auto l = Loudness::measure(c.pcm);
        // Stops the test here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(l) << c.what;
        EXPECT_NEAR(l->lufs, c.lufs, 0.1) << c.what;
        EXPECT_EQ(l->momentary, c.momentary) << c.what;
    }
}

// The samples alone would give 20·log10(0.707) = −3.01 dB, far outside the 0.3 dB allowed around
// 0, so only a measurement that interpolates between samples can pass.
TEST(Loudness, TruePeakFindsThePeakBetweenTheSamples) {
    // A sine at a quarter of the sample rate, sampled 45° off its crests: every sample is at
    // 0.707, but the wave between them reaches 1.
    const auto pcm = sine(44100 / 4.0, 1.0, 1.0, 1, M_PI / 4);
    const auto l = Loudness::measure(pcm);
    ASSERT_TRUE(l);
    EXPECT_NEAR(l->truePeak, 0.0, 0.3);
    // Silence with frames in it is still measured, and gives minus infinity for both values; a
    // buffer with no channels gives no result at all.
    const auto silent = Loudness::measure(sine(1000, 0.0, 1.0, 1));
    ASSERT_TRUE(silent);
    // Compared for equality because a difference of two infinities is NaN, which EXPECT_NEAR could
    // never accept.
    EXPECT_EQ(silent->lufs, -INFINITY);
    EXPECT_EQ(silent->truePeak, -INFINITY);
    EXPECT_FALSE(Loudness::measure(synth::PcmBuffer{}));
}

// The folder counts wherever it stands in the path, absolute or relative. The name matters only
// inside UISound: win and over are jingles there, while a win.sound elsewhere is an ordinary
// effect, as is a path with no known folder.
TEST(SoundKinds, ComeFromTheRecipesFolderUnlessItDeclaresOne) {
    const struct {
        const char* path;
        SoundKind kind;
    } cases[] = {
        {"/src/assets/sounds/BGSound/Game.sound", SoundKind::Music},
        {"BGSound/GameSceneWhale.sound", SoundKind::Music},
        {"UISound/click.sound", SoundKind::Interface},
        {"UISound/win.sound", SoundKind::Jingle},
        {"UISound/over.sound", SoundKind::Jingle},
        {"CommonSound/common_sound_7.sound", SoundKind::Effect},
        {"GameSceneHorse/sound/tu.sound", SoundKind::Effect},
        {"GameSceneHorse/sound/win.sound", SoundKind::Effect}, // only the interface's jingles
        {"test.sound", SoundKind::Effect},
    };
    for (const auto& c : cases)
        EXPECT_EQ(synth::kindOfPath(c.path), c.kind) << c.path;

    // CommonSound alone would make this an effect, so the result shows that the declared kind wins
    // over the folder.
    const auto declared = synth_test::parseOrFail("kind interface\ntone\n", "CommonSound/x.sound");
    EXPECT_EQ(declared.kind, SoundKind::Interface);
    std::string error;
    // An unknown kind fails the parse instead of falling back to the folder, and the message lists
    // the accepted words.
    EXPECT_FALSE(synth::Recipe::parse("kind loud\ntone\n", "x.sound", error));
    EXPECT_EQ(error, "x.sound:1: unknown kind 'loud' (music, effect, interface, jingle)");
}

// Compiles recipe text as if it lay at `path`, and measures the decoded file.
struct Shipped {
    // The compiler's own account of its work: kind, gain and the loudness before and after.
    synth::SoundCompiler::Output out;
    synth::PcmBuffer decoded;
    // Measured here from the decoded bytes, independently of the values the compiler reports in
    // out.
    Loudness loudness;
};
// Failures are recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then gets empty or default parts, and its own checks run on those.
Shipped compileAt(const std::string& text, const std::string& path) {
    std::string error;
    auto out = synth::SoundCompiler::compile(text, path, error);
    EXPECT_TRUE(out) << error;
    // Leaves before out is dereferenced below.
    if (!out) return {};
    auto decoded = synth::OggReader::decode(out->bytes);
    EXPECT_TRUE(decoded);
    auto loudness = decoded ? Loudness::measure(*decoded) : std::nullopt;
    EXPECT_TRUE(loudness);
    return {*out, decoded.value_or(synth::PcmBuffer{}), loudness.value_or(Loudness{})};
}

// The quiet text peaks at −30 dBFS, so it has to be raised to reach its target, and the first two
// cases must land on the same effect level from different starting points. The music case gets its
// kind from the recipe although it lies in CommonSound.
TEST(SoundCompiler, BringsEachSoundToItsKindsLoudnessUnderTheCeiling) {
    // One steady tone, written loud and quiet, shipped as each kind.
    const char* loud = "tone wave=triangle freq=330 dur=0.8 env=0.01,0,1,0.1\n";
    const char* quiet = "normalize -30\ntone wave=triangle freq=330 dur=0.8 env=0.01,0,1,0.1\n";
    const struct {
        const char* text;
        const char* path;
        SoundKind kind;
    } cases[] = {
        {loud, "GameSceneX/sound/a.sound", SoundKind::Effect},
        {quiet, "GameSceneX/sound/a.sound", SoundKind::Effect},
        {loud, "UISound/click.sound", SoundKind::Interface},
        {quiet, "UISound/win.sound", SoundKind::Jingle},
        {"kind music\nnormalize -20\ntone dur=2\n", "CommonSound/b.sound", SoundKind::Music},
    };
    for (const auto& c : cases) {
        // Adds the path and recipe to every failure in this pass, including those recorded inside
        // compileAt.
        SCOPED_TRACE(std::string(c.path) + ": " + c.text);
        const Shipped s = compileAt(c.text, c.path);
        EXPECT_EQ(s.out.kind, c.kind);
        // The compiler's own tolerance plus 0.05 LU, as the level is measured again here from the
        // decoded file.
        EXPECT_NEAR(s.loudness.lufs, synth::targetOf(c.kind).lufs, synth::SoundCompiler::CloseEnough + 0.05);
        // No tolerance is given: the ceiling applies to the decoded signal, whose peaks can differ
        // from those of the samples that went into the lossy encoder.
        EXPECT_LE(s.loudness.truePeak, synth::kTruePeakCeiling);
        EXPECT_NEAR(s.out.shipped.lufs, s.loudness.lufs, 0.01) << "what the table reports is the file";
        // The gain in dB has to explain the whole change in loudness: going from −35 to −20 LUFS
        // means a gain near 15.
        EXPECT_NEAR(s.out.gain, s.out.shipped.lufs - s.out.rendered.lufs, 0.3);
    }
}

// Bringing a loop to its level must change neither its length nor its join. The BGSound path makes
// it music, so it is scaled to the music target before the seam is examined.
TEST(SoundCompiler, KeepsALoopSeamlessAtItsNewLevel) {
    const std::string text = synth_test::readText(fs::path(SYNTH_FIXTURES_DIR) / "loop.sound");
    const Shipped s = compileAt(text, "BGSound/loop.sound");
    EXPECT_EQ(s.out.kind, SoundKind::Music);
    EXPECT_NEAR(s.loudness.lufs, synth::targetOf(SoundKind::Music).lufs, 0.35);
    // A frame gained or lost would shift the beat a little on every pass, and would also move the
    // sample that the seam check takes as the end.
    ASSERT_EQ(s.decoded.frames(), s.out.pcm.frames());
    synth_test::expectSeamless(s.decoded, "loop.sound at the music level");
}

// Scaling moves loudness and peak by the same number of dB, so a sound with high peaks and little
// loudness passes the ceiling before it reaches −20 LUFS. The compiler then gives no output, and
// its message names the recipe, the target and the ceiling.
TEST(SoundCompiler, RefusesASoundThatCannotReachItsTargetUnderTheCeiling) {
    const std::string text = synth_test::readText(fs::path(SYNTH_FIXTURES_DIR) / "peaky.sound");
    std::string error;
    EXPECT_FALSE(synth::SoundCompiler::compile(text, "GameSceneX/sound/peaky.sound", error));
    EXPECT_NE(error.find("GameSceneX/sound/peaky.sound: too peaky to reach the effect loudness of -20.0 LUFS"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("above -1.0"), std::string::npos) << error;
    // A silent sound has no loudness to scale from.
    EXPECT_FALSE(synth::SoundCompiler::compile("tone amp=0\n", "s.sound", error));
    EXPECT_NE(error.find("s.sound: the sound is silent"), std::string::npos) << error;
}

// A row is written as one line of text and read back with its name supplied separately, then
// several rows are joined into a table with a summary for each kind present.
TEST(LoudnessTable, RowsRoundTripAndTheTableGivesEachKindsSpread) {
    const synth::LoudnessRow a{"BGSound/Game", SoundKind::Music, false, -13.8, -24.04, -11.8, -10.2};
    const auto back = synth::LoudnessRow::parse("BGSound/Game", a.line());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, SoundKind::Music);
    EXPECT_FALSE(back->momentary);
    // −24.04 must come back exactly, so the line has to keep at least two decimals.
    EXPECT_DOUBLE_EQ(back->shipped, -24.04);
    for (const char* bad : {"", "loud I 1 2 3 4", "music X 1 2 3 4", "music I 1 2 3"})
        EXPECT_FALSE(synth::LoudnessRow::parse("x", bad)) << bad;

    // The rows go in out of order, so the order checked below comes from the table itself: by kind
    // first, then by name.
    const std::string table = synth::loudnessTable({
        {"CommonSound/b", SoundKind::Effect, true, -25, -20.3, -1.5, 4.7},
        a,
        {"CommonSound/a", SoundKind::Effect, false, -12, -19.8, -8.0, -7.8},
    });
    EXPECT_LT(table.find("BGSound/Game"), table.find("CommonSound/a")) << table; // music first
    EXPECT_LT(table.find("CommonSound/a"), table.find("CommonSound/b")) << table;
    // The M after the level marks a row whose momentary flag is set.
    EXPECT_NE(table.find("-20.3 M"), std::string::npos) << table;
    // Takes the last line that starts with the kind's name, which is its summary, and the + 1
    // steps over the newline that was matched.
    const std::string effects = table.substr(table.rfind("\neffect ") + 1);
    // Worked from the two effect rows: −19.8 − (−20.3) = 0.5 LU, and the higher of −1.5 and −8.0
    // is −1.5. The music row must not enter these figures.
    for (const char* part : {"2 sounds", "-20.3 ..  -19.8 LUFS", "spread  0.5 LU", "highest true peak  -1.5"})
        EXPECT_NE(effects.find(part), std::string::npos) << part << " in " << effects;
    EXPECT_EQ(table.find("interface "), std::string::npos) << "no kind without sounds: " << table;
}

} // namespace
