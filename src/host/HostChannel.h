#pragma once
// The wire to the native host: calls by name with positional arguments and a result, and status
// events of a code and a level. The program installs the channel of its run at boot; with none
// installed there is no host at all.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace wugo {

// A value on the wire: nothing, a string or a boolean.
using HostValue = std::variant<std::monostate, std::string, bool>;

// A call the host refused, or answered with a value of the wrong kind.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HostChannel {
public:
    using StatusHandler = std::function<void(const std::string& code, const std::string& level)>;

    virtual ~HostChannel() = default;

    // Sends one call and returns the host's answer (nothing for calls without a result).
    // Throws HostError when the host fails the call.
    virtual HostValue call(const std::string& name, const std::vector<HostValue>& args) = 0;

    // Where status events go; one handler per channel (the bridge's first object).
    void setStatusHandler(StatusHandler handler) { _status = std::move(handler); }
    bool hasStatusHandler() const { return static_cast<bool>(_status); }

    // The channel of this run, or null when there is no host.
    static std::shared_ptr<HostChannel> installed();
    static void install(std::shared_ptr<HostChannel> channel);

protected:
    // Hands a status event to the handler; dropped when there is none yet.
    void raiseStatus(const std::string& code, const std::string& level);

private:
    StatusHandler _status;
};

} // namespace wugo
