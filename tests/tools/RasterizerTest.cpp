/*
 * Checks how SVG text becomes a bitmap: the size a document declares, the pixel size it is drawn
 * at, the colours written and the error for text that cannot be read. The declared size and the
 * drawn size are separate matters, since render() is told its extent by the caller and fits the
 * document into it.
 */
#include "tools/assetc/Rasterizer.h"

#include "tools/assetc/CompileError.h"

#include <gtest/gtest.h>

using assetc::Extent;
using assetc::Rasterizer;

TEST(RasterizerTest, ReadsTheDeclaredSize) {
    struct Case {
        const char* svg;
        std::optional<Extent> size;
    };
    // Width and height win over the viewBox, which only counts when they are missing, and then by
    // its size and not its 5, 5 origin. An inch is 96 units, as in CSS. With neither given there
    // is no size, which is an empty optional and not an error.
    const Case cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"/>)", Extent{100, 50}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 10 5"/>)",
         Extent{100, 50}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="5 5 30 40"/>)", Extent{30, 40}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="0.5in"/>)", Extent{96, 48}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        EXPECT_EQ(Rasterizer::intrinsicSize(c.svg, "test"), c.size);
    }
}

TEST(RasterizerTest, DrawsAtOnePointFourPixelsAnAuthoredUnit) {
    struct Case {
        Extent size;
        int width, height;
    };
    // Partly covered pixels at the edge are kept, whole ones are not doubled by rounding noise.
    const Case cases[] = {{{100, 50}, 140, 70}, {{10, 10}, 14, 14}, {{0.5, 3}, 1, 5}, {{33.3, 1}, 47, 2}};
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
    for (const Case& c : cases) {
        // The bitmap is the extent times 1.4, rounded up: 33.3 gives 46.62 and so 47 pixels, 0.5
        // gives 0.7 and so 1. The 10 by 10 size in the document plays no part.
        const assetc::Bitmap b = Rasterizer::render(svg, c.size, "test");
        EXPECT_EQ(b.width(), c.width) << c.size.width;
        EXPECT_EQ(b.height(), c.height) << c.size.height;
    }
}

TEST(RasterizerTest, FitsTheDocumentAndWritesStraightAlpha) {
    // The left half opaque red, the right half blue at half opacity, drawn at twice its size.
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
        <rect width="10" height="10" fill="#FF0000"/>
        <rect x="10" width="10" height="10" fill="#0000FF" fill-opacity="0.5"/></svg>)";
    const assetc::Bitmap b = Rasterizer::render(svg, {40, 20}, "test");
    ASSERT_EQ(b.width(), 56);
    ASSERT_EQ(b.height(), 28);
    // The bitmap is 56 pixels wide, so the colours meet at column 28. Columns 10 and 45 lie well
    // away from that edge and its blending.
    const std::uint8_t* red = b.pixel(10, 10);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    EXPECT_EQ(red[3], 255);
    const std::uint8_t* blue = b.pixel(45, 10);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255); // not premultiplied: full blue at half alpha
    // Half of 255 is 127.5, so rounding either way is accepted.
    EXPECT_NEAR(blue[3], 128, 1);
}

TEST(RasterizerTest, UnreadableDocumentsFailNamingThePart) {
    for (const char* svg : {"", "<svg", "not xml at all"}) {
        try {
            Rasterizer::render(svg, {10, 10}, "part img_bad");
            ADD_FAILURE() << "drew " << svg;
        } catch (const assetc::CompileError& e) {
            // The caller's label must open the message, as it is the only thing here that tells
            // which part was at fault.
            EXPECT_EQ(std::string(e.what()).rfind("part img_bad: ", 0), 0u) << e.what();
        }
    }
}
