/*
 * Looks up loudness targets by kind, kinds by their recipe name, and a default kind from the
 * recipe's folder and file name.
 */
#include "SoundKind.h"

#include <filesystem>

namespace synth {

const LoudnessTarget& targetOf(SoundKind kind) {
    for (const LoudnessTarget& t : kLoudnessTargets) {
        if (t.kind == kind) return t;
    }
    // Index 1 is the effect entry, so the table's order matters here.
    return kLoudnessTargets[1];
}

std::optional<SoundKind> kindNamed(std::string_view name) {
    for (const LoudnessTarget& t : kLoudnessTargets) {
        if (name == t.name) return t.kind;
    }
    return std::nullopt;
}

SoundKind kindOfPath(const std::string& recipePath) {
    const std::filesystem::path path(recipePath);
    // Only the immediate parent folder counts; deeper subfolders of UISound/ give an effect.
    const std::string folder = path.parent_path().filename().string();
    const std::string name = path.stem().string();
    if (folder == "BGSound") return SoundKind::Music;
    if (folder == "UISound") return name == "win" || name == "over" ? SoundKind::Jingle : SoundKind::Interface;
    return SoundKind::Effect;
}

} // namespace synth
