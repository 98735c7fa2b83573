// libFuzzer target: a PNG file as the loader decodes it, a few rows a step. A damaged file ends
// with a reason and no pixels, never a crash or a read beyond the file.
#include "engine/render/PngDecoder.h"

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoder reads files; each run writes the input to one scratch file.
    static const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                    "/wugo-fuzz-" + std::to_string(::getpid()) + ".png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::PngDecoder decoder(path);
    // Small steps, as the loader without a thread takes them.
    while (!decoder.step(4096)) {
    }
    if (SDL_Surface* pixels = decoder.releasePixels()) SDL_FreeSurface(pixels);
    std::remove(path.c_str());
    return 0;
}
