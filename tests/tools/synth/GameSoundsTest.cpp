// Every recipe of the game: it exists, says what it is, compiles, and sounds within bounds
// (level, length, no DC); the music loops decode to whole bars and loop without a click; each
// ships at its kind's loudness with its true peak under the ceiling, a loop still seamless.
#include "Loudness.h"
#include "OggReader.h"
#include "Renderer.h"
#include "SeamFitter.h"
#include "SoundCompiler.h"
#include "SynthTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path kSounds(WUGO_SOUNDS_DIR);

std::vector<fs::path> allRecipes() {
    std::vector<fs::path> out;
    // The recipes are also listed while the tests are being registered, where an exception would
    // stop the whole program. A missing folder therefore gives an empty list, which the
    // ASSERT_FALSE on an empty list in the level test reports.
    if (!fs::exists(kSounds)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(kSounds)) {
        if (entry.path().extension() == ".sound") out.push_back(entry.path());
    }
    // Sorting gives the tests and their messages the same order on every machine, as directory
    // iteration has none.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GameSounds, EverySoundTheGameNamesHasARecipe) {
    std::vector<std::string> names = {"UISound/click", "UISound/win", "UISound/over", "BGSound/Game",
                                      "BGSound/About"};
    // Both ends count, so this adds 41 names, common_sound_0 to common_sound_40.
    for (int k = 0; k <= 40; ++k)
        names.push_back("CommonSound/common_sound_" + std::to_string(k));
    for (const auto& name : names)
        EXPECT_TRUE(fs::exists(kSounds / (name + ".sound"))) << name;
}

TEST(GameSounds, EveryRecipeStartsWithACommentSayingWhatItIs) {
    for (const auto& path : allRecipes()) {
        const std::string text = synth_test::readText(path);
        const auto first = text.find_first_not_of(" \t\r\n");
        // A file that is empty or all white space has no first character, so the test must stop
        // before indexing with it.
        ASSERT_NE(first, std::string::npos) << path;
        EXPECT_EQ(text[first], '#') << path;
        // When the comment is the last line without a line end, find gives npos. The length is
        // then still larger than what is left, and substr stops at the end of the text.
        const std::string line = text.substr(first, text.find('\n', first) - first);
        // The '#' and the space count too: "# bell" has 6 characters and fails, "# bells" has 7
        // and passes.
        EXPECT_GT(line.size(), 6u) << path;
    }
}

TEST(GameSounds, EveryRecipeRendersWithinLevelAndLengthBounds) {
    const auto recipes = allRecipes();
    ASSERT_FALSE(recipes.empty());
    for (const auto& path : recipes) {
        const std::string name = fs::relative(path, kSounds).string();
        SCOPED_TRACE(name);
        const auto recipe = synth_test::parseOrFail(synth_test::readText(path), name);
        const auto pcm = synth_test::renderOrFail(recipe);
        // An empty sound would make the mean below a division by zero.
        ASSERT_GT(pcm.frames(), 0u);
        double peak = 0, sum = 0;
        bool finite = true;
        for (const auto& channel : pcm.channels) {
            for (double s : channel) {
                // NaN needs its own flag: std::max keeps the old peak when it is compared with
                // NaN, so the peak alone would look normal.
                finite = finite && std::isfinite(s);
                peak = std::max(peak, std::abs(s));
                sum += s;
            }
        }
        // The sum runs over all channels, so it is divided by frames times channels. A mean away
        // from zero is a constant offset in the signal.
        const double mean = sum / static_cast<double>(pcm.frames() * pcm.channels.size());
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, synth::Renderer::MaxPeak + 1e-9);
        // In plain amplitude, -12 dB is about 0.25. Silence gives minus infinity and fails here as
        // well.
        EXPECT_GT(20 * std::log10(peak), -12.0) << "too quiet";
        EXPECT_LT(std::abs(mean), 0.002) << "DC";
        // The folder decides what a recipe is: those under BGSound must loop, and all others must
        // be mono and last between 0.1 and 2.5 seconds.
        const bool music = name.rfind("BGSound/", 0) == 0;
        if (music) {
            EXPECT_TRUE(recipe.loop) << "menu music loops";
        } else {
            EXPECT_EQ(pcm.channels.size(), 1u) << "effects are mono";
            EXPECT_GE(pcm.seconds(), 0.1);
            EXPECT_LE(pcm.seconds(), 2.5);
        }
    }
}

TEST(GameSounds, MusicLoopsDecodeToWholeBarsWithoutAClickAtTheSeam) {
    for (const char* name : {"BGSound/Game.sound", "BGSound/About.sound"}) {
        SCOPED_TRACE(name);
        if (!fs::exists(kSounds / name)) continue; // reported by EverySoundTheGameNamesHasARecipe
        const auto recipe = synth_test::parseOrFail(synth_test::readText(kSounds / name), name);
        const auto pcm = synth_test::renderOrFail(recipe);
        EXPECT_EQ(pcm.frames(), synth::Renderer::loopFrames(recipe));
        std::string error;
        auto decoded = synth::OggReader::decode(synth::SeamFitter::encode(pcm, error));
        ASSERT_TRUE(decoded) << error;
        // The length must survive encoding to the exact frame. Extra frames would be heard as a
        // gap on each repeat, and missing ones would shorten the last bar.
        EXPECT_EQ(decoded->frames(), pcm.frames());
        synth_test::expectSeamless(*decoded, name);
    }
}

// One test per recipe, so that they compile side by side.
class EveryGameSound : public ::testing::TestWithParam<fs::path> {};

TEST_P(EveryGameSound, ShipsAtItsKindsLoudnessWithItsTruePeakUnderTheCeiling) {
    const std::string name = fs::relative(GetParam(), kSounds).string();
    std::string error;
    const auto compiled = synth::SoundCompiler::compile(synth_test::readText(GetParam()), name, error);
    ASSERT_TRUE(compiled) << error;
    // The encoded bytes are decoded and measured, not the rendered samples, because lossy coding
    // shifts both loudness and peaks.
    const auto decoded = synth::OggReader::decode(compiled->bytes);
    ASSERT_TRUE(decoded);
    const auto shipped = synth::Loudness::measure(*decoded);
    ASSERT_TRUE(shipped);
    const auto& target = synth::targetOf(compiled->kind);
    // The target comes from the kind the compiler found for this recipe, so effects and music can
    // each have their own loudness.
    EXPECT_NEAR(shipped->lufs, target.lufs, synth::kLoudnessTolerance) << target.name;
    EXPECT_LE(shipped->truePeak, synth::kTruePeakCeiling);
    // The gain comes before the seam is fitted, so a loop still runs on into its start.
    if (compiled->loop) synth_test::expectSeamless(*decoded, name);
}

INSTANTIATE_TEST_SUITE_P(GameSounds, EveryGameSound, ::testing::ValuesIn(allRecipes()),
                         [](const ::testing::TestParamInfo<fs::path>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so UISound/click.sound becomes UISound_click. Names must
                             // also be unique, so two recipes may not differ only in characters
                             // that are replaced here.
                             std::string id = fs::relative(param.param, kSounds).replace_extension().string();
                             for (char& c : id) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return id;
                         });

} // namespace
