/*
 * Keeps the table of playing channels and drives one backend through it. A play picks a slot,
 * builds a channel, asks the backend to begin it and only then puts it in the table. An update
 * turns seconds into whole sample frames, moves the channels on by them, asks the backend which
 * slots ended, empties those and raises the end events last. Stopping goes through the same table,
 * so a channel that no longer owns its slot cannot disturb the one that does.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioEvents.h"
#include "engine/audio/HeadlessBackend.h"
#include "engine/audio/MixerBackend.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundChannel.h"
#include "engine/core/EngineLog.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct State {
    std::unique_ptr<AudioBackend> backend;
    bool started = false;
    // Indexed by slot number; null means that no channel owns the slot.
    AudioBackend::Slots slots;
    // Kept here and not only in the backend, so a level set before start() or between two starts
    // still applies.
    double masterVolume = 1.0;
    std::function<void(const std::string&)> observer;
    // The channels' clock: seconds given to update, and the whole sample frames they make, so
    // that steps which are not whole frames add up without drift.
    double clockSeconds = 0.0;
    std::int64_t clockFrames = 0;
    // Not reset by install(): HeadlessBackend sorts by it, so it must only grow.
    std::uint64_t nextSequence = 0;
};

State& state() {
    static State s;
    return s;
}

// The table takes its size from the backend, so a slot number is a valid index on both sides. Both
// clock values go back to zero together, since update() takes their difference.
void install(std::unique_ptr<AudioBackend> backend) {
    State& s = state();
    s.backend = std::move(backend);
    s.slots.assign(static_cast<std::size_t>(s.backend->slotCount()), nullptr);
    s.backend->setMasterVolume(s.masterVolume);
    s.clockSeconds = 0.0;
    s.clockFrames = 0;
}

} // namespace

bool AudioSystem::start(bool headless) {
    if (state().started) stop();
    std::unique_ptr<AudioBackend> backend;
    if (!headless) {
        std::string why;
        backend = MixerBackend::open(why);
        if (!backend) engineLog("Audio: no sound device (" + why + "); going on without sound");
    }
    if (!backend) backend = std::make_unique<HeadlessBackend>();
    install(std::move(backend));
    state().started = true;
    return !state().backend->headless();
}

void AudioSystem::stop() {
    State& s = state();
    if (!s.backend) return;
    // Needs the backend still in place, because stopChannel() halts each slot on it.
    stopAll();
    s.slots.clear();
    s.backend.reset();
    s.started = false;
}

bool AudioSystem::started() { return state().started; }

bool AudioSystem::headless() { return !state().backend || state().backend->headless(); }

AudioBackend& AudioSystem::backend() {
    // Sounds loaded or played before start() get the headless backend, as a test or tool wants.
    if (!state().started) start(true);
    return *state().backend;
}

void AudioSystem::update(double seconds) {
    State& s = state();
    if (!s.backend) return;
    std::int64_t step = 0;
    // Zero, negative and NaN seconds leave the step at 0, but ended sounds are still collected
    // below.
    if (seconds > 0) {
        s.clockSeconds += seconds;
        // Rounding the running total keeps the error under one frame. Steps of 0.016 s are 705.6
        // frames each: the totals round to 706, 1411 and 2117, so the steps are 706, 705 and 706.
        const auto frames = static_cast<std::int64_t>(std::llround(s.clockSeconds * SampleRate));
        step = frames - s.clockFrames;
        s.clockFrames = frames;
    }
    for (auto& channel : s.slots) {
        if (channel) channel->advance(step);
    }
    std::vector<int> ended;
    s.backend->collectEnded(s.slots, ended);
    // Free the slots first: a listener may start a new sound at once.
    std::vector<std::shared_ptr<SoundChannel>> complete;
    for (int slot : ended) {
        auto& channel = s.slots[static_cast<std::size_t>(slot)];
        if (!channel) continue;
        channel->finish(true);
        // Moved and not dropped, so the channel lives until its event has been raised even if
        // nobody else holds it.
        complete.push_back(std::move(channel));
        channel = nullptr;
    }
    for (auto& channel : complete)
        channel->dispatchEventWith(EventType::SoundComplete);
}

void AudioSystem::setMasterVolume(double volume) {
    State& s = state();
    // NaN is tested first because clamp would let it through.
    s.masterVolume = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
    if (s.backend) s.backend->setMasterVolume(s.masterVolume);
}

double AudioSystem::masterVolume() { return state().masterVolume; }

void AudioSystem::stopAll() {
    State& s = state();
    for (auto& channel : s.slots) {
        if (channel) stopChannel(*channel);
    }
}

// Counts table entries, so a sound that has run out still counts until update() collects it.
int AudioSystem::playingCount() {
    const auto& slots = state().slots;
    return static_cast<int>(
        std::count_if(slots.begin(), slots.end(), [](const auto& c) { return c != nullptr; }));
}

void AudioSystem::setPlayObserver(std::function<void(const std::string& name)> observer) {
    state().observer = std::move(observer);
}

std::shared_ptr<SoundChannel> AudioSystem::play(const std::shared_ptr<Sound>& sound, double startSeconds,
                                                int loops) {
    // Must come before the search: it may start the system, which is what gives the table its
    // slots.
    AudioBackend& b = backend();
    State& s = state();
    int slot = -1;
    for (int i = 0; i < static_cast<int>(s.slots.size()); ++i) {
        if (!s.slots[static_cast<std::size_t>(i)] && b.slotFree(i)) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        engineLog("Audio: no free channel for " + sound->name());
        return nullptr;
    }
    // Any negative count means for ever (-1); 0 and 1 both play once, 3 plays three times.
    const int plays = loops < 0 ? -1 : std::max(loops, 1);
    // NaN and infinity start at the beginning. A start of 0.5 s is frame 22050; in a sound of
    // 10000 frames it is cut to 10000, which leaves the first play empty.
    const double start = std::isfinite(startSeconds) ? std::max(startSeconds, 0.0) : 0.0;
    const auto startFrame =
        std::min(static_cast<std::int64_t>(std::llround(start * SampleRate)), sound->frames());
    auto channel = std::make_shared<SoundChannel>(sound, slot, startFrame, plays, s.nextSequence++);
    std::string why;
    if (!b.begin(*channel, why)) {
        engineLog("Audio: cannot play " + sound->name() + ": " + why);
        return nullptr;
    }
    // Stored only after begin() succeeded, so a failed start leaves the slot free.
    s.slots[static_cast<std::size_t>(slot)] = channel;
    if (s.observer) s.observer(sound->name());
    return channel;
}

void AudioSystem::stopChannel(SoundChannel& channel) {
    State& s = state();
    channel.finish(false);
    const auto slot = static_cast<std::size_t>(channel.slot());
    // A caller may hold a channel long after its sound ended. Without the identity test, stopping
    // it would silence whatever plays on that slot now.
    if (slot < s.slots.size() && s.slots[slot].get() == &channel) {
        s.backend->halt(channel.slot());
        s.slots[slot] = nullptr; // may destroy the channel: nothing of it is used after this
    }
}

void AudioSystem::applyVolume(const SoundChannel& channel) {
    State& s = state();
    const auto slot = static_cast<std::size_t>(channel.slot());
    // The same ownership test as in stopChannel(): a finished channel must not change the volume
    // of its successor.
    if (s.backend && slot < s.slots.size() && s.slots[slot].get() == &channel) {
        s.backend->setVolume(channel.slot(), channel.volume());
    }
}

} // namespace engine
