// libFuzzer target: bytes as a save store file. Opening must never crash; a file it cannot read must be
// moved aside intact, and a file it accepts must take a write.
#include "engine/core/EngineLog.h"
#include "engine/store/KeyValueStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::setLogSink([](const std::string&) {});
    static const std::filesystem::path folder =
        std::filesystem::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") /
        ("wugo-fuzz-store-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "fuzz.sqlite";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << bytes;
    {
        auto store = engine::KeyValueStore::open("fuzz", folder);
        if (const auto& aside = store->movedAside()) {
            std::ifstream in(*aside, std::ios::binary);
            // A file can change before it is judged only by SQLite rolling back a hot journal, and
            // the fuzzer writes none.
            if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) != bytes)
                std::abort();
        }
        std::size_t total = 0;
        for (const auto& key : store->keys()) {
            total += store->readString(key).size();
            // readInt clamps to the int range: widen before adding, or INT_MAX + 1 overflows.
            total += static_cast<std::size_t>(static_cast<std::int64_t>(store->readInt(key)) + store->readBoolean(key));
            total += store->readNumber(key) > 0;
            if (!store->read(key)) std::abort();
        }
        (void)total;
        store->set("fuzzed", static_cast<std::int64_t>(size));
        if (!store->inMemory() && !store->flush()) std::abort();
    }
    std::filesystem::remove_all(folder, ec);
    return 0;
}
