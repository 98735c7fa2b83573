/*
 * Encodes a bitmap as a PNG in memory: stb passes its output to a callback, which appends it to
 * the vector the caller gets back.
 */
#include "tools/assetc/PngEncoder.h"

#include "tools/assetc/CompileError.h"

#include <stb/stb_image_write.h>

namespace assetc {

namespace {
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

std::vector<std::uint8_t> PngEncoder::encode(const Bitmap& bitmap) {
    std::vector<std::uint8_t> out;
    // The stride of width × 4 means RGBA rows with no padding between them.
    if (!stbi_write_png_to_func(append, &out, bitmap.width(), bitmap.height(), 4, bitmap.data().data(),
                                bitmap.width() * 4)) {
        throw CompileError("cannot encode a PNG");
    }
    return out;
}

} // namespace assetc
