/*
 * Compiles picture lists to PNG files and checks the result by decoding it and looking at single
 * pixels. The tests for good output share one compiled fixture list and give their points in
 * canvas units, which a helper turns into pixels. The fault test writes a small list and its SVG
 * files into a temporary folder for each case and compares the start of the error message, which
 * must name the picture or group and the layer.
 */
#include "tools/assetc/PictureCompiler.h"

#include "PngPixels.h"
#include "support/TempFolder.h"
#include "tools/assetc/CompileError.h"

#include <cstdio>
#include <gtest/gtest.h>

using assetc::PackageFiles;
using assetc::PictureCompiler;

namespace {

const std::filesystem::path kFixtureRoot = ASSETC_FIXTURES;
const std::filesystem::path kPictures = ASSETC_PICTURE_FIXTURES;

// Only the list changes between tests. The kit and icon folders are always the fixture ones, so a
// list written to a temporary folder can still name them, while its "svg" files lie beside the
// list.
PictureCompiler compilerFor(const std::filesystem::path& list) {
    return PictureCompiler({list, kFixtureRoot / "kit", kFixtureRoot / "icons"});
}

// tests/tools/fixtures/pictures/pictures.json, compiled once.
const PackageFiles& compiledPictures() {
    // The static is filled on the first call, so the tests that use it pay for one compile. If
    // compile() throws, the static stays unset and the next caller tries again.
    static const PackageFiles files = compilerFor(kPictures / "pictures.json").compile();
    return files;
}

// A name that was not compiled makes at() throw, so a misspelt picture fails its test instead of
// giving an empty image.
PngPixels picture(const std::string& name) { return PngPixels::decode(compiledPictures().at(name)); }

// The pixel under a point given in canvas units, as "#RRGGBBAA".
std::string colourAt(const PngPixels& pixels, double x, double y) {
    // There are two pixels to a unit and the cast drops the fraction: x = 36.5 reads column 73.
    // PngPixels::at does not check its range, so the point must lie inside the picture.
    const auto rgba = pixels.at(static_cast<int>(x * 2), static_cast<int>(y * 2));
    // Ten characters hold the '#', eight hex digits and the closing zero.
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", rgba[0], rgba[1], rgba[2], rgba[3]);
    return text;
}

} // namespace

TEST(PictureCompilerTest, DrawsEveryPictureAtTwoPixelsAUnit) {
    std::vector<std::pair<std::string, std::pair<int, int>>> sizes;
    for (const auto& [name, png] : compiledPictures()) {
        const PngPixels pixels = PngPixels::decode(png);
        sizes.push_back({name, {pixels.width, pixels.height}});
    }
    using Size = std::pair<int, int>;
    // These are pixels: 40 by 20 is a canvas of 20 by 10 units, and 80 by 40 one of 40 by 20.
    EXPECT_EQ(sizes, (std::vector<std::pair<std::string, Size>>{{"round.png", {40, 20}},
                                                                {"sheet/layers.png", {80, 40}}}));
}

TEST(PictureCompilerTest, PlacesEveryLayerWhereItSays) {
    const PngPixels sheet = picture("sheet/layers.png");
    // This has to stop the test, because a picture that failed to decode has no pixels and the
    // reads below would run outside its buffer.
    ASSERT_EQ(sheet.width, 80);
    const char *green = "#00FF00FF", *red = "#FF0000FF", *blue = "#0000FFFF", *magenta = "#FF00FFFF";
    struct Case {
        const char* what;
        double x, y; // canvas units
        const char* colour;
    };
    // The green tile is the background, so green at a point means that no other layer painted
    // there. The checks come in pairs, one point inside a shape and one just outside. The two
    // clipped parts keep opposite sides: red shows at 2.5 and is cut at 7.5, blue shows at 27.5
    // and is cut at 22.5. If the second part took the first one's clip, the blue pair would fail.
    const Case cases[] = {
        {"the tile takes the layer's colour", 15, 5, green},
        {"a clip keeps to its own part", 2.5, 5, red},
        {"beside it, the clip cuts", 7.5, 5, green},
        {"a second part with the same clip id keeps its own clip", 27.5, 5, blue},
        {"and not the first part's", 22.5, 5, green},
        {"a bar turned 90 degrees on its corner, at half size", 9, 12.5, magenta},
        {"nothing where the bar would lie unturned", 12, 11, green},
        {"nothing past its half length", 9, 17, green},
        {"an icon at its size", 32, 15, "#00D26AFF"},
        {"a kit file at a tenth of its size", 36.5, 6.5, "#FF99AAFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(colourAt(sheet, c.x, c.y), c.colour);
    }
}

TEST(PictureCompilerTest, RoundsTheCorners) {
    const PngPixels round = picture("round.png");
    ASSERT_EQ(round.width, 40);
    // Position 7 of "#RRGGBBAA" is where the alpha digits begin. Only alpha is compared in the
    // corners, since the colour of a fully transparent pixel means nothing.
    EXPECT_EQ(colourAt(round, 0, 0).substr(7), "00");
    // The point (19.5, 9.5) is pixel (39, 19), the last one of the picture.
    EXPECT_EQ(colourAt(round, 19.5, 9.5).substr(7), "00");
    // The middles of the top and left edges must stay opaque, which shows that the rounding takes
    // the corners only and does not shrink the whole shape.
    EXPECT_EQ(colourAt(round, 10, 0), "#000000FF");
    EXPECT_EQ(colourAt(round, 0, 5), "#000000FF");
}

TEST(PictureCompilerTest, FaultsNameThePictureAndTheLayer) {
    struct Case {
        const char* layers;  // of the picture "icon/1.png", or the whole list when it starts with '{'
        const char* message; // what the message starts with
    };
    // Layers are counted from 1, so the unknown icon in the second case is reported as layer 2.
    // The last two lists have no pictures at all, which shows that groups are checked even when
    // nothing uses them. For the cycle, a uses b in its layer and b uses a in its second one,
    // giving the path a → b → a.
    const Case cases[] = {
        {R"([{"svg": "tile.svg", "rotaton": 10}])", R"(picture icon/1.png layer 1: unknown key "rotaton")"},
        {R"([{"svg": "tile.svg"}, {"icon": "no-such-icon"}])",
         "picture icon/1.png layer 2: icon no-such-icon does not exist in Fluent Emoji Flat"},
        {R"([{"svg": "nothing.svg"}])", "picture icon/1.png layer 1: no file nothing.svg ("},
        {R"([{"kit": "shapes/nothing.svg"}])",
         "picture icon/1.png layer 1: no kit file shapes/nothing.svg ("},
        {R"([{"svg": "tile.svg", "kit": "shapes/diamond.svg"}])",
         R"(picture icon/1.png layer 1: give exactly one of "svg", "kit", "icon" and "use")"},
        {R"([{"svg": "tile.svg", "color": "green"}])",
         R"(picture icon/1.png layer 1: "color" must be "#RRGGBB")"},
        {R"([{"svg": "tile.svg", "scale": 2, "scaleX": 1}])",
         R"(picture icon/1.png layer 1: give "scale" or "scaleX"/"scaleY", not both)"},
        {R"([{"svg": "tile.svg", "x": "10"}])", R"(picture icon/1.png layer 1: "x" must be a number)"},
        {R"([{"use": "nobody"}])", "picture icon/1.png layer 1: uses group nobody, which does not exist"},
        {R"([{"svg": "styled.svg"}])", "picture icon/1.png layer 1 (styled.svg): has a <style> sheet"},
        {R"([{"svg": "broken.svg"}])", "picture icon/1.png layer 1 (broken.svg): not a readable SVG"},
        {R"({"pictures": {"icon/1.png": {"layers": []}}})", R"(picture icon/1.png: needs a "size")"},
        {R"({"pictures": {"icon/1.jpg": {"size": [10, 10], "layers": []}}})",
         "picture icon/1.jpg: the name must be a path"},
        {R"({"pictures": {"../1.png": {"size": [10, 10], "layers": []}}})",
         "picture ../1.png: the name must be a path"},
        {R"({"pictures": {"icon//1.png": {"size": [10, 10], "layers": []}}})",
         "picture icon//1.png: the name must be a path"},
        {R"({"pictures": {"a.png": {"size": [5000, 10], "layers": []}}})",
         "picture a.png: 5000 × 10 units is too large"},
        {R"({"pictures": {}, "group": {}})", R"(list.json: unknown key "group")"},
        {R"({"pictures": {}, "groups": {"a": [{"use": "b"}], "b": [{"svg": "tile.svg"}, {"use": "a"}]}})",
         "group a contains itself (a → b → a)"},
        {R"({"pictures": {}, "groups": {"a": [{"svg": "tile.svg", "sise": [1, 1]}]}})",
         R"(group a layer 1: unknown key "sise")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        TempFolder folder;
        folder.write("tile.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
        folder.write(
            "styled.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><style>rect{}</style></svg>)");
        // The tag is never closed, so the file exists but cannot be parsed, which must read
        // differently from a missing file.
        folder.write("broken.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4")");
        // A bare layer array is wrapped into a list with one picture of 20 by 20 units. The three
        // closing braces end the picture, the "pictures" object and the list.
        const std::string list = c.layers[0] == '{'
                                     ? std::string(c.layers)
                                     : R"({"pictures": {"icon/1.png": {"size": [20, 20], "layers": )" +
                                           std::string(c.layers) + "}}}";
        PictureCompiler compiler = compilerFor(folder.write("list.json", list));
        try {
            compiler.compile();
            ADD_FAILURE() << "compiled";
        } catch (const assetc::CompileError& e) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // "starts with" test. Expected texts that end in an opening bracket leave the rest of
            // the message unchecked.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}
