// Kills the game while it saves coins, one addGold after another, at spread-out moments, and
// checks after each kill that the store opens cleanly and holds the old or the new balance of
// the save that was under way, never anything else.
//
// The child runs the game's services on the folder and calls addGold(1) and addTips(1) in turns,
// reporting each completed call on a pipe. Each run resumes from what the last one left.
//
// Usage: game_save_crash_test [FOLDER] [RUNS]
#include "Config.h"
#include "engine/core/EngineLog.h"
#include "game/Game.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using wugo::Game;

namespace {

[[noreturn]] void runPlayer(const fs::path& folder, int report) {
    Game::begin(std::make_shared<engine::AssetStore>(folder.string()), folder.string());
    for (std::int64_t call = 1;; ++call) {
        if (call % 2) {
            Game::addGold(1);
        } else {
            Game::addTips(1);
        }
        if (::write(report, &call, sizeof call) != sizeof call) _exit(4);
    }
}

std::int64_t lastReported(int fd) {
    std::int64_t last = 0, call = 0;
    while (::read(fd, &call, sizeof call) == sizeof call)
        last = call;
    return last;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "wugo-game-crash";
    const int runs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    // Balances before the first run: no coins, the default three hints.
    std::int64_t gold = 0, tips = 3;
    int failures = 0;
    std::printf("run  kill(ms)  calls   gold  tipsCount  result\n");
    for (int run = 0; run < runs; ++run) {
        const int delayUs = 2000 + run * 40'000 / (runs - 1);
        int report[2];
        if (::pipe(report) != 0) return 1;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            ::close(report[0]);
            runPlayer(folder, report[1]);
        }
        ::close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::int64_t calls = lastReported(report[0]);
        ::close(report[0]);

        bool complained = false;
        engine::setLogSink([&](const std::string&) { complained = true; });
        auto store = engine::KeyValueStore::open(wugo::CONFIG::STORE_NAME, folder);
        engine::setLogSink(nullptr);
        // Reported calls are on disk; the one under way may or may not be.
        const std::int64_t goldDone = gold + (calls + 1) / 2, tipsDone = tips + calls / 2;
        const std::int64_t nowGold = store->readInt64("gold");
        const std::int64_t nowTips = store->has("tipsCount") ? store->readInt64("tipsCount") : 3;
        const bool goldOk = nowGold == goldDone || (calls % 2 == 0 && nowGold == goldDone + 1 && nowTips == tipsDone);
        const bool tipsOk = nowTips == tipsDone || (calls % 2 == 1 && nowTips == tipsDone + 1 && nowGold == goldDone);
        const bool ok = !complained && !store->movedAside() && !store->inMemory() && goldOk && tipsOk;
        std::printf("%3d  %8.1f  %5lld  %5lld  %9lld  %s\n", run, delayUs / 1000.0, static_cast<long long>(calls),
                    static_cast<long long>(nowGold), static_cast<long long>(nowTips), ok ? "ok" : "WRONG");
        failures += !ok;
        gold = nowGold;
        tips = nowTips;
    }
    std::printf("%s\n", failures ? "FAILED" : "every kill left the old or the new value of each key");
    return failures ? 1 : 0;
}
