/*
 * Holds the one compiled copy of stb's PNG decoder and wraps it to return plain RGBA bytes in a
 * vector.
 */
#include "PngPixels.h"

// stb's decoder is not our code; its warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

PngPixels PngPixels::decode(std::span<const std::uint8_t> png) {
    PngPixels out;
    int channels = 0;
    // The last argument asks for four channels whatever the file has, so the size of the copy
    // below never depends on `channels`.
    stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &out.width, &out.height,
                                          &channels, 4);
    if (!data) return {};
    out.rgba.assign(data, data + static_cast<std::size_t>(out.width) * out.height * 4);
    stbi_image_free(data);
    return out;
}
