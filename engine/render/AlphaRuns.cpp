/*
 * Packs the alpha of a picture row by row into one byte array and reads it back by pixel or by
 * row. addRows takes the alpha byte out of each pixel, tries encodeRuns on the row, and keeps the
 * plain bytes when that gives up. The row's start offset goes into _rows with its top bit as the
 * flag, which at and row test to choose between plain indexing and walking runs. Rows are only
 * appended, so a picture can arrive over several calls.
 */
#include "engine/render/AlphaRuns.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace engine {

AlphaRuns AlphaRuns::of(const SDL_Surface* pixels) {
    AlphaRuns a;
    if (pixels) a.addRows(pixels, pixels->h);
    return a;
}

namespace {
// The end of the run of equal values that starts at x, looking at eight bytes at a time.
std::size_t runEnd(const std::uint8_t* row, std::size_t x, std::size_t width) {
    const std::uint8_t value = row[x];
    // The product repeats the byte eight times: 0x80 becomes 0x8080808080808080.
    const std::uint64_t eight = 0x0101010101010101ull * value;
    std::size_t end = x + 1;
    for (std::uint64_t word; end + 8 <= width; end += 8) {
        // Copied rather than read through a cast pointer, because `row + end` need not be aligned
        // for a 64-bit read.
        std::memcpy(&word, row + end, 8);
        if (word != eight) break;
    }
    // Finishes byte by byte inside the word that differed, or in the last seven bytes or fewer.
    while (end < width && row[end] == value)
        ++end;
    return end;
}

// The row as runs of (count 1 to 255, value) into `out`; false, and `out` unfinished, as soon as
// they take `most` bytes or more.
bool encodeRuns(const std::uint8_t* row, std::size_t width, std::size_t most, std::vector<std::uint8_t>& out) {
    out.clear();
    for (std::size_t x = 0; x < width;) {
        const std::size_t end = runEnd(row, x, width);
        for (std::size_t left = end - x; left > 0;) {
            // A count must fit one byte, so a run of 600 is stored as 255, 255 and 90.
            const std::size_t count = std::min<std::size_t>(left, 255);
            if (out.size() + 2 >= most) return false;
            out.push_back(static_cast<std::uint8_t>(count));
            out.push_back(row[x]);
            left -= count;
        }
        x = end;
    }
    return true;
}
} // namespace

void AlphaRuns::addRows(const SDL_Surface* pixels, int count) {
    // Once rows are kept, a surface of another width is ignored, since all rows share _width.
    if (!pixels || pixels->w <= 0 || (!_rows.empty() && pixels->w != _width)) return;
    const int first = height();
    const int end = std::min(pixels->h, first + count);
    if (end <= first) return;
    _width = pixels->w;
    _rows.reserve(static_cast<std::size_t>(pixels->h));
    const auto width = static_cast<std::size_t>(_width);
    std::vector<std::uint8_t> plain(width), runs;
    runs.reserve(width + 2);
    for (int y = first; y < end; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pixels->pitch);
        for (std::size_t x = 0; x < width; ++x)
            plain[x] = static_cast<std::uint8_t>(row[x] >> 24);
        // The offset has to stay below 2^31, because the top bit of the same word is kPlain.
        const auto start = static_cast<std::uint32_t>(_data.size());
        // Runs where they take less room than the plain bytes.
        if (encodeRuns(plain.data(), width, width, runs)) {
            _rows.push_back(start);
            _data.insert(_data.end(), runs.begin(), runs.end());
        } else {
            _rows.push_back(start | kPlain);
            _data.insert(_data.end(), plain.begin(), plain.end());
        }
    }
    if (end == pixels->h) _data.shrink_to_fit();
}

int AlphaRuns::at(int x, int y) const {
    const std::uint32_t start = _rows[static_cast<std::size_t>(y)];
    const std::uint8_t* data = _data.data() + (start & ~kPlain);
    if (start & kPlain) return data[x];
    // With runs (3, 0) and (4, 255), x = 5 leaves 2 after the first run, and 2 < 4 gives 255.
    for (int left = x;; data += 2) {
        if (left < data[0]) return data[1];
        left -= data[0];
    }
}

void AlphaRuns::row(int y, std::uint8_t* out) const {
    const std::uint32_t start = _rows[static_cast<std::size_t>(y)];
    const std::uint8_t* data = _data.data() + (start & ~kPlain);
    if (start & kPlain) {
        std::memcpy(out, data, static_cast<std::size_t>(_width));
        return;
    }
    // The counts of a row add up to exactly _width, so the walk stops at the row's end without a
    // stored length.
    for (int x = 0; x < _width; data += 2) {
        std::memset(out + x, data[1], data[0]);
        x += data[0];
    }
}

} // namespace engine
