#pragma once

#include "tools/assetc/Rasterizer.h"

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace assetc {

// Builds one SVG document out of many: each part becomes a nested <svg> fitted into its box,
// inside <g transform> groups that place it. Parts keep their own drawing; their ids are renamed
// so that two parts (or one part placed twice) never refer to each other's gradients or clips.
class SvgComposer {
public:
    // An empty document `size` units large. A `corner` radius above 0 clips everything in the
    // document to a rectangle with corners that round.
    SvgComposer(Extent size, double corner);

    // A group inside the innermost open one; what follows goes into it until close(). `transform`
    // is an SVG transform list; `color` (empty for none) sets currentColor for what is inside.
    void open(const std::string& transform, const std::string& color);
    void close();

    // A standalone SVG document with its top-left corner at (0, 0) of the innermost group, fitted
    // into `size`. `ownSize` is the document's own width and height, used as its view box when it
    // has none. Throws CompileError starting with `what` when it is not a usable SVG.
    void place(const std::string& svg, Extent size, Extent ownSize, const std::string& what);

    // The document as text; the same calls always give the same text.
    std::string text() const;

    // A number as transforms and sizes write it: at most 10 significant digits, no exponent noise.
    static std::string number(double v);

private:
    pugi::xml_document _doc;
    std::vector<pugi::xml_node> _open;
    int _parts = 0;
};

} // namespace assetc
