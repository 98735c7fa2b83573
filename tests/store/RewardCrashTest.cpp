// Kills the game while it pays rewards: first starts (the 100 coins) and first clears of levels
// (10 coins, the next level unlocked, the last level won), one after another, at spread-out
// moments. After each kill the save must agree with itself: coins given exactly when marked as
// given, and the coins exactly those of the levels that are open. A save that keeps each key at an
// old or a new value but mixes them (coins paid, level still locked) fails.
//
// The child runs the game's services on the folder. It gives the first-run coins, wins the
// catalogue's levels in order, and when every level is open clears the save, as a new install
// would, and starts again. Each run resumes from what the last one left.
//
// Usage: reward_crash_test [FOLDER] [RUNS]
#include "Config.h"
#include "engine/core/EngineLog.h"
#include "game/Game.h"
#include "game/LevelRef.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using wugo::Game;

namespace {

class Won : public wugo::LevelRef {
public:
    explicit Won(std::string tag) : LevelRef(std::move(tag), {}) {}
    std::string className() const override { return "Won"; }
};

std::shared_ptr<pugi::xml_document> catalogue() {
    auto doc = std::make_shared<pugi::xml_document>();
    if (!doc->load_file(WUGO_CATALOGUE)) {
        std::fprintf(stderr, "cannot read %s\n", WUGO_CATALOGUE);
        std::exit(2);
    }
    return doc;
}

[[noreturn]] void runPlayer(const fs::path& folder) {
    Game::begin(std::make_shared<engine::AssetStore>(folder.string()), folder.string());
    Game::initLevelConfig(catalogue());
    for (;;) {
        Game::storeFirstRunDefaults();
        for (int i = 0; i + 1 < Game::getLevelCount(); ++i) {
            const std::string tag = *Game::getLevelNameFormIndex(i);
            if (!Game::isUnlock(*Game::getLevelNameFormIndex(i + 1))) std::make_shared<Won>(tag)->gameWin("过关");
        }
        // Every level open: a new install.
        for (const auto& key : Game::store()->keys())
            Game::store()->remove(key);
        Game::store()->flush();
    }
}

// What is wrong with the save, or empty when it agrees with itself.
std::string inconsistency(const engine::KeyValueStore& store, int levels, const std::vector<std::string>& tags) {
    const bool given = store.readBoolean("fristOpen");
    const auto gold = store.read("gold");
    int open = 0;
    bool prefix = true;
    for (int i = 1; i < levels; ++i) {
        const bool unlocked = store.readBoolean("level_" + tags[static_cast<std::size_t>(i)]);
        if (unlocked && !prefix) return "level " + std::to_string(i + 1) + " open after a locked one";
        prefix = prefix && unlocked;
        open += unlocked;
    }
    if (!given) return gold || open ? "coins or levels without the first start" : "";
    if (!gold || !gold->isNumeric()) return "first start marked, coins missing";
    if (store.readInt64("gold") != 100 + 10 * open)
        return std::to_string(store.readInt64("gold")) + " coins with " + std::to_string(open) + " levels won";
    if (open > 0 && store.readInt64("reLevelTag") != open - 1) return "last level won is not the last one open";
    return "";
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "wugo-reward-crash";
    const int runs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 300;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    auto doc = catalogue();
    std::vector<std::string> tags;
    for (auto level : doc->child("levels").children("level"))
        tags.emplace_back(level.attribute("class").value());
    const int levels = static_cast<int>(tags.size());
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        // Spread over 1 to 30 ms, past a handful of rewards each time.
        const int delayUs = 1000 + (run * 7919) % 29'000;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            // The game's log lines would only slow the player down.
            std::freopen("/dev/null", "w", stderr);
            runPlayer(folder);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        bool complained = false;
        engine::setLogSink([&](const std::string&) { complained = true; });
        auto store = engine::KeyValueStore::open(wugo::CONFIG::STORE_NAME, folder);
        engine::setLogSink(nullptr);
        std::string wrong = inconsistency(*store, levels, tags);
        if (wrong.empty() && (complained || store->movedAside() || store->inMemory())) wrong = "the file did not open";
        if (!wrong.empty()) {
            std::printf("run %3d, killed after %.1f ms: %s\n", run, delayUs / 1000.0, wrong.c_str());
            ++failures;
        }
    }
    std::printf("%d kills around first starts and wins, %d inconsistent saves\n", runs, failures);
    return failures ? 1 : 0;
}
