// wugo: the game's program, in a window or headless (see the README for the driver).
#include "GameDriver.h"
#include "WugoGame.h"
#include "engine/app/Launcher.h"
#include "host/ScriptedHostChannel.h"

#include <SDL.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The package next to the program, else the one the build made.
std::string defaultAssetFolder() {
    if (char* base = SDL_GetBasePath()) {
        fs::path next = fs::path(base) / "assets";
        SDL_free(base);
        if (fs::exists(next / "level.xml")) return next.string();
    }
    return WUGO_DEFAULT_ASSET_DIR;
}

// Headless runs keep their save in a new empty folder unless told otherwise; the same folder
// serves every restart of the run.
std::string storeFolder(const Application& app) {
    std::string given = app.options().get("data");
    if (!given.empty()) return given;
    if (app.headless()) {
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

int main(int argc, char** argv) {
    // The host lives outside the game: one for the whole process, through every restart.
    std::shared_ptr<wugo::ScriptedHostChannel> host;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--host" && std::string(argv[i + 1]) == "scripted") {
            host = std::make_shared<wugo::ScriptedHostChannel>();
            wugo::reportHostCalls(*host);
        }
    }
    LaunchHooks hooks;
    hooks.start = [&host](Application& app) {
        wugo::HostChannel::install(host);
        std::string assets = app.options().get("assets");
        wugo::WugoGame::boot(app, {assets.empty() ? defaultAssetFolder() : assets, storeFolder(app)});
    };
    hooks.driver = [&host](HeadlessDriver& driver) { wugo::addGameToDriver(driver, host); };
    return launch(argc, argv, hooks);
}
