#pragma once

#include "engine/display/Geometry.h"
#include "engine/render/FontLibrary.h"

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How a text is drawn. Sizes are in design units (points). Alignments other than the listed
// words count as "center".
struct TextFormat {
    std::string font = FontLibrary::kDefaultFamily; // a family name, or the path of a font file
    double size = 12;
    std::uint32_t color = 0x000000; // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    std::string hAlign = "center"; // "left" | "center" | "right"
    std::string vAlign = "center"; // "top" | "center" | "bottom"
    double leading = 0;            // extra space between lines

    bool operator==(const TextFormat&) const = default;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Lays a UTF-8 text out in a box and rasterises it. Lines break at "\n" and wrap at the box's
// width: after spaces, and between any two CJK characters (not before closing punctuation nor
// after opening punctuation); a word is split only when it alone is wider than the box.
// Layout happens in device pixels (box units × resolution) so the measures match the pixels.
class TextRenderer {
public:
    struct Line {
        std::string text; // without the spaces it wrapped at
        Rectangle bounds; // in the box's units
    };
    struct Layout {
        std::vector<Line> lines;
        Rectangle bounds;     // what the lines cover, in the box's units; may exceed the box
        double fontSize = 0;  // the size used (smaller than asked for when shrunk to fit)
        bool fits = true;     // no line is wider than the box, no word was split, not too tall
        bool hasFont = false; // false when no font was found: nothing is drawn
    };
    struct Result {
        SurfacePtr surface; // ARGB8888, the box at the resolution (rounded up); null if nothing to draw
        Layout layout;
    };

    // `shrinkToFit` lowers the font size until the text fits the box, if it can.
    static Layout layout(const std::string& text, const TextFormat& format, double width, double height,
                         double resolution, bool shrinkToFit = false);
    static Result render(const std::string& text, const TextFormat& format, double width, double height,
                         double resolution, bool shrinkToFit = false);

    // The text with every malformed UTF-8 byte replaced by U+FFFD (for logs and JSON dumps).
    static std::string validUtf8(std::string_view text);

    // The size of the box in pixels: units × resolution rounded up, limited to what a texture holds.
    static int pixelExtent(double units, double resolution);
};

} // namespace engine
