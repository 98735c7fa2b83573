#pragma once

// What the compiler's tests share: compiling recipe text or files, and decoding OGG bytes back
// with libvorbisfile, the library the game's mixer decodes with.
#include "PcmBuffer.h"
#include "Recipe.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace synth_test {

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<std::vector<float>> samples; // per channel
    std::size_t frames() const { return samples.empty() ? 0 : samples.front().size(); }
};

std::string readText(const std::filesystem::path& path);
synth::Recipe parseOrFail(const std::string& text, const std::string& source = "test.sound");
synth::PcmBuffer renderOrFail(const synth::Recipe& recipe);
std::optional<Decoded> decodeOgg(const std::vector<std::uint8_t>& bytes);

} // namespace synth_test
