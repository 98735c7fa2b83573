/*
 * Loads sounds through whichever backend is running, owns the decoded chunk and keeps a total of
 * decoded bytes over all sounds.
 */
#include "engine/audio/Sound.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineLog.h"

#include <SDL_mixer.h>
#include <atomic>

namespace engine {

std::shared_ptr<Sound> Sound::fromFile(const std::string& path) {
    std::string why;
    auto sound = read(path, why);
    if (!sound) engineLog("Sound: cannot load " + path + ": " + why);
    return sound;
}

// Asking for the backend starts the headless one if the system has not been started.
std::shared_ptr<Sound> Sound::read(const std::string& path, std::string& why) {
    return AudioSystem::backend().load(path, why);
}

namespace {
// Sounds are decoded on the loader's threads too.
std::atomic<std::size_t> gDecodedBytes{0};
} // namespace

// A negative length becomes 0, and the chunk, which may be null, belongs to this object from now
// on.
Sound::Sound(std::string name, std::int64_t frames, Mix_Chunk* chunk)
    : _name(std::move(name)), _frames(frames < 0 ? 0 : frames), _chunk(chunk) {
    if (_chunk) gDecodedBytes += _chunk->alen;
}

std::size_t Sound::decodedBytes() { return gDecodedBytes.load(); }

Sound::~Sound() {
    // Must come before the free, since the size is read from the chunk.
    if (_chunk) gDecodedBytes -= _chunk->alen;
    // Mix_FreeChunk also silences any channel still reading it.
    if (_chunk) Mix_FreeChunk(_chunk);
}

double Sound::length() const { return static_cast<double>(_frames) / AudioSystem::SampleRate; }

std::shared_ptr<SoundChannel> Sound::play(double startSeconds, int loops) {
    // Requires the sound to be held by a shared_ptr, as both backends create it.
    return AudioSystem::play(shared_from_this(), startSeconds, loops);
}

} // namespace engine
