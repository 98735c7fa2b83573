#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace engine {

class SoundChannel;

// A sound decoded in full, ready to be played any number of times at once. Music is a Sound
// too: it plays as a chunk on a channel like any effect, so the master volume reaches it.
class Sound : public std::enable_shared_from_this<Sound> {
public:
    // Loads an OGG Vorbis or WAV file through the running audio system (started headless if it
    // was not started). Null, with the path logged, when the file is missing or unreadable.
    static std::shared_ptr<Sound> fromFile(const std::string& path);
    // The same without logging, for a loader that reads off the main thread: null with `why`.
    // The audio system must be started before.
    static std::shared_ptr<Sound> read(const std::string& path, std::string& why);

    // Made by the backends: `frames` sample frames at AudioSystem::SampleRate, and the decoded
    // chunk the mixer plays (null when decoded without a device). Takes ownership of the chunk.
    Sound(std::string name, std::int64_t frames, Mix_Chunk* chunk);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // The file name without folder and extension.
    const std::string& name() const { return _name; }
    double length() const;
    std::int64_t frames() const { return _frames; }
    Mix_Chunk* chunk() const { return _chunk; }
    // The decoded samples of every sound alive now, in bytes (for memory figures).
    static std::size_t decodedBytes();

    // Plays the sound `loops` times in a row (0 and 1: once; -1: until stopped). The start
    // offset applies to the first play only; repeats start from the beginning. Null (logged)
    // when no channel is free.
    std::shared_ptr<SoundChannel> play(double startSeconds = 0, int loops = 0);

private:
    std::string _name;
    std::int64_t _frames;
    Mix_Chunk* _chunk;
};

} // namespace engine
