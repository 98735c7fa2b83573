// What a level costs: the time from pressing start on its intro card to the level's first
// frame, and the engine's work per frame with the level, its bar and a panel on screen.
//
//   level_bench [--level CLASS] [--screen WxH]      (default GameSceneTest, 720x1280)
//   level_bench --window [--level CLASS]            the real program in a window
//
// --window runs the game in a window (on a virtual display of its own when there is no screen)
// and prints the time from the program's start to the first picture of the start screen, the
// longest frame until then, the longest frame from an intro card's start to the level's first
// frame, and the peak resident memory with what it is made of: the textures alive per folder of
// the package (a software renderer keeps them in the process), the pixels and alpha kept beside
// them, pictures decoded ahead, decoded sounds and the heap.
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
// Every heap allocation of the program is counted, so the benchmark can say how many a steady
// frame makes.
#include "support/AllocationCounter.h"

#include "engine/audio/Sound.h"
#include "engine/render/ImagePrefetch.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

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
        const std::size_t before = allocationsSoFar();
        auto t0 = BenchClock::now();
        app.step();
        app.render(false);
        auto t1 = BenchClock::now();
        if (i >= 60) {
            samples.push_back(micros(t1 - t0));
            allocations += allocationsSoFar() - before;
            most = std::max(most, allocationsSoFar() - before);
        }
        stats = app.painter().stats();
    }
    auto f = summarise(samples);
    std::printf("  %-34s %8.1f us mean %8.1f us median   draw calls %3d   quads %4d   allocations %.1f (at most %zu)\n",
                what, f.mean, f.median, stats.drawCalls, stats.quads, static_cast<double>(allocations) / 300.0, most);
}

// Resident memory now and at its peak, in MB, as the kernel counts it.
struct Resident {
    double now = 0, peak = 0;
    double anonymous = 0, files = 0; // of `now`: the heap and stacks; code and data of files
};
Resident resident() {
    Resident r;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) r.now = kb / 1024.0;
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) r.peak = kb / 1024.0;
            if (std::sscanf(line, "RssAnon: %ld", &kb) == 1) r.anonymous = kb / 1024.0;
            if (std::sscanf(line, "RssFile: %ld", &kb) == 1) r.files = kb / 1024.0;
        }
        std::fclose(f);
    }
    return r;
}

// What the memory is made of at one moment: the textures alive (per folder of the package they
// come from), the pixels and alpha kept beside them, decoded sounds and the allocator.
struct MemoryPicture {
    Resident rss;
    struct Group {
        std::size_t device = 0, pixels = 0, alpha = 0;
        int pages = 0;
    };
    std::map<std::string, Group> groups;
    std::size_t sounds = 0, prefetched = 0;
    std::size_t heapUsed = 0, heapFree = 0, mapped = 0;
    int arenas = 0;

    static MemoryPicture take(const Resident& rss) {
        MemoryPicture m;
        m.rss = rss;
        for (const auto& page : RenderContext::pageMemory()) {
            std::string group = page.target ? "render targets" : "pixels made in memory";
            if (!page.file.empty()) {
                // The package folder the file lies in: a library, or icons.
                const auto slash = page.file.rfind('/');
                const auto big = page.file.find("/big_images/");
                const auto end = big != std::string::npos ? big : slash;
                const auto start = page.file.rfind('/', end - 1);
                group = page.file.substr(start + 1, end - start - 1);
                if (big != std::string::npos) group += " big images";
            }
            Group& g = m.groups[group];
            g.device += page.deviceBytes;
            g.pixels += page.pixelBytes;
            g.alpha += page.alphaBytes;
            ++g.pages;
        }
        m.sounds = Sound::decodedBytes();
        m.prefetched = ImagePrefetch::decodedBytes();
        const struct mallinfo2 info = mallinfo2();
        m.heapUsed = info.uordblks + info.hblkhd;
        m.heapFree = info.fordblks;
        m.mapped = info.hblkhd;
        char* xml = nullptr;
        std::size_t size = 0;
        if (std::FILE* f = open_memstream(&xml, &size)) {
            malloc_info(0, f);
            std::fclose(f);
            for (const char* at = xml; (at = std::strstr(at, "<heap nr=")); ++at)
                ++m.arenas;
            std::free(xml);
        }
        return m;
    }
    void print(const char* when) const {
        auto mb = [](std::size_t b) { return static_cast<double>(b) / (1 << 20); };
        std::printf("  memory %s: %.1f MB resident (%.1f MB of files mapped: code and libraries; %.1f MB anonymous)\n", when,
                    rss.now, rss.files, rss.anonymous);
        std::size_t device = 0, pixels = 0, alpha = 0;
        for (const auto& [name, g] : groups) {
            std::printf("    %-34s %3d pages  textures %6.1f MB  pixels %6.1f MB  alpha %5.1f MB\n", name.c_str(), g.pages,
                        mb(g.device), mb(g.pixels), mb(g.alpha));
            device += g.device;
            pixels += g.pixels;
            alpha += g.alpha;
        }
        std::printf("    %-34s            textures %6.1f MB  pixels %6.1f MB  alpha %5.1f MB\n", "all", mb(device),
                    mb(pixels), mb(alpha));
        std::printf("    pictures decoded ahead, not taken yet %.1f MB\n", mb(prefetched));
        std::printf("    decoded sounds %.1f MB; heap in use %.1f MB (%.1f MB of it mapped apart), free in the heap %.1f MB, "
                    "%d arenas\n",
                    mb(sounds), mb(heapUsed), mb(mapped), mb(heapFree), arenas);
    }
};

// The desktop loop of the runtime, one pass at a time, timing each pass's work (events, steps,
// drawing and presenting).
struct WindowLoop {
    explicit WindowLoop(Application& a) : app(a) {}
    Application& app;
    std::uint64_t last = SDL_GetPerformanceCounter();
    double acc = 0;
    // The longest pass and what it was made of: window events, logical steps (loading, scene
    // building), drawing (uploads included) and presenting.
    struct Pass {
        double ms = 0, events = 0, steps = 0, draw = 0;
        int stepCount = 0;
    } longest, first;
    int passes = 0;
    MemoryPicture atPeak;
    bool counted = false; // every pass counts, not the first one apart
    void pass() {
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        auto since = [&](std::uint64_t t) { return static_cast<double>(SDL_GetPerformanceCounter() - t) / freq * 1000; };
        const std::uint64_t start = SDL_GetPerformanceCounter();
        Pass p;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            app.handleEvent(e);
        p.events = since(start);
        acc += std::min(0.25, static_cast<double>(start - last) / freq);
        last = start;
        const std::uint64_t steps = SDL_GetPerformanceCounter();
        while (acc >= Application::FrameSeconds) {
            app.step();
            ++p.stepCount;
            acc -= Application::FrameSeconds;
        }
        p.steps = since(steps);
        const std::uint64_t draw = SDL_GetPerformanceCounter();
        app.render();
        p.draw = since(draw);
        p.ms = since(start);
        // What the memory is made of when it is at its most.
        if (const Resident rss = resident(); rss.now > atPeak.rss.now) atPeak = MemoryPicture::take(rss);
        // The first pass makes the renderer's first picture (its shaders and the boot picture's
        // upload): frames are counted from the first present on.
        if (passes++ == 0 && !counted) first = p;
        else if (p.ms > longest.ms) longest = p;
        if (p.ms < Application::FrameSeconds * 1000) SDL_Delay(static_cast<Uint32>(Application::FrameSeconds * 1000 - p.ms));
    }
    void printLongest(const char* what) const {
        std::printf("  %-50s %7.1f ms (events %.1f, %d steps %.1f, drawing and presenting %.1f)\n", what, longest.ms,
                    longest.events, longest.stepCount, longest.steps, longest.draw);
    }
    // Passes until `done`; false after `seconds`.
    bool until(const std::function<bool()>& done, double seconds) {
        const auto end = BenchClock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (BenchClock::now() > end) return false;
            pass();
        }
        return true;
    }
};

int windowBench(const std::string& level, BenchClock::time_point programStart) {
    const double atStart = resident().now;
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    const auto data = std::filesystem::temp_directory_path() / "wugo-level-bench-window";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    {
        WugoGame::prefetchFirstScreen(WUGO_DEFAULT_ASSET_DIR);
        AppOptions options;
        Application app(options);
        const double windowMs = micros(BenchClock::now() - programStart) / 1000;
        const double withWindow = resident().now;
        WugoGame::boot(app, {WUGO_DEFAULT_ASSET_DIR, data.string()});
        WindowLoop loop(app);
        const bool loaded = loop.until([] { return WugoGame::instance() && WugoGame::instance()->isReady(); }, 20);
        const double loadedMs = micros(BenchClock::now() - programStart) / 1000;
        // The start screen is seen once the boot picture above it has gone.
        const bool started =
            loaded && loop.until([] { return WugoGame::instance() && !WugoGame::instance()->isOnStage(); }, 20);
        loop.pass(); // the first picture with the start screen
        const Resident atStartScreen = resident();
        const double toStart = micros(BenchClock::now() - programStart) / 1000;
        if (!started) std::printf("  the start screen did not come within 20 s\n");
        std::printf("%s in a window\n", level.c_str());
        std::printf("  program start to the window and its renderer:      %7.1f ms\n", windowMs);
        std::printf("  program start to the common assets loaded:         %7.1f ms\n", loadedMs);
        std::printf("  program start to the start screen's first picture: %7.1f ms (%d frames)\n", toStart,
                    loop.passes);
        std::printf("  the first frame (the renderer's first picture):    %7.1f ms\n", loop.first.ms);
        loop.printLongest("longest frame from the first present until then:");
        loop.until(curtainIdle, 5);
        Game::startClass(screenNamed("GameReady"), ScreenArgs{std::any(level)});
        loop.until([] { return Game::getDisplayObjectFormClass<GameReady>() && curtainIdle(); }, 10);
        loop.longest = {};
        loop.passes = 0;
        loop.counted = true;
        const Resident atIntro = resident();
        const MemoryPicture withIntro = MemoryPicture::take(atIntro);
        Game::startGame(GameReady::levelTag);
        loop.until([] { return Game::currentLevel() && Game::currentLevel()->gameTimeMath > 0; }, 20);
        loop.printLongest("longest frame from the intro's start to the level:");
        std::printf("  frames from the intro's start to the level:         %4d\n", loop.passes);
        loop.until([] { return false; }, 1);
        std::printf("  resident memory at the program's start:            %7.1f MB\n", atStart);
        std::printf("  resident memory with the window and its renderer:  %7.1f MB\n", withWindow);
        std::printf("  resident memory at the start screen's first picture: %5.1f MB (peak so far %.1f MB)\n",
                    atStartScreen.now, atStartScreen.peak);
        std::printf("  resident memory with the intro card shown:         %7.1f MB (peak so far %.1f MB)\n", atIntro.now,
                    atIntro.peak);
        withIntro.print("with the intro card shown");
        loop.atPeak.print("at its peak");
        MemoryPicture::take(resident()).print("at the end, the level running");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident memory:                              %7.1f MB\n", usage.ru_maxrss / 1024.0);
    SDL_Quit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto programStart = BenchClock::now();
    std::string level = "GameSceneTest";
    AppOptions options;
    options.headless = true;
    options.screenWidth = 720;
    options.screenHeight = 1280;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--window")) window = true;
        if (i + 1 < argc && !std::strcmp(argv[i], "--level")) level = argv[++i];
        else if (i + 1 < argc && !std::strcmp(argv[i], "--screen"))
            std::sscanf(argv[++i], "%dx%d", &options.screenWidth, &options.screenHeight);
    }
    if (!Include::has(level)) {
        std::fprintf(stderr, "level_bench: no level class %s\n", level.c_str());
        return 2;
    }
    if (window) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            // No screen: the same run on a virtual display of its own.
            std::vector<char*> args{const_cast<char*>(WUGO_WITH_DISPLAY)};
            for (int i = 0; i < argc; ++i)
                args.push_back(argv[i]);
            args.push_back(nullptr);
            execv(WUGO_WITH_DISPLAY, args.data());
            std::perror("level_bench: cannot start a virtual display");
            return 2;
        }
        return windowBench(level, programStart);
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
