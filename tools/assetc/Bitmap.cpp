/*
 * Finds, copies and pads rectangles of RGBA pixels row by row, without blending. Apart from
 * extrude, which clips to the page, nothing checks bounds, so callers must pass boxes that fit.
 */
#include "tools/assetc/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace assetc {

// The size_t cast comes before the multiplication, so a large picture does not overflow int.
Bitmap::Bitmap(int width, int height)
    : _width(std::max(width, 0)), _height(std::max(height, 0)),
      _pixels(static_cast<std::size_t>(_width) * _height * 4, 0) {}

PixelBox Bitmap::opaqueBox() const {
    // The bounds start inside out, so the first visible pixel sets all four; right still at -1
    // means none was found.
    int left = _width, top = _height, right = -1, bottom = -1;
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            if (pixel(x, y)[3] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // Both ends are inclusive: columns 3 to 7 give a width of 5.
    return {left, top, right - left + 1, bottom - top + 1};
}

Bitmap Bitmap::crop(const PixelBox& box) const {
    Bitmap out(box.width, box.height);
    for (int y = 0; y < box.height; ++y) {
        std::memcpy(out.pixel(0, y), pixel(box.x, box.y + y), static_cast<std::size_t>(box.width) * 4);
    }
    return out;
}

void Bitmap::blit(const Bitmap& source, int x, int y) {
    for (int row = 0; row < source.height(); ++row) {
        std::memcpy(pixel(x, y + row), source.pixel(0, row), static_cast<std::size_t>(source.width()) * 4);
    }
}

void Bitmap::extrude(const PixelBox& box, int border) {
    if (box.width <= 0 || box.height <= 0) return;
    const int left = std::max(box.x - border, 0), right = std::min(box.x + box.width + border, _width);
    const int top = std::max(box.y - border, 0), bottom = std::min(box.y + box.height + border, _height);
    for (int y = top; y < bottom; ++y) {
        // Clamping picks the nearest box pixel, corners included: with x 10 and width 4, column 9
        // copies 10 and column 14 copies 13.
        const int sy = std::clamp(y, box.y, box.y + box.height - 1);
        for (int x = left; x < right; ++x) {
            const int sx = std::clamp(x, box.x, box.x + box.width - 1);
            if (sx == x && sy == y) continue;
            std::memcpy(pixel(x, y), pixel(sx, sy), 4);
        }
    }
}

} // namespace assetc
