// What a level costs: the time from pressing start on its intro card to the level's first
// frame, and the engine's work per frame with the level, its bar and a panel on screen.
//
//   level_bench [--level CLASS] [--screen WxH]      (default GameSceneTest, 720x1280)
//
// The game runs headless on the package the build made. "Work" is wall time spent in the
// program; "logical" time is frames at 60 per second. Per frame the runtime steps and builds its
// draw list (headless frames are not rasterised), which is what a device's CPU does each frame.
#include "BenchFigures.h"
#include "WugoGame.h"
#include "engine/app/Application.h"
#include "engine/render/Painter.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/Screens.h"
#include "game/level/Include.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/view/GamePauseLayer.h"
#include "game/view/GameReady.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

// Every heap allocation of the program is counted, so the benchmark can say how many a steady
// frame makes.
namespace {
std::size_t gAllocations = 0;
void* counted(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* countedAligned(std::size_t n, std::align_val_t align) {
    ++gAllocations;
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace engine;
using namespace wugo;

namespace {

int stepUntil(Application& app, const std::function<bool()>& done, int limit = 3000) {
    int frames = 0;
    while (!done() && frames < limit) {
        app.step();
        app.render();
        ++frames;
    }
    return frames;
}

bool curtainIdle() { return Game::cloud() && Game::cloud()->state() == "idle"; }

void perFrame(Application& app, const char* what) {
    std::vector<double> samples;
    samples.reserve(360);
    Painter::Stats stats;
    std::size_t allocations = 0, most = 0;
    for (int i = 0; i < 360; ++i) {
        const std::size_t before = gAllocations;
        auto t0 = BenchClock::now();
        app.step();
        app.render(false);
        auto t1 = BenchClock::now();
        if (i >= 60) {
            samples.push_back(micros(t1 - t0));
            allocations += gAllocations - before;
            most = std::max(most, gAllocations - before);
        }
        stats = app.painter().stats();
    }
    auto f = summarise(samples);
    std::printf("  %-34s %8.1f us mean %8.1f us median   draw calls %3d   quads %4d   allocations %.1f (at most %zu)\n",
                what, f.mean, f.median, stats.drawCalls, stats.quads, static_cast<double>(allocations) / 300.0, most);
}

} // namespace

int main(int argc, char** argv) {
    std::string level = "GameSceneTest";
    AppOptions options;
    options.headless = true;
    options.screenWidth = 720;
    options.screenHeight = 1280;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--level")) level = argv[i + 1];
        if (!std::strcmp(argv[i], "--screen")) std::sscanf(argv[i + 1], "%dx%d", &options.screenWidth, &options.screenHeight);
    }
    if (!Include::has(level)) {
        std::fprintf(stderr, "level_bench: no level class %s\n", level.c_str());
        return 2;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_Init(0);
    const auto data = std::filesystem::temp_directory_path() / "wugo-level-bench";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    {
        Application app(options);
        auto t0 = BenchClock::now();
        WugoGame::boot(app, {WUGO_DEFAULT_ASSET_DIR, data.string()});
        int frames = stepUntil(app, [] {
            auto root = Game::root();
            return root && root->numChildren() && root->getChildAt(0)->className() == "GameStart" && curtainIdle();
        });
        auto t1 = BenchClock::now();
        std::printf("%s on %dx%d\n", level.c_str(), options.screenWidth, options.screenHeight);
        std::printf("  boot to the start screen:          %8.1f ms work, %d frames\n", micros(t1 - t0) / 1000, frames);

        Game::startClass(screenNamed("GameReady"), ScreenArgs{std::any(level)});
        stepUntil(app, [] { return Game::getDisplayObjectFormClass<GameReady>() && curtainIdle(); });
        t0 = BenchClock::now();
        Game::startGame(GameReady::levelTag);
        frames = stepUntil(app, [] { return Game::currentLevel() && Game::currentLevel()->gameTimeMath > 0; });
        t1 = BenchClock::now();
        std::printf("  intro start to the level's first frame: %6.1f ms work, %d frames (%.2f s)\n",
                    micros(t1 - t0) / 1000, frames, frames / 60.0);
        stepUntil(app, curtainIdle);

        perFrame(app, "level and bar:");
        Game::pushClass<GamePauseLayer>();
        stepUntil(app, [] { return false; }, 60);
        perFrame(app, "level, bar and pause panel:");
    }
    SDL_Quit();
    return 0;
}
