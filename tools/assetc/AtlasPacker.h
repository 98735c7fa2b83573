#pragma once

#include "tools/assetc/Bitmap.h"
#include "tools/assetc/Units.h"

#include <string>
#include <vector>

namespace assetc {

// Where a sub-texture lies on the page, and the untrimmed frame it came from (all in pixels).
struct AtlasRegion {
    std::string name;
    PixelBox box;
    // The trimmed pixels sit at (trimX, trimY) in a frame of frameWidth × frameHeight.
    int trimX = 0, trimY = 0, frameWidth = 0, frameHeight = 0;
    bool trimmed() const {
        return trimX != 0 || trimY != 0 || frameWidth != box.width || frameHeight != box.height;
    }
    bool operator==(const AtlasRegion&) const = default;
};

// Packs pictures onto one atlas page. Each picture is trimmed to its non-transparent pixels;
// pictures whose trimmed pixels are equal share one region. Every region keeps a border of
// kPadding pixels: the first ring repeats the region's edge pixels, the rest stays clear, so
// linear filtering never mixes in a neighbour. The page is the smallest power-of-two size
// (square, or twice as wide as high) that holds everything, up to kMaxPageSize.
class AtlasPacker {
public:
    static constexpr int kPadding = 2;
    static constexpr int kExtrude = 1;

    struct Page {
        Bitmap pixels;
        std::vector<AtlasRegion> regions; // sorted by name
    };

    void add(const std::string& name, const Bitmap& frame);
    // `name` shows the same picture as the already added `existing` (a scale-9 and its part).
    void addAlias(const std::string& name, const std::string& existing);

    // Throws CompileError, naming the largest pictures, when they do not fit one page.
    Page pack(int maxSize = kMaxPageSize) const;

private:
    struct Picture {
        Bitmap pixels; // trimmed
        PixelBox trim; // where the trimmed pixels were in the frame
        int frameWidth = 0, frameHeight = 0;
        std::vector<std::string> names;
    };
    std::vector<Picture> _pictures;
};

} // namespace assetc
