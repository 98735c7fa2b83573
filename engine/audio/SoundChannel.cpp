/*
 * Follows one playing of a sound from start to end. While it plays, stops and volume changes are
 * passed on to AudioSystem; once finish has run, stop does nothing and a new volume is only
 * stored. The position is derived from the start offset and the elapsed frames rather than kept.
 */
#include "engine/audio/SoundChannel.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"

#include <algorithm>

namespace engine {

SoundChannel::SoundChannel(std::shared_ptr<Sound> sound, int slot, std::int64_t startFrame, int plays,
                           std::uint64_t sequence)
    : _sound(std::move(sound)), _slot(slot), _startFrame(startFrame), _plays(plays), _sequence(sequence) {}

void SoundChannel::stop() {
    if (_playing) AudioSystem::stopChannel(*this);
}

void SoundChannel::setVolume(double volume) {
    _volume = std::clamp(volume, 0.0, 1.0);
    if (_playing) AudioSystem::applyVolume(*this);
}

// The offset shortens the first play only: 100 frames started at 30 and played 3 times give 70 +
// 200 = 270.
std::int64_t SoundChannel::totalFrames() const {
    if (_plays < 0) return -1;
    return (_sound->frames() - _startFrame) + _sound->frames() * (_plays - 1);
}

double SoundChannel::position() const {
    const std::int64_t frames = _sound->frames();
    if (_completed || frames == 0) return _sound->length();
    const std::int64_t total = totalFrames();
    // With those numbers, 90 elapsed frames stand at 120, which is frame 20 of the second play.
    std::int64_t at = _startFrame + (total >= 0 ? std::min(_elapsed, total) : _elapsed);
    // A position past the first play falls into one of the repeats, which all start at 0.
    if (at >= frames && (total < 0 || _elapsed < total)) at = (at - frames) % frames;
    if (at > frames) at = frames;
    return static_cast<double>(at) / AudioSystem::SampleRate;
}

bool SoundChannel::getNumber(std::string_view property, double& value) const {
    if (property != "volume") return false;
    value = _volume;
    return true;
}

bool SoundChannel::setNumber(std::string_view property, double value) {
    if (property != "volume") return false;
    setVolume(value);
    return true;
}

void SoundChannel::finish(bool complete) {
    _playing = false;
    _completed = complete;
}

} // namespace engine
