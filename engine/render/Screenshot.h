#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace engine {

// Writes the pixels of the renderer's current target as a PNG file. Logs and returns false when
// they cannot be read or written.
bool saveScreenshot(SDL_Renderer* renderer, const std::string& path);

// The pixels of the renderer's current target, ARGB, row by row; empty (logged) when they
// cannot be read.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};
Pixels readScreen(SDL_Renderer* renderer);
// Writes the pixels as an opaque PNG, quickly rather than small; false when it cannot.
bool writePng(const Pixels& pixels, const std::string& path);

} // namespace engine
