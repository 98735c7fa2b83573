// Kills a process writing the save store at spread-out moments and checks, after each kill, that the
// file opens cleanly and holds exactly the state of some whole flush.
//
// The writer makes one flush per step, in this order: gold = i, tipsCount = i, note = "i" (text), then
// i + 1. After k completed flushes the three keys are fully determined by k, and with absent keys read
// as 0 every such state satisfies gold >= tipsCount >= note >= gold - 1, and k = gold + tipsCount + note.
// Each flush also carries lastFlush = k, a second key in the same transaction, so a flush written
// key by key shows as lastFlush != gold + tipsCount + note. The writer reports
// each flush that returned on a pipe, so the parent also knows the file must hold at least that flush
// and at most the one that was in flight when the kill came. Each run resumes from the file the last
// one left, so the next open also has to roll back whatever the kill interrupted.
//
// Usage: store_crash_test [FOLDER] [RUNS]
#include "engine/core/EngineLog.h"
#include "engine/store/KeyValueStore.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using engine::KeyValueStore;

namespace {

constexpr const char* kName = "com.tessaloom.wugo11.0";
constexpr std::int64_t kMaxCommits = 10'000'000;

struct State {
    std::int64_t gold = 0, tips = 0, note = 0, lastFlush = 0;
    std::int64_t commits() const { return gold + tips + note; }
    bool consistent() const {
        return gold >= tips && tips >= note && note >= gold - 1 && note >= 0 && lastFlush == commits();
    }
};

// Reads the three keys; an error names a key that is present with a value the writer never writes.
std::optional<State> readState(const KeyValueStore& store, std::string& error) {
    State state;
    auto integer = [&](const char* key, std::int64_t& out) {
        if (auto value = store.read(key)) {
            if (!value->isInteger()) error += std::string(key) + " is not an integer; ";
            out = value->isInteger() ? value->integer() : -1;
        }
    };
    integer("gold", state.gold);
    integer("tipsCount", state.tips);
    integer("lastFlush", state.lastFlush);
    if (auto note = store.read("note")) {
        if (!note->isText() || note->text().empty() ||
            note->text().find_first_not_of("0123456789") != std::string::npos) {
            error += "note is not a decimal text; ";
        } else {
            state.note = std::stoll(note->text());
        }
    }
    if (!error.empty()) return std::nullopt;
    return state;
}

[[noreturn]] void runWriter(const fs::path& folder, int report) {
    auto store = KeyValueStore::open(kName, folder);
    std::string error;
    const auto start = readState(*store, error);
    if (!start) _exit(3);
    for (std::int64_t commit = start->commits() + 1; commit <= kMaxCommits; ++commit) {
        const std::int64_t i = (commit + 2) / 3;
        bool saved = false;
        store->set("lastFlush", commit);
        switch ((commit - 1) % 3) {
        case 0:
            saved = store->save("gold", i);
            break;
        case 1:
            saved = store->save("tipsCount", i);
            break;
        default:
            saved = store->save("note", std::to_string(i));
            break;
        }
        if (!saved) _exit(2);
        if (::write(report, &commit, sizeof commit) != sizeof commit) _exit(4);
    }
    _exit(0);
}

// The last flush the writer reported before it died, if any.
std::optional<std::int64_t> lastReported(int fd) {
    std::optional<std::int64_t> last;
    std::int64_t commit = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, &commit, sizeof commit)) == sizeof commit)
        last = commit;
    return last;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder =
        argc > 1 ? fs::path(argv[1])
                 : fs::temp_directory_path() / ("wugo-store-crash-" + std::to_string(::getpid()));
    const int runs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 30;
    constexpr int kMaxDelayUs = 50'000;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path file = folder / (std::string(kName) + ".sqlite");

    std::vector<std::string> logged;
    int failures = 0, interrupted = 0;
    std::int64_t previous = 0, largestRun = 0;
    const auto begin = std::chrono::steady_clock::now();
    // reported: the last flush the writer said was done; file: the flushes the reopened file holds.
    std::printf("run  kill(ms)  reported   file  in-flight  journal  gold  tipsCount  note  result\n");
    for (int run = 0; run < runs; ++run) {
        const int delayUs = run * kMaxDelayUs / (runs - 1);
        int report[2];
        if (::pipe(report) != 0) return 1;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            ::close(report[0]);
            runWriter(folder, report[1]);
        }
        ::close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto reported = lastReported(report[0]);
        ::close(report[0]);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const bool journal = fs::exists(file.string() + "-journal");
        interrupted += journal;

        logged.clear();
        engine::setLogSink([&](const std::string& line) { logged.push_back(line); });
        std::string problem;
        State state;
        {
            auto store = KeyValueStore::open(kName, folder);
            if (store->inMemory()) problem += "store fell back to memory; ";
            if (store->movedAside()) problem += "file was moved aside; ";
            std::string error;
            if (auto read = readState(*store, error))
                state = *read;
            else
                problem += error;
        }
        engine::setLogSink(nullptr);
        for (const auto& line : logged)
            problem += "logged \"" + line + "\"; ";
        if (!killed) problem += "writer ended by itself (status " + std::to_string(status) + "); ";

        const std::int64_t floor = std::max(previous, reported.value_or(0));
        if (problem.empty() && !state.consistent()) problem += "keys are from different flushes; ";
        if (problem.empty() && state.commits() < floor) problem += "a reported flush is missing; ";
        if (problem.empty() && state.commits() > floor + 1) problem += "more flushes than were started; ";
        failures += !problem.empty();
        largestRun = std::max(largestRun, state.commits() - previous);

        std::printf("%3d  %8.2f  %8s  %5lld  %9s  %7s  %4lld  %9lld  %4lld  %s\n", run + 1, delayUs / 1000.0,
                    reported ? std::to_string(*reported).c_str() : "none",
                    static_cast<long long>(state.commits()), state.commits() == floor + 1 ? "landed" : "-",
                    journal ? "hot" : "-", static_cast<long long>(state.gold),
                    static_cast<long long>(state.tips), static_cast<long long>(state.note),
                    problem.empty() ? "ok" : ("FAIL: " + problem).c_str());
        previous = std::max(previous, state.commits());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%d runs, kills from 0 to %.0f ms, %lld flushes in all (at most %lld in one run), "
                "%d kills left a hot journal, %d failures, %.2f s\n",
                runs, kMaxDelayUs / 1000.0, static_cast<long long>(previous),
                static_cast<long long>(largestRun), interrupted, failures, seconds);
    if (failures == 0) fs::remove_all(folder, ec);
    return failures == 0 ? 0 : 1;
}
