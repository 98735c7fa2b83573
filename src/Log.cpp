#include "Log.h"

#include "engine/app/HeadlessDriver.h"
#include "game/utils/WugoSDKConfig.h"
#include "host/WugoSDK.h"

#include <cstdio>

namespace wugo {

void consoleLine(const std::string& line) {
    // Standard output belongs to the headless driver's event lines.
    std::fprintf(stderr, "%s\n", line.c_str());
}

namespace {
std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> fn;
    return fn;
}
} // namespace

void setLogListener(std::function<void(const std::string&)> fn) { listener() = std::move(fn); }

void writeLog(const std::string& line) {
    if (listener()) listener()(line);
    if (auto* driver = engine::HeadlessDriver::active()) {
        driver->emit({{"ev", "log"}, {"text", line}});
    } else {
        consoleLine(line);
    }
    // Forwarding is best effort: without a host, or with a failing one, the line stays local.
    try {
        if (auto sdk = WugoSDKConfig::wugosdk) sdk->log(line);
    } catch (...) {
    }
}

} // namespace wugo
