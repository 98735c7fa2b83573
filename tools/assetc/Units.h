#pragma once

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace assetc {

// Sources are written in authored units; the package holds canvas units (the game's content scale).
inline constexpr double kContentScale = 0.7;
// Pixels per canvas unit of every picture in the package: the atlas `scale`.
inline constexpr int kPixelsPerUnit = 2;
inline constexpr double kPixelsPerAuthoredUnit = kContentScale * kPixelsPerUnit;
// The longest side of any picture drawn, in pixels: larger ones are surely a mistake in the size,
// and would take gigabytes to draw.
inline constexpr int kMaxPicturePixels = 8192;
// The largest atlas page the runtime accepts, in pixels along each side.
inline constexpr int kMaxPageSize = 2048;
// The runtime divides a filter's blurX and blurY by 10 to get canvas units; a source gives the
// blur in authored units. So an authored blur b is written as b × 10 × 0.7 = b × 7.
inline constexpr double kBlurScale = 10.0 * kContentScale;

// A number as the package writes it: rounded to 1/10000 (far below a pixel, and it hides the
// noise of multiplying by 0.7) and written as an integer when it is one, so the JSON stays short
// and reads the same on every run.
inline nlohmann::json packageNumber(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    if (r == 0.0) r = 0.0; // no "-0"
    if (std::abs(r) < 9.0e15 && r == std::floor(r)) return static_cast<std::int64_t>(r);
    return r;
}

} // namespace assetc
