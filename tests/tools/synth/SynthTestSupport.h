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

// The seam of a loop: the step from its last sample to its first, against the steps inside it.
struct Seam {
    double jump = 0;
    double typicalStep = 0; // the 90th percentile of the steps within the sound
};
Seam seamOf(const std::vector<double>& x);
// Every channel of a decoded loop runs on from its last sample into its first without a click.
void expectSeamless(const synth::PcmBuffer& decoded, const std::string& what);

} // namespace synth_test
