#pragma once

#include <cstdint>
#include <vector>

namespace assetc {

// A rectangle of pixels.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};

// A picture in straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom.
class Bitmap {
public:
    Bitmap() = default;
    // Fully transparent.
    Bitmap(int width, int height);

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _width == 0 || _height == 0; }
    const std::vector<std::uint8_t>& data() const { return _pixels; }
    std::uint8_t* pixel(int x, int y) { return &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const {
        return &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    }

    // The smallest box holding every pixel that is not fully transparent; 0 × 0 when none is.
    PixelBox opaqueBox() const;
    Bitmap crop(const PixelBox& box) const;
    // Copies `source` with its top-left corner at (x, y); the source must fit.
    void blit(const Bitmap& source, int x, int y);
    // Repeats the `border` pixels just outside `box` from the box's edge pixels, so that linear
    // filtering at the box's edge samples its own colours and not a neighbour's.
    void extrude(const PixelBox& box, int border);

    bool operator==(const Bitmap&) const = default;

private:
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _pixels;
};

} // namespace assetc
