#pragma once
// What the wugo program adds to the engine's launcher: where the package and the save are, which
// host the run has (the desktop host in a window, none headless unless --host scripted), the
// window's title, icon and kept placement. main() runs it; the window's tests set it up the same
// way.
#include "engine/app/Launcher.h"
#include "host/DesktopHostChannel.h"

#include <memory>
#include <string>

namespace wugo {

class ScriptedHostChannel;

class Program {
public:
    Program();

    // Completes the command line; a non-empty result is a usage error.
    std::string configure(engine::AppOptions& options);
    // Boots the game on a new application (at start and after every restart of the driver).
    void start(engine::Application& app);
    // The launcher's hooks, calling the three above.
    engine::LaunchHooks hooks();

    // What the desktop host does to the system; a test replaces the opener before configure.
    DesktopHostChannel::System desktopSystem;

    const std::string& assetFolder() const { return _assets; }
    const std::string& storeFolder() const { return _data; }
    // The host of the run, or null without one.
    const std::shared_ptr<HostChannel>& host() const { return _host; }

private:
    std::string _assets, _data;
    // One host for the whole process, through every restart.
    std::shared_ptr<ScriptedHostChannel> _scripted;
    std::shared_ptr<HostChannel> _host;
};

} // namespace wugo
