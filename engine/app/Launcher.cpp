/*
 * Turns a command line into one run of the program, in a window or from a script, and its outcome
 * into an exit status. The options are settled first, then SDL starts, and one factory makes the
 * application for whichever mode was chosen. The application must be gone before the fonts and SDL
 * are shut down, so it lives in the inner blocks.
 */
#include "engine/app/Launcher.h"

#include "engine/app/WebPage.h"
#include "engine/core/EngineLog.h"
#include "engine/render/FontLibrary.h"

#include <SDL.h>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace engine {

int launch(int argc, char** argv, const LaunchHooks& hooks) {
    std::string error;
    auto options = AppOptions::parse(argc, argv, error);
    if (options && hooks.configure) {
        error = hooks.configure(*options);
        // Dropping the options sends a refusal by the program down the same usage path as a parse
        // error.
        if (!error.empty()) options.reset();
    }
    if (!options) {
        std::fprintf(
            stderr,
            "%s: %s\nusage: %s [--headless [--script FILE|-]] [--screen WxH] [--data DIR] [--assets DIR] "
            "[--host desktop|scripted|none]\n",
            argv[0], error.c_str(), argv[0]);
        return 2;
    }
    if (options->headless) {
        // No device of any kind: nothing may open a window or a sound card.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    SDL_SetMainReady();
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    int status = 0;
    try {
        // Holds options and hooks by reference; the driver calls it again on each restart, within
        // this function's lifetime.
        auto make = [&]() {
            auto app = std::make_unique<Application>(*options);
            if (hooks.start) hooks.start(*app);
            return app;
        };
#ifdef __EMSCRIPTEN__
        if (!options->headless) runInBrowser(make, hooks);
#endif
        if (!options->headless) {
            auto app = make();
            app->run();
        } else {
            std::ifstream file;
            std::istream* in = &std::cin;
            // Without a script the driver gets an empty stream and ends at once instead of waiting
            // on standard input.
            if (options->script.empty()) {
                static std::istringstream none;
                in = &none;
            } else if (options->script != "-") {
                file.open(options->script);
                if (!file) {
                    std::fprintf(stderr, "cannot read the script %s\n", options->script.c_str());
                    SDL_Quit();
                    return 2;
                }
                in = &file;
            }
            HeadlessDriver driver(make, std::cout);
            // Runs after the first application is built and before the first script line.
            if (hooks.driver) hooks.driver(driver);
            status = driver.run(*in);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    FontLibrary::shutdown();
    SDL_Quit();
    return status;
}

} // namespace engine
