/*
 * Checks an image cut into nine parts at three levels: the rectangles it computes, the size and
 * change count seen through its setters, and the pixels it draws. The two table tests call
 * computeParts without any renderer and compare one axis at a time through expectGrid. The drawing
 * tests use a fixture that puts a software renderer over a memory surface and registers it in
 * RenderContext for the length of the test. Its draw method paints one object, after which rgbAt
 * reads the result from the surface.
 */
#include "engine/display/Scale9Image.h"

#include "engine/display/Sprite.h"
#include "engine/render/Painter.h"

#include <SDL.h>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace engine {
namespace {

using Edges = std::array<double, 4>; // where the three spans of one axis start and end

// Parts are stored row by row, so row 1, column 2 is part 5. Neighbouring parts are checked
// against the same edge value, which rules out gaps and overlaps, and an empty span shows up as
// two equal edges.
void expectGrid(const Scale9Image::Parts& parts, const Edges& xs, const Edges& ys, bool source) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE("part " + std::to_string(row * 3 + col));
            const Rectangle& r = source ? parts[row * 3 + col].source : parts[row * 3 + col].dest;
            EXPECT_DOUBLE_EQ(r.x, xs[col]);
            EXPECT_DOUBLE_EQ(r.right(), xs[col + 1]);
            EXPECT_DOUBLE_EQ(r.y, ys[row]);
            EXPECT_DOUBLE_EQ(r.bottom(), ys[row + 1]);
        }
    }
}

// All on a 30 × 30 texture.
TEST(Scale9ImageTest, SourcesSplitTheTextureAtTheGrid) {
    struct Case {
        const char* name;
        Rectangle grid;
        Edges x, y;
    };
    // Grid edges are clamped to the texture: x 20 with width 50 would end at 70 but stops at 30,
    // leaving the last column empty. A grid from -5 to 5 starts at 0 and keeps its right edge at
    // 5. A negative size counts as zero, so both inner edges fall on 10.
    const Case cases[] = {
        {"centred", {10, 10, 10, 10}, {0, 10, 20, 30}, {0, 10, 20, 30}},
        {"uneven", {5, 10, 15, 5}, {0, 5, 20, 30}, {0, 10, 15, 30}},
        {"past the texture", {20, 25, 50, 50}, {0, 20, 30, 30}, {0, 25, 30, 30}},
        {"before the texture", {-5, -5, 10, 40}, {0, 0, 5, 30}, {0, 0, 30, 30}},
        {"negative size", {10, 10, -4, -4}, {0, 10, 10, 30}, {0, 10, 10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectGrid(Scale9Image::computeParts(30, 30, c.grid, 90, 60), c.x, c.y, true);
    }
}

TEST(Scale9ImageTest, DestinationsKeepTheCornersOrShrinkThemInProportion) {
    struct Case {
        const char* name;
        Rectangle grid;
        double width, height;
        Edges x, y;
    };
    // The uneven grid leaves margins of 5 on the left, 10 on the right, 10 at the top and 15 at
    // the bottom.
    const Rectangle centred{10, 10, 10, 10}, uneven{5, 10, 15, 5};
    // Each axis is fitted on its own. Margins keep their size while they fit; otherwise the middle
    // is empty and they share the length in proportion. Uneven at width 9: margins 5 + 10 = 15,
    // factor 9 / 15 = 0.6, giving 3 and 6, so the edges are 0, 3, 3, 9. A negative or NaN size
    // collapses the axis to zero.
    const Case cases[] = {
        {"larger", centred, 90, 60, {0, 10, 80, 90}, {0, 10, 50, 60}},
        {"own size", centred, 30, 30, {0, 10, 20, 30}, {0, 10, 20, 30}},
        {"just the corners", centred, 20, 20, {0, 10, 10, 20}, {0, 10, 10, 20}},
        {"smaller", centred, 10, 4, {0, 5, 5, 10}, {0, 2, 2, 4}},
        {"uneven, narrow", uneven, 9, 50, {0, 3, 3, 9}, {0, 10, 35, 50}},
        {"uneven, wide", uneven, 100, 20, {0, 5, 90, 100}, {0, 8, 8, 20}},
        {"no size", centred, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"bad size", centred, -10, std::nan(""), {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectGrid(Scale9Image::computeParts(30, 30, c.grid, c.width, c.height), c.x, c.y, false);
    }
}

TEST(Scale9ImageTest, SizeIsTheTexturesUntilSetAndSettingItKeepsTheScale) {
    auto small = Texture::solid(30, 20, 0xFFFFFFFF);
    auto image = Scale9Image::create(small, {10, 5, 10, 10});
    auto parent = Sprite::create();
    parent->addChild(image);
    EXPECT_DOUBLE_EQ(image->width(), 30);
    EXPECT_DOUBLE_EQ(image->height(), 20);

    image->setWidth(100);
    EXPECT_DOUBLE_EQ(image->scaleX(), 1);
    EXPECT_DOUBLE_EQ(image->width(), 100);
    Rectangle b = image->getBounds(image.get());
    EXPECT_DOUBLE_EQ(b.width, 100);
    EXPECT_DOUBLE_EQ(b.height, 20);
    // The point lies beyond the 30-point texture but inside the 100 × 20 box, so hit testing has
    // to follow the size that was set.
    EXPECT_EQ(image->hitTest({99, 19}), image.get());

    // A new texture keeps the width that was set; the height still follows the texture.
    image->setTexture(Texture::solid(40, 50, 0xFFFFFFFF));
    EXPECT_DOUBLE_EQ(image->width(), 100);
    EXPECT_DOUBLE_EQ(image->height(), 50);

    image->setScale(2);
    // Height includes the scale, so 60 at scale 2 is stored as a box height of 30 and the scale
    // stays as it was.
    image->setHeight(60);
    EXPECT_DOUBLE_EQ(image->scaleY(), 2);
    EXPECT_DOUBLE_EQ(image->boxHeight(), 30);
    EXPECT_DOUBLE_EQ(image->height(), 60);
}

TEST(Scale9ImageTest, VisibleChangesAreReported) {
    auto image = Scale9Image::create(Texture::solid(30, 30, 0xFFFFFFFF), {10, 10, 10, 10});
    auto revision = DisplayObject::revision();
    // Setting the grid it already has, or white on an untinted image, must leave the revision
    // alone.
    image->setScale9Grid({10, 10, 10, 10});
    image->setColor(0xFFFFFF);
    EXPECT_EQ(DisplayObject::revision(), revision);
    image->setScale9Grid({5, 5, 20, 20});
    EXPECT_GT(DisplayObject::revision(), revision);
    // The revision is read again before each change, so each setter has to raise it by itself.
    revision = DisplayObject::revision();
    image->setColor(0x123456);
    EXPECT_GT(DisplayObject::revision(), revision);
    revision = DisplayObject::revision();
    image->setWidth(80);
    EXPECT_GT(DisplayObject::revision(), revision);
}

// A 30 × 30 texture: red 10-point corners, green edges, blue centre.
TexturePtr nineColours() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    // Green goes down first and the corners and centre are painted over it, so what stays green is
    // the four edges.
    SDL_FillRect(s, nullptr, 0xFF00FF00);
    for (int cy : {0, 20}) {
        for (int cx : {0, 20}) {
            SDL_Rect corner{cx, cy, 10, 10};
            SDL_FillRect(s, &corner, 0xFFFF0000);
        }
    }
    SDL_Rect centre{10, 10, 10, 10};
    SDL_FillRect(s, &centre, 0xFF0000FF);
    auto t = Texture::fromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

class Scale9Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        _target = SDL_CreateRGBSurfaceWithFormat(0, 90, 60, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(_target, nullptr);
        _renderer = SDL_CreateSoftwareRenderer(_target);
        ASSERT_NE(_renderer, nullptr);
        RenderContext::setRenderer(_renderer);
    }
    // Runs even when an assertion in SetUp failed, hence the null checks. The renderer goes before
    // the surface because it draws into that surface.
    void TearDown() override {
        RenderContext::setRenderer(nullptr);
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_target) SDL_FreeSurface(_target);
    }
    // Clears the surface first, so a pixel that nothing drew reads as 0x000000. SDL may queue
    // drawing commands; presenting flushes them to the surface before rgbAt looks at it.
    Painter::Stats draw(const DisplayObject& object) {
        SDL_FillRect(_target, nullptr, 0);
        Painter painter(_renderer);
        painter.begin({});
        painter.drawObject(object);
        painter.finish();
        SDL_RenderPresent(_renderer);
        return painter.stats();
    }
    Uint32 rgbAt(int x, int y) const {
        // Pitch is in bytes and may include padding, so the row is found on a byte pointer and the
        // column on a 32-bit one. The mask drops alpha.
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(_target->pixels) +
                                               y * _target->pitch)[x] &
               0xFFFFFF;
    }
    SDL_Surface* _target = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

TEST_F(Scale9Drawing, CornersKeepTheirPixelsWhenStretched) {
    auto image = Scale9Image::create(nineColours(), {10, 10, 10, 10});
    image->setWidth(90);
    image->setHeight(60);
    EXPECT_EQ(draw(*image).quads, 9);
    struct Probe {
        int x, y;
        Uint32 rgb;
    };
    // The seams fall at x 10 and 80 and at y 10 and 50. The probes stay a few pixels clear of
    // them, yet near enough to notice a corner that was stretched with the rest.
    const Probe probes[] = {
        {5, 5, 0xFF0000},   {84, 5, 0xFF0000},  {5, 54, 0xFF0000},  {84, 54, 0xFF0000}, // corners
        {12, 5, 0x00FF00},  {77, 5, 0x00FF00},  {45, 55, 0x00FF00},                     // top, bottom
        {5, 30, 0x00FF00},  {85, 30, 0x00FF00},                                         // left, right
        {12, 12, 0x0000FF}, {77, 47, 0x0000FF}, {45, 30, 0x0000FF},                     // centre
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(rgbAt(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
    }

    image->setColor(0x00FF00); // the tint multiplies: red turns black, green stays
    draw(*image);
    EXPECT_EQ(rgbAt(5, 5), 0x000000u);
    EXPECT_EQ(rgbAt(45, 5), 0x00FF00u);
}

TEST_F(Scale9Drawing, ShrunkImageDrawsOnlyTheCorners) {
    auto image = Scale9Image::create(nineColours(), {10, 10, 10, 10});
    image->setWidth(10);
    image->setHeight(10);
    // Margins of 10 + 10 are halved to fit 10 points, which leaves the middle row and column
    // empty. Those five parts produce no quads.
    EXPECT_EQ(draw(*image).quads, 4);
    EXPECT_EQ(rgbAt(2, 2), 0xFF0000u);
    EXPECT_EQ(rgbAt(7, 7), 0xFF0000u);
    EXPECT_EQ(rgbAt(12, 12), 0x000000u); // nothing past the image
}

} // namespace
} // namespace engine
