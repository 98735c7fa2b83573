#pragma once

#include "engine/audio/AudioBackend.h"

#include <cstdint>
#include <mutex>
#include <vector>

struct Mix_Chunk;

namespace engine {

// SDL_mixer on a sound device. The mixer reports finished channels on its audio thread; the
// report is only queued there, tagged with the slot's generation, and collectEnded hands it to
// the main thread. A slot's generation changes whenever it is halted or given a new sound, so a
// late report never ends a stopped channel or the next sound on the same slot.
class MixerBackend : public AudioBackend {
public:
    // Opens the device; null with `why` set when it cannot.
    static std::unique_ptr<MixerBackend> open(std::string& why);
    ~MixerBackend() override;
    MixerBackend(const MixerBackend&) = delete;
    MixerBackend& operator=(const MixerBackend&) = delete;

    bool headless() const override { return false; }
    int slotCount() const override { return _slotCount; }
    std::shared_ptr<Sound> load(const std::string& path, std::string& why) override;
    bool slotFree(int slot) const override;
    bool begin(const SoundChannel& channel, std::string& why) override;
    void halt(int slot) override;
    void setVolume(int slot, double volume) override;
    void setMasterVolume(double volume) override;
    void collectEnded(const Slots& slots, std::vector<int>& ended) override;

private:
    struct Report {
        int slot;
        std::uint64_t generation;
    };
    // What a slot plays besides its sound's own chunk.
    struct SlotState {
        Mix_Chunk* part = nullptr;  // the first play when it starts past the beginning
        int fullPlaysAfterPart = 0; // whole plays to start once the part has ended
        bool endPending = false;    // nothing to play at all: ends at the next collectEnded
    };

    MixerBackend(int slotCount, bool ownsAudioSubsystem);
    static void channelFinished(int slot); // on the audio thread
    void bumpGeneration(int slot);
    void releasePart(int slot);
    bool playChunk(int slot, Mix_Chunk* chunk, int plays, std::string& why);

    int _slotCount;
    bool _ownsAudioSubsystem;
    int _frameBytes = 4;
    std::vector<SlotState> _slots;

    // Shared with the audio thread, under _mutex.
    std::mutex _mutex;
    std::vector<std::uint64_t> _generation;
    std::vector<Report> _reports;
};

} // namespace engine
