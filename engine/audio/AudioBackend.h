#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Sound;
class SoundChannel;

// What AudioSystem needs from a place that plays sound. Slots are channel numbers from 0 to
// slotCount() − 1; AudioSystem keeps which channel owns which slot.
class AudioBackend {
public:
    using Slots = std::vector<std::shared_ptr<SoundChannel>>;

    virtual ~AudioBackend() = default;

    virtual bool headless() const = 0;
    virtual int slotCount() const = 0;
    // Decodes a file for this backend; null with `why` set when it cannot be read.
    virtual std::shared_ptr<Sound> load(const std::string& path, std::string& why) = 0;
    // False while something the backend knows of still plays on the slot.
    virtual bool slotFree(int slot) const = 0;
    // Starts the channel's sound on its slot; false with `why` set when it cannot.
    virtual bool begin(const SoundChannel& channel, std::string& why) = 0;
    // Silences the slot; its sound must not be reported as ended afterwards.
    virtual void halt(int slot) = 0;
    virtual void setVolume(int slot, double volume) = 0;
    virtual void setMasterVolume(double volume) = 0;
    // Appends the slots whose sounds played to their end, in the order they ended. `slots` are
    // the channels playing now, their clocks already moved on.
    virtual void collectEnded(const Slots& slots, std::vector<int>& ended) = 0;
};

} // namespace engine
