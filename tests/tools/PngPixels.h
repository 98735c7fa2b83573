#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// A PNG file decoded to straight RGBA, for tests that look at what the compiler drew.
struct PngPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    // Empty (0 × 0) when the bytes are not a PNG.
    static PngPixels decode(std::span<const std::uint8_t> png);
    std::array<std::uint8_t, 4> at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};
