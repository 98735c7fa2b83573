#pragma once
// A host that plays its part from a script: it records every call, answers remote settings,
// the review flag and the channel name as it was told, and raises status events on request.
// The headless driver uses it for `--host scripted`.
#include "host/HostChannel.h"

#include <map>
#include <set>

namespace wugo {

class ScriptedHostChannel : public HostChannel {
public:
    using CallObserver = std::function<void(const std::string& name, const std::vector<HostValue>& args)>;

    HostValue call(const std::string& name, const std::vector<HostValue>& args) override;

    // Remote setting `key` answers `value` from now on.
    void setOnline(const std::string& key, const std::string& value) { _online[key] = value; }
    void setReview(bool review) { _review = review; }
    void setChannel(const std::string& channel) { _channel = channel; }
    // From now on the named call fails (as a broken host would), or stops failing.
    void setFailing(const std::string& callName, bool failing);
    // Delivers a status event now.
    void raise(const std::string& code, const std::string& level) { raiseStatus(code, level); }

    // Told of every call, before it is answered.
    void setCallObserver(CallObserver observer) { _observer = std::move(observer); }
    // Every call so far, in order.
    struct Call {
        std::string name;
        std::vector<HostValue> args;
    };
    const std::vector<Call>& calls() const { return _calls; }

private:
    std::map<std::string, std::string> _online;
    std::set<std::string> _failing;
    bool _review = false;
    std::string _channel = "tessa";
    CallObserver _observer;
    std::vector<Call> _calls;
};

} // namespace wugo
