#include "Program.h"

#include "Config.h"
#include "GameDriver.h"
#include "PackageLocation.h"
#include "WugoGame.h"
#include "host/ScriptedHostChannel.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>

namespace wugo {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The folder the program lies in, or the working folder when the system cannot say.
fs::path programFolder() {
    fs::path folder = ".";
    if (char* base = SDL_GetBasePath()) {
        folder = base;
        SDL_free(base);
    }
    return folder;
}

// Headless runs keep their save in a new empty folder unless told otherwise; the same folder
// serves every restart of the run. A window keeps it in the user's data folder.
std::string defaultStoreFolder(const AppOptions& options) {
    if (options.headless) {
        static std::string temporary = [] {
            std::string pattern = (fs::temp_directory_path() / "wugo-data-XXXXXX").string();
            if (!mkdtemp(pattern.data())) return std::string();
            return pattern;
        }();
        return temporary;
    }
    std::string folder;
    if (char* pref = SDL_GetPrefPath("tessaloom", "wugo")) {
        folder = pref;
        SDL_free(pref);
    }
    return folder;
}

} // namespace

#ifdef __EMSCRIPTEN__
Program::Program() : desktopSystem(DesktopHostChannel::browser()) {}
#else
Program::Program() : desktopSystem(DesktopHostChannel::desktop()) {}
#endif

std::string Program::configure(AppOptions& options) {
    _assets = options.get("assets");
    if (_assets.empty()) {
        auto found = findAssetPackage(programFolder());
        if (!found) {
            std::string looked;
            for (const auto& candidate : assetPackageCandidates(programFolder()))
                looked += "\n  " + candidate.string();
            return "no asset package found; looked in:" + looked + "\ngive one with --assets DIR";
        }
        _assets = found->string();
    }
    _data = options.get("data");
    if (_data.empty()) _data = defaultStoreFolder(options);

    const std::string kind = options.get("host", options.headless ? "none" : "desktop");
    if (kind == "scripted") {
        _scripted = std::make_shared<ScriptedHostChannel>();
        reportHostCalls(*_scripted);
        _host = _scripted;
    } else if (kind == "desktop" && !options.headless) {
        _host = std::make_shared<DesktopHostChannel>(_assets, desktopSystem);
    } else if (kind != "none") {
        return "--host takes scripted or none, or desktop in a window; not " + kind;
    }

    // The first screen's pictures decode on the loader while the window and its renderer open.
    if (!options.headless) WugoGame::prefetchFirstScreen(_assets);

    options.title = CONFIG::TITLE;
    options.iconFile = (fs::path(_assets) / "appicon" / "128.png").string();
    if (!_data.empty()) options.windowStateFile = (fs::path(_data) / "window.json").string();
    return {};
}

void Program::start(Application& app) {
    HostChannel::install(_host);
    WugoGame::boot(app, {_assets, _data});
}

LaunchHooks Program::hooks() {
    LaunchHooks hooks;
    hooks.configure = [this](AppOptions& options) { return configure(options); };
    hooks.start = [this](Application& app) { start(app); };
    hooks.driver = [this](HeadlessDriver& driver) { addGameToDriver(driver, _scripted); };
    return hooks;
}

} // namespace wugo
