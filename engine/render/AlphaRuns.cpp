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

void AlphaRuns::addRows(const SDL_Surface* pixels, int count) {
    if (!pixels || pixels->w <= 0 || (!_rows.empty() && pixels->w != _width)) return;
    const int first = height();
    const int end = std::min(pixels->h, first + count);
    if (end <= first) return;
    _width = pixels->w;
    _rows.reserve(static_cast<std::size_t>(pixels->h));
    const auto width = static_cast<std::size_t>(_width);
    std::vector<std::uint8_t> plain(width), runs;
    runs.reserve(width * 2);
    for (int y = first; y < end; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pixels->pitch);
        runs.clear();
        for (std::size_t x = 0; x < width; ++x) {
            const auto value = static_cast<std::uint8_t>(row[x] >> 24);
            plain[x] = value;
            if (!runs.empty() && runs[runs.size() - 1] == value && runs[runs.size() - 2] < 255)
                ++runs[runs.size() - 2];
            else {
                runs.push_back(1);
                runs.push_back(value);
            }
        }
        const auto start = static_cast<std::uint32_t>(_data.size());
        if (runs.size() < width) {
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
    for (int x = 0; x < _width; data += 2) {
        std::memset(out + x, data[1], data[0]);
        x += data[0];
    }
}

} // namespace engine
