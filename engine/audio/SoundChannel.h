#pragma once

#include "engine/anim/Tweenable.h"
#include "engine/display/EventDispatcher.h"

#include <cstdint>
#include <memory>

namespace engine {

class Sound;

// One playing of a sound. Raises EventType::SoundComplete (engine/audio/AudioEvents.h) when it has
// played to its end, from AudioSystem::update on the main thread; stop() ends it without the
// event. Its "volume" property can be tweened, so fades are tweens.
class SoundChannel : public EventDispatcher, public Tweenable {
public:
    // Made by AudioSystem when a sound starts: `plays` is how many times it plays in a row
    // (-1: forever), `startFrame` where the first play begins.
    SoundChannel(std::shared_ptr<Sound> sound, int slot, std::int64_t startFrame, int plays,
                 std::uint64_t sequence);

    // Ends the playing at once, raising nothing. Harmless once it has ended.
    void stop();
    bool isPlaying() const { return _playing; }

    double volume() const { return _volume; }
    // Clamped to 0..1.
    void setVolume(double volume);

    // Seconds into the sound where playing is now (within the current repeat); the sound's
    // length once it has played to its end.
    double position() const;

    const std::shared_ptr<Sound>& sound() const { return _sound; }

    bool getNumber(std::string_view property, double& value) const override;
    bool setNumber(std::string_view property, double value) override;

    // Bookkeeping of the audio system and its backends.
    int slot() const { return _slot; }
    std::int64_t startFrame() const { return _startFrame; }
    int plays() const { return _plays; }
    // Sample frames from start to end of all plays; -1 for ever.
    std::int64_t totalFrames() const;
    std::int64_t elapsedFrames() const { return _elapsed; }
    // Order in which channels started, for a stable order of end events.
    std::uint64_t sequence() const { return _sequence; }
    void advance(std::int64_t frames) { _elapsed += frames; }
    // Marks the channel as ended; `complete` when it played to its end.
    void finish(bool complete);

private:
    std::shared_ptr<Sound> _sound; // keeps the samples alive while the mixer reads them
    int _slot;
    std::int64_t _startFrame;
    int _plays;
    std::uint64_t _sequence;
    std::int64_t _elapsed = 0;
    double _volume = 1.0;
    bool _playing = true;
    bool _completed = false;
};

} // namespace engine
