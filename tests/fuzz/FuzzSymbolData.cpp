// libFuzzer target: a library's symbol data file (zlib, then JSON), then making every symbol it
// declares. Damaged data must be refused with a log line, never crash or hang.
#include "engine/assets/SymbolLibrary.h"
#include "engine/core/EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <zlib.h>

// The first byte chooses: odd, the rest is JSON that gets compressed first (so the fuzzer reaches
// the parser and the symbol makers); even, the rest is the file as it is (damaged zlib streams).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    engine::setLogSink([](const std::string&) {});
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        uLongf packed = compressBound(static_cast<uLong>(file.size()));
        std::string out(packed, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &packed, reinterpret_cast<const Bytef*>(file.data()),
                  static_cast<uLong>(file.size()), 6);
        out.resize(packed);
        file = std::move(out);
    }
    auto lib = engine::SymbolLibrary::create("Fuzz", 60);
    if (lib->setSymbolData(file, "Fuzz.bytes")) {
        for (const char* kind : {"spr", "mc", "btn", "img", "s9"}) {
            for (const auto& name : lib->symbolNames(kind))
                lib->create(name);
        }
    }
    return 0;
}
