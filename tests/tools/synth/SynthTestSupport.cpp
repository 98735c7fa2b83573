#include "SynthTestSupport.h"

#include "Renderer.h"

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

} // namespace synth_test
