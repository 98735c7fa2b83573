/*
 * Plays decoded chunks through SDL_mixer and turns a start frame and a play count into something
 * the mixer can do. Beginning a channel leads to one of four cases: the whole chunk, a rotated
 * copy for endless play from an offset, a tail followed by whole repeats, or nothing at all. The
 * finished callback only queues reports; collectEnded later drops the stale ones, starts
 * outstanding repeats and passes on the real ends. The callback touches the generations and the
 * queue but not the slot states, which therefore need no lock.
 */
#include "engine/audio/MixerBackend.h"

#include "engine/assets/FileBytes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundChannel.h"
#include "engine/audio/WavFile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {
// The backend the audio thread reports to; guarded by gActiveMutex.
std::mutex gActiveMutex;
// The mixer's callback receives only a channel number, so this is how it finds the object.
MixerBackend* gActive = nullptr;

// Maps 0..1 to the mixer's integer scale of 0 to 128: 0.5 becomes 64, and values outside the range
// are clamped.
int mixerVolume(double volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
}
} // namespace

std::unique_ptr<MixerBackend> MixerBackend::open(std::string& why) {
    // Remembered so that only a subsystem started here is shut down again, in the failure path
    // below and in the destructor.
    const bool ownsSubsystem = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    if (ownsSubsystem && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(AudioSystem::SampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        why = Mix_GetError();
        Mix_Quit();
        if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The number the mixer really gives becomes the slot count, and so the size of AudioSystem's
    // table.
    const int slots = Mix_AllocateChannels(AudioSystem::Channels);
    std::unique_ptr<MixerBackend> backend(new MixerBackend(slots, ownsSubsystem));
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
        // Chunks are converted to the opened format, so their byte lengths are counted in its
        // frames: 2 channels of 16 bits make 4 bytes.
        backend->_frameBytes = std::max(1, channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
    }
    {
        std::lock_guard lock(gActiveMutex);
        gActive = backend.get();
    }
    // Registered after gActive is set, so a report finds its backend.
    Mix_ChannelFinished(&MixerBackend::channelFinished);
    return backend;
}

MixerBackend::MixerBackend(int slotCount, bool ownsAudioSubsystem)
    : _slotCount(slotCount), _ownsAudioSubsystem(ownsAudioSubsystem),
      _slots(static_cast<std::size_t>(slotCount)), _generation(static_cast<std::size_t>(slotCount), 0) {}

MixerBackend::~MixerBackend() {
    // Closing halts every channel, which reports them: nobody listens any more.
    Mix_ChannelFinished(nullptr);
    {
        std::lock_guard lock(gActiveMutex);
        if (gActive == this) gActive = nullptr;
    }
    // The parts may be freed only once no channel reads them, and while the mixer is still open.
    Mix_HaltChannel(-1);
    for (int slot = 0; slot < _slotCount; ++slot)
        releasePart(slot);
    Mix_CloseAudio();
    Mix_Quit();
    if (_ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerBackend::channelFinished(int slot) {
    // The audio thread (or Mix_HaltChannel on the main thread): record, nothing more.
    std::lock_guard lock(gActiveMutex);
    // gActiveMutex stays locked to the end of the function, so the destructor cannot get past
    // clearing gActive while a report is being written. The order is gActiveMutex, then _mutex.
    MixerBackend* self = gActive;
    if (!self || slot < 0 || slot >= self->_slotCount) return;
    std::lock_guard queueLock(self->_mutex);
    self->_reports.push_back({slot, self->_generation[static_cast<std::size_t>(slot)]});
}

std::shared_ptr<Sound> MixerBackend::load(const std::string& path, std::string& why) {
    auto bytes = readFileBytes(path, why);
    if (!bytes) return nullptr;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    if (bytes->size() >= 4 && std::memcmp(data, "RIFF", 4) == 0 && !wavChunksFit(data, bytes->size(), why))
        return nullptr;
    // Decodes the whole file into the chunk's own memory, Ogg as well as WAV, so `bytes` is needed
    // only during this call. The 1 closes the stream.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!chunk) {
        why = Mix_GetError();
        return nullptr;
    }
    const std::int64_t frames = chunk->alen / static_cast<Uint32>(_frameBytes);
    // The Sound owns the chunk from here and frees it.
    return std::make_shared<Sound>(std::filesystem::path(path).stem().string(), frames, chunk);
}

bool MixerBackend::slotFree(int slot) const { return Mix_Playing(slot) == 0; }

void MixerBackend::bumpGeneration(int slot) {
    std::lock_guard lock(_mutex);
    ++_generation[static_cast<std::size_t>(slot)];
}

// Also clears the pending repeats and the pending end, so a caller that still needs them must copy
// them first.
void MixerBackend::releasePart(int slot) {
    SlotState& state = _slots[static_cast<std::size_t>(slot)];
    if (state.part) Mix_FreeChunk(state.part);
    state = SlotState{};
}

bool MixerBackend::playChunk(int slot, Mix_Chunk* chunk, int plays, std::string& why) {
    // The mixer counts repeats after the first play: 3 plays are 2 loops, 1 play is 0, and -1
    // stays endless.
    const int loops = plays < 0 ? -1 : plays - 1;
    if (Mix_PlayChannel(slot, chunk, loops) < 0) {
        why = Mix_GetError();
        return false;
    }
    return true;
}

bool MixerBackend::begin(const SoundChannel& channel, std::string& why) {
    const int slot = channel.slot();
    const Sound& sound = *channel.sound();
    Mix_Chunk* chunk = sound.chunk();
    if (!chunk) {
        why = "it was loaded without a sound device";
        return false;
    }
    // Any report still on its way belongs to what played here before.
    bumpGeneration(slot);
    releasePart(slot);
    SlotState& state = _slots[static_cast<std::size_t>(slot)];
    // Set before playing, so the first samples already have the right level.
    Mix_Volume(slot, mixerVolume(channel.volume()));

    const std::int64_t frames = sound.frames();
    const std::int64_t start = channel.startFrame();
    int plays = channel.plays();
    // AudioSystem::play cuts the start to the sound's length. With 3 plays from frame 1000 of
    // 1000, two whole plays remain. The test for `start > 0` keeps an empty sound out of this
    // case.
    if (start >= frames && start > 0) {
        // The first play is empty: what is left are the whole repeats.
        if (plays > 0) --plays;
    }
    // The channel still counts as started and ends at the next collectEnded like any other. An
    // empty sound played for ever gets no end and keeps its slot until it is stopped.
    if (frames == 0 || plays == 0) {
        // The mixer never reports an empty chunk as finished.
        state.endPending = plays != -1;
        return true;
    }
    if (start == 0 || start >= frames) return playChunk(slot, chunk, plays, why);

    // In bytes: with 4-byte frames, frame 100 is offset 400, and a chunk of 4000 bytes leaves a
    // tail of 3600.
    const auto offset = static_cast<Uint32>(start) * static_cast<Uint32>(_frameBytes);
    const Uint32 tail = chunk->alen - offset;
    if (plays < 0) {
        // For ever from an offset is the sound turned round so that it begins there, looped.
        auto* rotated = static_cast<Uint8*>(SDL_malloc(chunk->alen));
        if (!rotated) {
            why = "out of memory";
            return false;
        }
        // Samples A B C D E started at C become C D E A B, which loops without a seam.
        std::memcpy(rotated, chunk->abuf + offset, tail);
        std::memcpy(rotated + tail, chunk->abuf, offset);
        state.part = Mix_QuickLoad_RAW(rotated, chunk->alen);
        // Mix_QuickLoad_RAW wraps the memory without copying it, so on failure the copy still has
        // to be freed here.
        if (!state.part) {
            SDL_free(rotated);
            why = Mix_GetError();
            return false;
        }
        state.part->allocated = 1; // Mix_FreeChunk frees the copy
        return playChunk(slot, state.part, -1, why);
    }
    // The rest of the first play reads the sound's own samples; the whole repeats follow when
    // it has ended (collectEnded starts them, a frame or so later).
    state.part = Mix_QuickLoad_RAW(chunk->abuf + offset, tail);
    if (!state.part) {
        why = Mix_GetError();
        return false;
    }
    // Three plays from an offset are the tail and then 2 whole ones; a single play leaves 0, so
    // the tail's end is the channel's end. The part only borrows the sound's samples: releasing it
    // frees the wrapper, and the sound must outlive it.
    state.fullPlaysAfterPart = plays - 1;
    return playChunk(slot, state.part, 1, why);
}

void MixerBackend::halt(int slot) {
    // Halting reports the slot at once, with the generation it has now; the bump makes that
    // report, and any late one from the audio thread, stale.
    Mix_HaltChannel(slot);
    bumpGeneration(slot);
    releasePart(slot);
}

void MixerBackend::setVolume(int slot, double volume) { Mix_Volume(slot, mixerVolume(volume)); }

void MixerBackend::setMasterVolume(double volume) { Mix_MasterVolume(mixerVolume(volume)); }

void MixerBackend::collectEnded(const Slots& slots, std::vector<int>& ended) {
    std::vector<Report> reports;
    std::vector<std::uint64_t> generation;
    {
        std::lock_guard lock(_mutex);
        // Taken in one go so that the lock is not held below. Starting a chunk takes the mixer's
        // own lock, which the audio thread holds while its callback waits for _mutex, so keeping
        // both could deadlock.
        reports.swap(_reports);
        generation = _generation;
    }
    for (int slot = 0; slot < _slotCount; ++slot) {
        SlotState& state = _slots[static_cast<std::size_t>(slot)];
        if (state.endPending && slots[static_cast<std::size_t>(slot)]) {
            state.endPending = false;
            ended.push_back(slot);
        }
    }
    for (const Report& report : reports) {
        const auto index = static_cast<std::size_t>(report.slot);
        // A report tagged 4 for a slot now at 5 belongs to an earlier sound and is dropped.
        if (report.generation != generation[index] || !slots[index]) continue;
        SlotState& state = _slots[index];
        if (state.fullPlaysAfterPart > 0) {
            // Copied out because releasePart() resets the count.
            const int plays = state.fullPlaysAfterPart;
            std::string why;
            Mix_Chunk* chunk = slots[index]->sound()->chunk();
            releasePart(report.slot);
            // The generation stays as it is, so the report of these repeats is accepted later, and
            // with no plays outstanding it ends the channel. If they cannot start, the channel
            // ends now, so its listener still hears of it.
            if (playChunk(report.slot, chunk, plays, why)) continue;
        }
        releasePart(report.slot);
        ended.push_back(report.slot);
    }
}

} // namespace engine
