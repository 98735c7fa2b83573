#pragma once

#include "tools/assetc/Bitmap.h"

#include <optional>
#include <string>

namespace assetc {

// Width and height in authored units.
struct Extent {
    double width = 0, height = 0;
    bool operator==(const Extent&) const = default;
};

// Turns SVG documents into pictures at the package's resolution. Documents must be
// self-contained: nothing they refer to by URL is loaded.
class Rasterizer {
public:
    Rasterizer() = delete;

    // The size a document declares with width and height (user units, px, mm...), else its
    // viewBox's size; nullopt when it declares neither. `what` names the document in errors.
    static std::optional<Extent> intrinsicSize(const std::string& svg, const std::string& what);

    // Renders the document fitted into `size` authored units, at 1.4 pixels a unit (2 pixels a
    // canvas unit); the picture is `size` × 1.4 rounded up, so nothing with partial cover is cut.
    static Bitmap render(const std::string& svg, Extent size, const std::string& what);
    // The same at any resolution: `size` is in units of `pixelsPerUnit` pixels each.
    static Bitmap render(const std::string& svg, Extent size, double pixelsPerUnit, const std::string& what);

    // Picture pixels for a length in authored units, or in units of `pixelsPerUnit` pixels.
    static int pixelsFor(double authored);
    static int pixelsFor(double length, double pixelsPerUnit);
};

} // namespace assetc
