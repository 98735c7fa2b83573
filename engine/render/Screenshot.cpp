/*
 * Reads back the pixels of an SDL renderer's current target and stores them as a PNG built in
 * memory. saveScreenshot chains the two halves: readScreen fills a Pixels, and writePng deflates
 * its rows, wraps them in chunks and writes the file in one go. An empty argb vector is how a
 * failed read is passed along, so the halves share no other state.
 */
#include "engine/render/Screenshot.h"

#include "engine/core/EngineLog.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace engine {

namespace {

// PNG integers are big-endian, so the highest byte goes first: 800 (0x320) is appended as 00 00 03
// 20.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the data alone, while the CRC covers the four type bytes as well. The
// start is kept as an offset because the inserts may reallocate the vector.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

} // namespace

bool writePng(const Pixels& pixels, const std::string& path) {
    // An opaque RGB picture, rows unfiltered, deflated at zlib's fastest level: screenshots are
    // looked at, not shipped, and scenarios take many of them.
    const std::size_t row = static_cast<std::size_t>(pixels.width) * 3 + 1;
    // Each row takes one filter byte plus three per pixel: a 2 by 2 picture needs 2 * 7 = 14
    // bytes.
    std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        std::uint8_t* out = raw.data() + row * static_cast<std::size_t>(y);
        *out++ = 0; // filter: none
        const std::uint32_t* in = pixels.argb.data() + static_cast<std::size_t>(y) * pixels.width;
        for (int x = 0; x < pixels.width; ++x) {
            *out++ = static_cast<std::uint8_t>(in[x] >> 16);
            *out++ = static_cast<std::uint8_t>(in[x] >> 8);
            *out++ = static_cast<std::uint8_t>(in[x]);
        }
    }
    // This starts as the worst-case size; compress2 replaces it with the real one, which is why
    // IDAT takes packedSize and not packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(pixels.width));
    put32(header, static_cast<std::uint32_t>(pixels.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter choice, no interlace
    chunk(png, "IHDR", header.data(), header.size());
    chunk(png, "IDAT", packed.data(), packedSize);
    chunk(png, "IEND", nullptr, 0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing comes first so that the file is closed even after a short write; buffered data may
    // also fail only here.
    return std::fclose(f) == 0 && written;
}

Pixels readScreen(SDL_Renderer* renderer) {
    Pixels out;
    if (!renderer) {
        engineLog("screenshot: no renderer");
        return out;
    }
    int w = 0, h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    } else if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
        w = h = 0;
    }
    if (w <= 0 || h <= 0) {
        engineLog(std::string("screenshot: no picture to read: ") + SDL_GetError());
        return out;
    }
    out.argb.resize(static_cast<std::size_t>(w) * h);
    // The whole target, whatever viewport was set for drawing.
    SDL_Rect viewport;
    // With a null rectangle SDL reads just the current viewport, so a partial one is widened for
    // the read and put back before the result is checked.
    SDL_RenderGetViewport(renderer, &viewport);
    bool partial = viewport.x != 0 || viewport.y != 0 || viewport.w != w || viewport.h != h;
    if (partial) SDL_RenderSetViewport(renderer, nullptr);
    int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.argb.data(), w * 4);
    if (partial) SDL_RenderSetViewport(renderer, &viewport);
    if (read != 0) {
        engineLog(std::string("screenshot: cannot read pixels: ") + SDL_GetError());
        out.argb.clear();
        return out;
    }
    // The size is set only on success, so a failed read returns 0 by 0 with no pixels.
    out.width = w;
    out.height = h;
    return out;
}

bool saveScreenshot(SDL_Renderer* renderer, const std::string& path) {
    Pixels pixels = readScreen(renderer);
    // readScreen has already logged the reason.
    if (pixels.argb.empty()) return false;
    const bool ok = writePng(pixels, path);
    if (!ok) engineLog("screenshot: cannot write " + path);
    return ok;
}

} // namespace engine
