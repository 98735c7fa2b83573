#pragma once

#include "engine/audio/AudioBackend.h"

namespace engine {

// No device: sounds are decoded only as far as their length, and end when the logical clock
// reaches it. Every run gives the same events in the same order.
class HeadlessBackend : public AudioBackend {
public:
    bool headless() const override { return true; }
    int slotCount() const override;
    std::shared_ptr<Sound> load(const std::string& path, std::string& why) override;
    bool slotFree(int) const override { return true; }
    bool begin(const SoundChannel&, std::string&) override { return true; }
    void halt(int) override {}
    void setVolume(int, double) override {}
    void setMasterVolume(double) override {}
    void collectEnded(const Slots& slots, std::vector<int>& ended) override;
};

} // namespace engine
