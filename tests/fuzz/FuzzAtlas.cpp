// libFuzzer target: an atlas description. Bad XML or regions are logged and left out.
#include "engine/assets/TextureAtlas.h"
#include "engine/core/EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::setLogSink([](const std::string&) {});
    engine::TextureAtlas atlas;
    atlas.parseXml(std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz.xml");
    for (const auto& name : atlas.names())
        atlas.texture(name);
    return 0;
}
