#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace synth {

// What a sound is for decides how loud it ships: every sound of a kind is scaled to the kind's
// loudness, so that effects sit together above the music and no interface tick drowns a voice.
enum class SoundKind { Music, Effect, Interface, Jingle };

struct LoudnessTarget {
    SoundKind kind;
    const char* name; // as written in a recipe's `kind` statement
    double lufs;      // integrated loudness, or the loudest 400 ms of a shorter sound
};

// The targets of every kind; assets/README.md explains how they were chosen.
inline constexpr LoudnessTarget kLoudnessTargets[] = {
    {SoundKind::Music, "music", -24},
    {SoundKind::Effect, "effect", -20},
    {SoundKind::Interface, "interface", -24},
    {SoundKind::Jingle, "jingle", -18},
};
// No sound's true peak goes above this, in dBTP.
inline constexpr double kTruePeakCeiling = -1.0;
// How far from its kind's target a shipped sound may end up, in LU.
inline constexpr double kLoudnessTolerance = 1.5;

const LoudnessTarget& targetOf(SoundKind kind);
std::optional<SoundKind> kindNamed(std::string_view name);
// The kind a recipe gets from where it lies when it declares none: BGSound/ is music,
// UISound/win and UISound/over are jingles, the rest of UISound/ interface, anything else
// (CommonSound/, a level's sound/ folder) an effect.
SoundKind kindOfPath(const std::string& recipePath);

} // namespace synth
