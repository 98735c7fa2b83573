/*
 * Reads icons from a small set on disk and checks the SVG text that svg() builds for a name. Size
 * and flipping are checked by passing that text on to the rasterizer and looking at the result,
 * the faults by their messages.
 */
#include "tools/assetc/IconSet.h"

#include "tools/assetc/CompileError.h"
#include "tools/assetc/Rasterizer.h"

#include <gtest/gtest.h>

using assetc::IconSet;

namespace {

// A small icon set in the npm package's layout (tests/fixtures/icons/icons.json).
const std::filesystem::path kIcons = std::filesystem::path(ASSETC_FIXTURES) / "icons";

// Turns the outcome into a string, so a call that raises nothing shows up as "no error" in the
// comparison.
std::string failure(IconSet& set, const std::string& name) {
    try {
        set.svg(name);
    } catch (const assetc::CompileError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(IconSetTest, WrapsTheBodyInTheIconsBox) {
    IconSet set(kIcons);
    const std::string svg = set.svg("block");
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos) << svg;
    EXPECT_EQ(assetc::Rasterizer::intrinsicSize(svg, "icon"), (assetc::Extent{32, 32}));
    // Its own height wins over the set's.
    EXPECT_EQ(assetc::Rasterizer::intrinsicSize(set.svg("tall"), "icon"), (assetc::Extent{32, 40}));
}

TEST(IconSetTest, AliasesFlipTheirParent) {
    IconSet set(kIcons);
    // "block" fills the left half green; its flipped alias fills the right half.
    const assetc::Bitmap plain = assetc::Rasterizer::render(set.svg("block"), {20, 20}, "icon");
    const assetc::Bitmap flipped = assetc::Rasterizer::render(set.svg("block-flipped"), {20, 20}, "icon");
    // Column width - 4 mirrors column 3, and both lie well away from the middle, where the two
    // halves meet and pixels may be blended.
    const int left = 3, right = plain.width() - 4, y = plain.height() / 2;
    EXPECT_EQ(plain.pixel(left, y)[3], 255);
    EXPECT_EQ(plain.pixel(right, y)[3], 0);
    EXPECT_EQ(flipped.pixel(left, y)[3], 0);
    EXPECT_EQ(flipped.pixel(right, y)[3], 255);
    EXPECT_EQ(flipped.pixel(right, y)[1], plain.pixel(left, y)[1]);
}

TEST(IconSetTest, FaultsNameTheIcon) {
    IconSet set(kIcons);
    EXPECT_EQ(failure(set, "no-such-icon"), "icon no-such-icon does not exist in Fluent Emoji Flat");
    EXPECT_EQ(failure(set, "loop-a"), "icon loop-a does not exist in Fluent Emoji Flat");
    // Building a set on a folder that is not there, or on no folder, must not throw; the fault
    // comes with the first icon asked for.
    IconSet missing(kIcons / "nowhere");
    EXPECT_NE(failure(missing, "block").find("no icon set at "), std::string::npos);
    IconSet none({});
    EXPECT_EQ(failure(none, "block"), "no icon set given (--icons)");
}
