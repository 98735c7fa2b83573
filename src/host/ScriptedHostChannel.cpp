/*
 * Plays the host from stored answers: each call is recorded, shown to the observer, failed if its
 * name is in _failing, and otherwise answered from the set values.
 */
#include "host/ScriptedHostChannel.h"

namespace wugo {

void ScriptedHostChannel::setFailing(const std::string& callName, bool failing) {
    if (failing) {
        _failing.insert(callName);
    } else {
        _failing.erase(callName);
    }
}

HostValue ScriptedHostChannel::call(const std::string& name, const std::vector<HostValue>& args) {
    // Recording comes before the failure test, so calls() also lists the calls that threw.
    _calls.push_back({name, args});
    if (_observer) _observer(name, args);
    if (_failing.count(name)) throw HostError("scripted host: call \"" + name + "\" failed");

    if (name == "getOnlineString") {
        if (args.empty()) return std::monostate{};
        const auto* key = std::get_if<std::string>(&args[0]);
        if (!key) return std::monostate{};
        auto it = _online.find(*key);
        // An unset key answers nothing, which WugoSDK::getOnlineString turns into the caller's
        // default.
        if (it == _online.end()) return std::monostate{};
        return it->second;
    }
    if (name == "isReview") return _review;
    if (name == "getChannel") return _channel;
    if (name == "cheakApp") return false;
    return std::monostate{};
}

} // namespace wugo
