// Compiled files: what a decoder gets back from them (exact length, seamless loops), that the
// compiler writes the same bytes on every run, and that the game's sound loader reads them.
#include "OggReader.h"
#include "OggWriter.h"
#include "Renderer.h"
#include "SeamFitter.h"
#include "SynthTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) { return fs::path(SYNTH_FIXTURES_DIR) / name; }

// Takes the same route as the sound's use: loops go through SeamFitter, all else straight to
// OggWriter. Both hand back the bytes, and an empty result counts as a failure whose reason is in
// error.
std::vector<std::uint8_t> compile(const synth::PcmBuffer& pcm, bool loop = false) {
    std::string error;
    auto bytes = loop ? synth::SeamFitter::encode(pcm, error) : synth::OggWriter::encode(pcm, error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Gives an empty vector for a file that cannot be opened.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the built compiler; its exit status, with what it wrote to stderr in `errors`.
int runSynth(const std::string& arguments, std::string* errors = nullptr, const fs::path& log = {}) {
    // The command line goes through the shell, which is what makes the redirections in the log and
    // in the callers' arguments work.
    std::string command = std::string(SYNTH_BINARY) + " " + arguments;
    if (!log.empty()) command += " 2>" + log.string();
    const int status = std::system(command.c_str());
    // The log is started afresh by each run's redirection, so errors holds the messages of this
    // run alone. Without a log it is left untouched.
    if (errors && !log.empty()) *errors = synth_test::readText(log);
    // std::system returns a wait status and not the exit code itself, so the code has to be
    // extracted; −1 stands for a process that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The seam is checked first on the rendered samples and again after encoding, so a failure shows
// which of the two stages brought in the jump.
TEST(SoundFiles, ALoopDecodesToExactlyItsBarsAndRunsOnSeamlesslyIntoItsStart) {
    const auto recipe = synth_test::parseOrFail(synth_test::readText(fixture("loop.sound")), "loop.sound");
    const auto pcm = synth_test::renderOrFail(recipe);
    // Two bars of 4/4 at 120 beats a minute: 4 s.
    EXPECT_EQ(synth::Renderer::loopFrames(recipe), 176400u);
    ASSERT_EQ(pcm.frames(), 176400u);
    for (const auto& channel : pcm.channels) {
        const auto rendered = synth_test::seamOf(channel);
        EXPECT_LE(rendered.jump, rendered.typicalStep) << "as rendered";
    }
    // The true selects the loop encoder.
    auto decoded = synth::OggReader::decode(compile(pcm, true));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->channels.size(), 2u);
    EXPECT_EQ(decoded->sampleRate, 44100);
    EXPECT_EQ(decoded->frames(), pcm.frames());
    synth_test::expectSeamless(*decoded, "loop.sound");
}

// Vorbis codes in blocks, so a decoder gives the exact length only if the stream records where the
// sound ends. The length of 0.1234 s is 5441.94 frames, a case that does not fall on a whole
// frame.
TEST(SoundFiles, EffectsAreMonoAndDecodeToTheirRenderedLength) {
    for (const char* text :
         {"tone wave=square freq=880>440 dur=0.05 env=0.001,0.04,0,0.01\n",
          "tone wave=noise dur=0.3 lp=2000>200 env=0.001,0.3,0,0.1\n", "length 0.1234\ntone\n"}) {
        const auto pcm = synth_test::renderOrFail(synth_test::parseOrFail(text));
        auto decoded = synth::OggReader::decode(compile(pcm));
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(decoded->channels.size(), 1u) << text;
        EXPECT_EQ(decoded->frames(), pcm.frames()) << text;
    }
}

// Each file comes from a separate process, so anything taken from the clock, from addresses or
// from an unseeded generator would show as a difference. An Ogg stream also carries a serial
// number, which must therefore be the same on every run.
TEST(SoundFiles, TwoRunsOfTheCompilerWriteTheSameBytes) {
    TempFolder tmp;
    for (const char* recipe : {"loop.sound"}) {
        const auto a = tmp / "a.ogg", b = tmp / "b.ogg";
        ASSERT_EQ(runSynth(fixture(recipe).string() + " " + a.string()), 0);
        ASSERT_EQ(runSynth(fixture(recipe).string() + " " + b.string()), 0);
        const auto bytesA = readBytes(a);
        // Two empty results would compare equal, so the first is shown to hold data.
        EXPECT_FALSE(bytesA.empty());
        EXPECT_EQ(bytesA, readBytes(b)) << recipe;
    }
    // Game sounds with noise in them too.
    const fs::path sounds(WUGO_SOUNDS_DIR);
    for (const char* recipe : {"CommonSound/common_sound_1.sound", "BGSound/Game.sound"}) {
        // A recipe that is not in the sounds folder is passed over without failing the test.
        if (!fs::exists(sounds / recipe)) continue;
        const auto a = tmp / "c.ogg", b = tmp / "d.ogg";
        ASSERT_EQ(runSynth((sounds / recipe).string() + " " + a.string()), 0);
        ASSERT_EQ(runSynth((sounds / recipe).string() + " " + b.string()), 0);
        EXPECT_EQ(readBytes(a), readBytes(b)) << recipe;
    }
}

// Exit status 1 means that the recipe could not be compiled, whether it is broken or absent, and 2
// that the arguments were wrong. In each case the reason goes to stderr.
TEST(SoundFiles, ABrokenRecipeFailsTheCompilerWithItsFileAndLine) {
    TempFolder tmp;
    std::string errors;
    const auto out = tmp / "broken.ogg";
    EXPECT_EQ(runSynth(fixture("broken.sound").string() + " " + out.string(), &errors, tmp / "log.txt"), 1);
    EXPECT_NE(errors.find("broken.sound:4: unknown parameter 'frequency'"), std::string::npos) << errors;
    // A file left behind by a failed run could be taken for a finished sound by a later build
    // step.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(runSynth((tmp / "none.sound").string() + " " + out.string(), &errors, tmp / "log.txt"), 1);
    EXPECT_NE(errors.find("none.sound"), std::string::npos) << errors;
    EXPECT_EQ(runSynth("", &errors, tmp / "log.txt"), 2);
    EXPECT_NE(errors.find("usage"), std::string::npos);
}

// Follows the build's two steps: a compile given a third path also writes a row there, and a
// --table run then gathers the rows into a file and prints the same text. A sound that is refused
// must leave neither its file nor its row.
TEST(SoundFiles, TheBuildStepLeavesARowAndPrintsTheTableOrFailsOnATooPeakySound) {
    TempFolder tmp;
    const auto rows = tmp / "rows";
    // The test makes no parent folders for these paths, so the compiler has to.
    const auto out = tmp / "BGSound" / "loop.ogg", row = rows / "BGSound" / "loop.txt";
    ASSERT_EQ(runSynth(fixture("loop.sound").string() + " " + out.string() + " " + row.string()), 0);
    EXPECT_TRUE(fs::exists(out));
    const std::string line = synth_test::readText(row);
    // rfind with position 0 tests only the start of the line. The kind comes from the recipe's
    // path, so the BGSound folder of the output does not make this music.
    EXPECT_EQ(line.rfind("effect I ", 0), 0u) << line; // the fixture lies in no folder of a kind
    const auto table = tmp / "table.txt";
    // The arguments after --table are the file to write, the folder that holds the rows, and then
    // the rows. The row's path below that folder, without its extension, becomes the name
    // BGSound/loop in the table.
    ASSERT_EQ(runSynth("--table " + table.string() + " " + rows.string() + " " + row.string() + " >" +
                       (tmp / "printed.txt").string()),
              0);
    const std::string printed = synth_test::readText(tmp / "printed.txt");
    EXPECT_EQ(printed, synth_test::readText(table));
    EXPECT_NE(printed.find("BGSound/loop "), std::string::npos) << printed;
    EXPECT_NE(printed.find("effect      1 sounds"), std::string::npos) << printed;

    std::string errors;
    const auto peaky = tmp / "peaky.ogg";
    // The row path is given here too, so that its absence afterwards means something.
    EXPECT_EQ(runSynth(fixture("peaky.sound").string() + " " + peaky.string() + " " + (tmp / "p.txt").string(),
                       &errors, tmp / "log.txt"),
              1);
    EXPECT_NE(errors.find("peaky.sound: too peaky to reach the effect loudness"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(peaky));
    EXPECT_FALSE(fs::exists(tmp / "p.txt"));
    // --stats tells the author where the peak would land.
    ASSERT_EQ(runSynth("--stats " + fixture("peaky.sound").string() + " >" + (tmp / "stats.txt").string()), 0);
    // The same recipe that just failed to compile exits with 0 under --stats, so its figures can
    // be read while it is still too peaky.
    const std::string stats = synth_test::readText(tmp / "stats.txt");
    EXPECT_NE(stats.find(" effect "), std::string::npos) << stats;
    EXPECT_NE(stats.find(" dBTP at its target"), std::string::npos) << stats;
}

// The game's loader must report the same number of frames with and without a real mixer, since
// code that runs headless would otherwise see other lengths than the game does.
TEST(SoundFiles, TheGamesLoaderReadsTheExactLengthHeadlessAndOnTheMixer) {
    TempFolder tmp;
    const auto recipe = synth_test::parseOrFail(synth_test::readText(fixture("loop.sound")), "loop.sound");
    const auto pcm = synth_test::renderOrFail(recipe);
    const auto path = tmp / "loop.ogg";
    {
        const auto bytes = compile(pcm);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the loader opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Set before the audio system starts, so the mixer pass opens SDL's dummy driver and needs no
    // sound hardware.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    for (bool headless : {true, false}) {
        // start() runs in both passes, but its failure skips only the mixer pass.
        if (!engine::AudioSystem::start(headless) && !headless) continue; // no dummy device: nothing to check
        auto sound = engine::Sound::fromFile(path.string());
        ASSERT_TRUE(sound) << (headless ? "headless" : "mixer");
        EXPECT_EQ(sound->frames(), static_cast<std::int64_t>(pcm.frames()))
            << (headless ? "headless" : "mixer");
        EXPECT_EQ(sound->name(), "loop");
        // Lets go of the sound while the audio system is still running; left to the end of the
        // scope it would be destroyed after stop().
        sound.reset();
        engine::AudioSystem::stop();
    }
}

} // namespace
