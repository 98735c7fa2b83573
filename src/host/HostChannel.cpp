#include "host/HostChannel.h"

#include <mutex>

namespace wugo {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<HostChannel> channel;
};

Installed& installedChannel() {
    static Installed installed;
    return installed;
}

} // namespace

std::shared_ptr<HostChannel> HostChannel::installed() {
    Installed& i = installedChannel();
    std::lock_guard lock(i.mutex);
    return i.channel;
}

void HostChannel::install(std::shared_ptr<HostChannel> channel) {
    Installed& i = installedChannel();
    std::lock_guard lock(i.mutex);
    i.channel = std::move(channel);
}

void HostChannel::raiseStatus(const std::string& code, const std::string& level) {
    if (!_status) return;
    // A copy, so that a handler which replaces or removes itself does not destroy the function
    // that is running.
    StatusHandler handler = _status;
    handler(code, level);
}

} // namespace wugo
