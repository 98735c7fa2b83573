/*
 * Feeds small drawn pictures to the atlas packer and checks the page that comes back. The usual
 * path is picture() into add(), one pack(), then regionNamed() to find where a name landed, since
 * the position on the page is the packer's own choice. The tests cover trimming, the pixels around
 * a region, sharing of equal pictures, page size, independence of input order and the error for
 * pictures that do not fit. The last test hands a written-out region list to the description
 * writer and compares the whole XML text.
 */
#include "tools/assetc/AtlasPacker.h"

#include "tools/assetc/AtlasDescription.h"
#include "tools/assetc/CompileError.h"

#include <gtest/gtest.h>

using assetc::AtlasPacker;
using assetc::AtlasRegion;
using assetc::Bitmap;
using assetc::PixelBox;

namespace {

// A picture of the given size with an opaque block of one colour; the rest is clear.
Bitmap picture(int width, int height, PixelBox block, std::uint8_t red = 200) {
    // Pixels outside the block stay as the constructor leaves them; the trim tests rely on their
    // alpha being 0.
    Bitmap b(width, height);
    for (int y = block.y; y < block.y + block.height; ++y) {
        for (int x = block.x; x < block.x + block.width; ++x) {
            std::uint8_t* p = b.pixel(x, y);
            p[0] = red;
            // Green and blue follow the position, so a copy that is shifted or mirrored no longer
            // matches its source: (2, 3) holds 14 and 15, its neighbour (3, 3) holds 21 and 15.
            p[1] = static_cast<std::uint8_t>(x * 7);
            p[2] = static_cast<std::uint8_t>(y * 5);
            p[3] = 255;
        }
    }
    return b;
}

// The reference points into the page, so the page must outlive it. A name that was not packed
// throws, which gtest reports as a failure of the running test.
const AtlasRegion& regionNamed(const AtlasPacker::Page& page, const std::string& name) {
    for (const AtlasRegion& r : page.regions) {
        if (r.name == name) return r;
    }
    throw std::runtime_error("no region " + name);
}

// Compares all four channels, alpha included. The caller makes sure first that both positions lie
// inside their bitmaps.
bool samePixel(const Bitmap& a, int ax, int ay, const Bitmap& b, int bx, int by) {
    return std::equal(a.pixel(ax, ay), a.pixel(ax, ay) + 4, b.pixel(bx, by));
}

} // namespace

TEST(AtlasPackerTest, TrimsToOpaquePixelsAndKeepsTheFrame) {
    struct Case {
        const char* what;
        int width, height;
        PixelBox block;
        PixelBox expectedSize; // x, y: the trim offset; width, height: the region's size
        bool trimmed;
    };
    // The first case paints x 2 to 5 and y 3 to 4, so a 4 × 2 region is left at offset (2, 3) of a
    // 10 × 8 frame. The third has offset (0, 0) and still counts as trimmed, so the offset alone
    // cannot decide that. The last block is empty and paints nothing, yet a 1 × 1 region must
    // remain.
    const Case cases[] = {
        {"margin on every side", 10, 8, {2, 3, 4, 2}, {2, 3, 4, 2}, true},
        {"opaque to the edges", 6, 6, {0, 0, 6, 6}, {0, 0, 6, 6}, false},
        {"clear only at the right", 9, 4, {0, 0, 5, 4}, {0, 0, 5, 4}, true},
        {"nothing opaque keeps one pixel", 7, 5, {0, 0, 0, 0}, {0, 0, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasPacker packer;
        packer.add("img_a", picture(c.width, c.height, c.block));
        const AtlasPacker::Page page = packer.pack();
        const AtlasRegion& r = regionNamed(page, "img_a");
        EXPECT_EQ(r.trimX, c.expectedSize.x);
        EXPECT_EQ(r.trimY, c.expectedSize.y);
        EXPECT_EQ(r.box.width, c.expectedSize.width);
        EXPECT_EQ(r.box.height, c.expectedSize.height);
        EXPECT_EQ(r.frameWidth, c.width);
        EXPECT_EQ(r.frameHeight, c.height);
        EXPECT_EQ(r.trimmed(), c.trimmed);
    }
}

TEST(AtlasPackerTest, RegionsHoldTheirPixelsWithAnExtrudedEdgeAndAClearGap) {
    AtlasPacker packer;
    std::vector<std::pair<std::string, Bitmap>> sources;
    for (int i = 0; i < 12; ++i) {
        // The steps 7 and 11 spread the sizes from 5 to 26 wide and 4 to 21 high: picture 3 is 26
        // × 18, picture 4 is 10 × 10. No two are equal, so none may share a region.
        const int w = 5 + (i * 7) % 23, h = 4 + (i * 11) % 19;
        sources.emplace_back("img_" + std::to_string(i),
                             picture(w, h, {0, 0, w, h}, static_cast<std::uint8_t>(i * 20)));
        packer.add(sources.back().first, sources.back().second);
    }
    const AtlasPacker::Page page = packer.pack();
    const Bitmap& px = page.pixels;
    ASSERT_EQ(page.regions.size(), sources.size());

    for (const auto& [name, source] : sources) {
        SCOPED_TRACE(name);
        const PixelBox b = regionNamed(page, name).box;
        // These bounds must stop the test when broken, because the loops below read up to 2 pixels
        // outside the box and would otherwise leave the page.
        ASSERT_GE(b.x, AtlasPacker::kPadding);
        ASSERT_GE(b.y, AtlasPacker::kPadding);
        ASSERT_LE(b.x + b.width + AtlasPacker::kPadding, px.width());
        ASSERT_LE(b.y + b.height + AtlasPacker::kPadding, px.height());
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x)
                ASSERT_TRUE(samePixel(px, b.x + x, b.y + y, source, x, y));
        }
        // One ring repeats the edge, corners included; the ring outside it is clear.
        for (int x = -1; x <= b.width; ++x) {
            // The clamp picks the nearest source column: x = -1 takes column 0 and x = width takes
            // the last one, which makes the ring's corners repeat the picture's corner pixels.
            const int sx = std::clamp(x, 0, b.width - 1);
            EXPECT_TRUE(samePixel(px, b.x + x, b.y - 1, source, sx, 0));
            EXPECT_TRUE(samePixel(px, b.x + x, b.y + b.height, source, sx, b.height - 1));
            EXPECT_EQ(px.pixel(b.x + x, b.y - 2)[3], 0);
            EXPECT_EQ(px.pixel(b.x + x, b.y + b.height + 1)[3], 0);
        }
        // The left and right sides need only the picture's own rows, as the loop above has already
        // covered the corners of the inner ring.
        for (int y = 0; y < b.height; ++y) {
            EXPECT_TRUE(samePixel(px, b.x - 1, b.y + y, source, 0, y));
            EXPECT_TRUE(samePixel(px, b.x + b.width, b.y + y, source, b.width - 1, y));
            EXPECT_EQ(px.pixel(b.x - 2, b.y + y)[3], 0);
            EXPECT_EQ(px.pixel(b.x + b.width + 1, b.y + y)[3], 0);
        }
    }
    // Padded cells never overlap.
    for (std::size_t i = 0; i < page.regions.size(); ++i) {
        for (std::size_t j = i + 1; j < page.regions.size(); ++j) {
            const PixelBox a = page.regions[i].box, b = page.regions[j].box;
            const int p = AtlasPacker::kPadding;
            // Two cells are apart if a gap separates them on at least one axis. Cells may touch:
            // with a padding of 2, a box ending at 10 and one starting at 14 give 12 <= 12.
            const bool apart = a.x + a.width + p <= b.x - p || b.x + b.width + p <= a.x - p ||
                               a.y + a.height + p <= b.y - p || b.y + b.height + p <= a.y - p;
            EXPECT_TRUE(apart) << page.regions[i].name << " and " << page.regions[j].name;
        }
    }
}

TEST(AtlasPackerTest, EqualPicturesAndAliasesShareOneRegion) {
    AtlasPacker packer;
    // Trimming cuts both pictures to the same 8 × 8 block at offset (1, 1) in the same colours, so
    // one place on the page can serve both names.
    packer.add("img_a", picture(10, 10, {1, 1, 8, 8}));
    packer.add("img_b", picture(10, 10, {1, 1, 8, 8}));
    packer.add("img_c", picture(10, 10, {1, 1, 8, 8}, 10)); // other colour
    packer.add("img_d", picture(12, 12, {2, 2, 8, 8}));     // same pixels, other frame
    // An alias gets a region entry under its own name that repeats the box of its target.
    packer.addAlias("s9_a", "img_a");
    const AtlasPacker::Page page = packer.pack();
    EXPECT_EQ(regionNamed(page, "img_a").box, regionNamed(page, "img_b").box);
    EXPECT_EQ(regionNamed(page, "img_a").box, regionNamed(page, "s9_a").box);
    EXPECT_NE(regionNamed(page, "img_a").box, regionNamed(page, "img_c").box);
    EXPECT_NE(regionNamed(page, "img_a").box, regionNamed(page, "img_d").box);
    // The target must already be known when the alias is added; the fault comes from this call and
    // does not wait for a pack().
    EXPECT_THROW(packer.addAlias("s9_x", "img_none"), assetc::CompileError);
}

TEST(AtlasPackerTest, PageIsTheSmallestPowerOfTwoThatHolds) {
    struct Case {
        int side;
        int count;
        int width, height;
    };
    // Cells are the picture plus 2 pixels of padding on each side.
    const Case cases[] = {
        {12, 1, 16, 16}, {13, 1, 32, 32}, {12, 2, 32, 16}, {12, 4, 32, 32}, {28, 3, 64, 64}};
    // A side of 12 makes a cell of 16 and fills a 16 × 16 page exactly, while 13 makes 17 and
    // needs 32. Two cells of 16 give 32 × 16, so a page need not be square and its width doubles
    // first. Three cells of 32 do not fit on 64 × 32 and take 64 × 64.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " × " + std::to_string(c.side));
        AtlasPacker packer;
        // The index goes in as the red value to keep pictures of one size distinct; equal ones
        // would share a region and take the room of one.
        for (int i = 0; i < c.count; ++i) {
            packer.add("img_" + std::to_string(i),
                       picture(c.side, c.side, {0, 0, c.side, c.side}, static_cast<std::uint8_t>(i)));
        }
        const AtlasPacker::Page page = packer.pack();
        EXPECT_EQ(page.pixels.width(), c.width);
        EXPECT_EQ(page.pixels.height(), c.height);
    }
}

TEST(AtlasPackerTest, TheOrderPicturesComeInDoesNotChangeThePage) {
    std::vector<std::pair<std::string, Bitmap>> sources;
    for (int i = 0; i < 9; ++i) {
        // Several of equal size, which the packer's own sort may put in any order.
        const int w = 6 + (i % 3) * 4, h = 6 + (i % 2) * 4;
        // Sizes repeat after six pictures: img_0 and img_6 are both 6 × 6. Their red values
        // differ, so they stay two regions whose order has to be settled by something other than
        // size or input order.
        sources.emplace_back("img_" + std::to_string(i),
                             picture(w, h, {0, 0, w, h}, static_cast<std::uint8_t>(i * 25)));
    }
    AtlasPacker forward, backward;
    for (const auto& [name, b] : sources)
        forward.add(name, b);
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        backward.add(it->first, it->second);
    const AtlasPacker::Page a = forward.pack(), b = backward.pack();
    EXPECT_EQ(a.regions, b.regions);
    EXPECT_TRUE(a.pixels == b.pixels);
    // Comparing the two pages shows only that they agree; this shows that the common order is by
    // name.
    EXPECT_TRUE(std::is_sorted(a.regions.begin(), a.regions.end(),
                               [](const AtlasRegion& x, const AtlasRegion& y) { return x.name < y.name; }));
}

TEST(AtlasPackerTest, PicturesThatDoNotFitNameTheLargestAndSuggestBig) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> squares;
        const char* largest;
    };
    // Padding counts towards the limit: a side of 30 makes a cell of 34, and two of those already
    // need 68 of the 64 pixels. The largest picture stands in the middle of the second list, so
    // naming the first or last one added would not pass.
    const Case cases[] = {
        {"one picture wider than the page", {{"img_small", 10}, {"img_huge", 70}}, "img_huge (70 × 70 px)"},
        {"too many together",
         {{"img_a", 30}, {"img_b", 30}, {"img_c", 31}, {"img_d", 30}, {"img_e", 30}},
         "the largest are img_c (31 × 31 px)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasPacker packer;
        for (const auto& [name, side] : c.squares)
            packer.add(name, picture(side, side, {0, 0, side, side}));
        try {
            // The argument caps the page's side, which lets small pictures reach the limit.
            packer.pack(64);
            ADD_FAILURE() << "packed";
        } catch (const assetc::CompileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.largest), std::string::npos) << message;
            EXPECT_NE(message.find("64 × 64"), std::string::npos) << message;
            EXPECT_NE(message.find("\"big\": true"), std::string::npos) << message;
        }
    }
}

TEST(AtlasDescriptionTest, WritesFrameAttributesOnlyForTrimmedRegions) {
    // The fields run box, trim offset, frame size. img_a lost 4 pixels at the left and 2 at the
    // top of a 148 × 126 frame, which is written as frameX -4 and frameY -2; the box of img_b
    // fills its 10 × 10 frame, so it gets no frame attributes.
    const std::vector<AtlasRegion> regions = {
        {"img_a", {2, 2, 140, 120}, 4, 2, 148, 126},
        {"img_b", {146, 2, 10, 10}, 0, 0, 10, 10},
    };
    EXPECT_EQ(assetc::AtlasDescription::write("Lib.png", regions),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<TextureAtlas imagePath=\"Lib.png\" scale=\"2\">\n"
              "  <SubTexture name=\"img_a\" x=\"2\" y=\"2\" width=\"140\" height=\"120\" frameX=\"-4\" "
              "frameY=\"-2\" "
              "frameWidth=\"148\" frameHeight=\"126\"/>\n"
              "  <SubTexture name=\"img_b\" x=\"146\" y=\"2\" width=\"10\" height=\"10\"/>\n"
              "</TextureAtlas>\n");
}
