#pragma once

namespace engine {

// Names of the events the audio part of the engine raises, beside those of engine/display/Event.h.
namespace EventType {
// On a SoundChannel whose sound played to its end (never after stop()).
inline constexpr const char* SoundComplete = "soundComplete";
} // namespace EventType

} // namespace engine
