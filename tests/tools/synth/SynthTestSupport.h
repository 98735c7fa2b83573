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

std::string readText(const std::filesystem::path& path);
synth::Recipe parseOrFail(const std::string& text, const std::string& source = "test.sound");
synth::PcmBuffer renderOrFail(const synth::Recipe& recipe);

} // namespace synth_test
