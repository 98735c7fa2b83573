#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class AudioBackend;
class Sound;
class SoundChannel;

// The game's one mixer, on one of two backends: SDL_mixer on a sound device, or a headless one
// with no device that ends sounds on the logical clock, so every run plays out the same way.
class AudioSystem {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 32;

    // Headless: no device at all. Otherwise opens the device (44100 Hz stereo); when it cannot
    // be opened, logs it and goes on headless so the game still runs, silently. True when a
    // device plays.
    static bool start(bool headless);
    // Stops every channel and closes the device.
    static void stop();
    static bool started();
    static bool headless();

    // Once per frame on the main thread: moves the channels' clocks on and raises the end events
    // of the sounds that finished (headless: those that reach their end on the logical clock,
    // in the order they started).
    static void update(double seconds);

    // 0..1, applied by the mixer to every channel.
    static void setMasterVolume(double volume);
    static double masterVolume();
    // Stops every channel, raising nothing.
    static void stopAll();
    static int playingCount();

    // Called with the sound's name (file name without folder and extension) whenever a sound
    // starts; the headless driver reports sounds through it. An empty function removes it.
    static void setPlayObserver(std::function<void(const std::string& name)> observer);

private:
    friend class Sound;
    friend class SoundChannel;
    static AudioBackend& backend();
    static std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startSeconds,
                                              int loops);
    static void stopChannel(SoundChannel& channel);
    static void applyVolume(const SoundChannel& channel);
};

} // namespace engine
