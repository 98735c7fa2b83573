#pragma once

#include "tools/assetc/Bitmap.h"

#include <cstdint>
#include <vector>

namespace assetc {

// PNG files with fixed settings (zlib level 9, adaptive filters, no metadata), so that the same
// pixels always give the same bytes.
class PngEncoder {
public:
    PngEncoder() = delete;
    static std::vector<std::uint8_t> encode(const Bitmap& bitmap);
};

} // namespace assetc
