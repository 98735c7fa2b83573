#pragma once

#include "SoundKind.h"

#include <optional>
#include <string>
#include <vector>

namespace synth {

// The build's table of loudness: each compiled sound leaves one row behind, and the table of all
// rows, with the spread of each kind, is printed once the package is made.
struct LoudnessRow {
    std::string name; // the sound's path in the package, without extension
    SoundKind kind = SoundKind::Effect;
    bool momentary = false;
    double rendered = 0; // LUFS as the recipe renders it
    double shipped = 0;  // LUFS of the decoded file
    double truePeak = 0; // dBTP of the decoded file
    double gain = 0;     // dB

    // One line of text, and back; null for a line that is not a row.
    std::string line() const;
    static std::optional<LoudnessRow> parse(const std::string& name, const std::string& line);
};

// Rows sorted by kind and name, then per kind its count, range and loudest true peak.
std::string loudnessTable(std::vector<LoudnessRow> rows);

} // namespace synth
