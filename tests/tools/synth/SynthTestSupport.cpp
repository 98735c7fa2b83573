/*
 * Turns recipe text into a parsed recipe and then into samples, and judges how well a loop's end
 * meets its start. Parsing and rendering record a test failure and return an empty value instead
 * of stopping, so the caller's own checks still run.
 */
#include "SynthTestSupport.h"

#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace synth_test {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

synth::Recipe parseOrFail(const std::string& text, const std::string& source) {
    std::string error;
    auto recipe = synth::Recipe::parse(text, source, error);
    EXPECT_TRUE(recipe) << error;
    return recipe ? *recipe : synth::Recipe{};
}

synth::PcmBuffer renderOrFail(const synth::Recipe& recipe) {
    std::string error;
    auto pcm = synth::Renderer::render(recipe, error);
    EXPECT_TRUE(pcm) << error;
    return pcm ? *pcm : synth::PcmBuffer{};
}

Seam seamOf(const std::vector<double>& x) {
    std::vector<double> steps;
    for (std::size_t i = 1; i < x.size(); ++i)
        steps.push_back(std::abs(x[i] - x[i - 1]));
    // Fewer than two samples have no steps, and give a seam of zeros.
    if (steps.empty()) return {};
    // Partial sorting is enough to put the 90th percentile in place: of 100 steps, index 90 has 90
    // no larger before it.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 9 / 10, steps.end());
    return {std::abs(x.front() - x.back()), steps[steps.size() * 9 / 10]};
}

void expectSeamless(const synth::PcmBuffer& decoded, const std::string& what) {
    for (std::size_t c = 0; c < decoded.channels.size(); ++c) {
        const auto& x = decoded.channels[c];
        const Seam seam = seamOf(x);
        // Rules out silence, where a jump of 0 against steps of 0 would pass the next check.
        EXPECT_GT(seam.typicalStep, 0) << what;
        EXPECT_LE(seam.jump, seam.typicalStep) << what << " channel " << c << ": " << x.back() << " -> " << x.front();
    }
}

} // namespace synth_test
