#include "BootPicture.h"

#include "PngPixels.h"

#include <gtest/gtest.h>

// The picture as the program gets it: a portrait PNG at 2 pixels a unit of its 360 × 640 units,
// opaque to every edge, so that the bands beside it on a wider screen can take its edge colours.
TEST(BootPictureTest, IsAnOpaquePortraitPng) {
    const PngPixels pixels = PngPixels::decode(wugo::bootPicturePng());
    ASSERT_EQ(pixels.width, 720);
    ASSERT_EQ(pixels.height, 1280);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x : {0, 1, pixels.width - 2, pixels.width - 1})
            ASSERT_EQ(pixels.at(x, y)[3], 255) << x << ", " << y;
    }
    for (int x = 0; x < pixels.width; ++x) {
        for (int y : {0, pixels.height - 1})
            ASSERT_EQ(pixels.at(x, y)[3], 255) << x << ", " << y;
    }
}
