#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine {

// The alpha of a picture, exact, in a fraction of a byte a pixel: flat art is mostly long runs
// of clear and solid pixels, so each row keeps its runs of equal values, or its plain bytes where
// runs would take more (a row of soft edges). A pixel is found by walking its row's runs.
class AlphaRuns {
public:
    AlphaRuns() = default;
    // The alpha of 32-bit pixels whose top byte is alpha (ARGB8888, ABGR8888).
    static AlphaRuns of(const SDL_Surface* pixels);
    // Adds `count` rows of such pixels, from the row after the last one kept.
    void addRows(const SDL_Surface* pixels, int count);

    bool empty() const { return _rows.empty(); }
    int width() const { return _width; }
    // The rows kept so far.
    int height() const { return static_cast<int>(_rows.size()); }
    // 0 to 255; the pixel must lie inside.
    int at(int x, int y) const;
    // The `width()` values of row y.
    void row(int y, std::uint8_t* out) const;
    // What it takes in memory.
    std::size_t bytes() const { return _rows.capacity() * sizeof(std::uint32_t) + _data.capacity(); }

private:
    static constexpr std::uint32_t kPlain = 0x80000000u; // the row is stored as plain bytes
    int _width = 0;
    std::vector<std::uint32_t> _rows; // where each row starts in _data, with kPlain
    std::vector<std::uint8_t> _data;  // plain bytes, or runs of (count 1 to 255, value)
};

} // namespace engine
