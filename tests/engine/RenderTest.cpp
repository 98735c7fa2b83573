/*
 * Draws small display trees through Painter into a surface in memory and compares single pixels
 * with colours worked out by hand; picture loading, prefetching, render textures and the packed
 * alpha of pictures are tested along the way. RenderFixture makes the surface, renderer, painter
 * and stage anew for each test that uses it: the test hangs objects under the stage, calls
 * paint(), then reads pixel() from that same surface. The suite names for rendering, batching,
 * blending, filters and render textures are aliases of this one fixture. RenderContext is state
 * shared by the whole process, so the fixture sets its renderer and clears it again, and tests
 * that turn deferred decoding on turn it off before they end.
 */
#include "engine/display/Image.h"
#include "engine/display/Quad.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/render/BlurFilter.h"
#include "engine/render/ColorMatrixFilter.h"
#include "engine/render/ImagePrefetch.h"
#include "support/LogCapture.h"
#include "engine/render/Painter.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <numbers>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Channels are plain ints rather than bytes so that tests can add and compare them without
// wrapping: the blur tests sum two channels, which can reach 510.
struct Rgba {
    int r, g, b, a;
};

// Takes a pixel in ARGB8888, alpha in the top byte: 0x80FF0000 gives r 255, g 0, b 0, a 128.
Rgba unpack(Uint32 p) {
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
            static_cast<int>(p >> 24)};
}

// A software renderer drawing into a surface, the stage drawn 1:1 in its pixels.
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 160;

    // The surface's size; fixtures for large pictures make it bigger.
    virtual SDL_Point surfaceSize() const { return {Width, Height}; }

    void SetUp() override {
        const SDL_Point size = surfaceSize();
        _surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(_surface, nullptr);
        _renderer = SDL_CreateSoftwareRenderer(_surface);
        ASSERT_NE(_renderer, nullptr);
        RenderContext::setRenderer(_renderer);
        painter = std::make_unique<Painter>(_renderer);
        stage = Stage::create(size.x, size.y);
    }

    // The order matters: the display tree and the painter go while the renderer still exists,
    // RenderContext lets go of the renderer before it is destroyed, and the surface goes last
    // because the renderer draws into it.
    void TearDown() override {
        stage->dispose();
        stage.reset();
        painter.reset();
        RenderContext::setRenderer(nullptr);
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_surface) SDL_FreeSurface(_surface);
    }

    // Clears the screen to `clearRgb` and draws the stage over it.
    void paint(std::uint32_t clearRgb = 0x000000) {
        // An earlier draw may have left a texture as the target; the clear and the stage have to
        // reach the surface that pixel() reads.
        SDL_SetRenderTarget(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, (clearRgb >> 16) & 0xFF, (clearRgb >> 8) & 0xFF, clearRgb & 0xFF,
                               255);
        SDL_RenderClear(_renderer);
        // Counts start from zero here, so after paint() the stats describe this one frame and not
        // the sum of all frames so far.
        painter->resetStats();
        painter->begin(Matrix::identity());
        painter->drawObject(*stage);
        painter->finish();
        // SDL may queue draw commands until a flush. pixel() reads the surface's memory directly,
        // past SDL's own reading functions, so without this it could see the picture before the
        // draws.
        SDL_RenderFlush(_renderer);
    }

    // There is no range check, so x and y must lie inside surfaceSize(). The pitch counts bytes,
    // which is why the row is found before the cast to 32-bit pixels.
    Rgba pixel(int x, int y) const {
        auto* row = static_cast<const Uint8*>(_surface->pixels) + y * _surface->pitch;
        return unpack(reinterpret_cast<const Uint32*>(row)[x]);
    }

    std::unique_ptr<Painter> painter;
    StagePtr stage;

private:
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

// Alpha is left out, so tests that care about it check it themselves. The checks are the non-fatal
// kind: a wrong colour is reported with `where` and the remaining probes still run.
void expectColor(const Rgba& got, int r, int g, int b, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, r, tolerance) << where;
    EXPECT_NEAR(got.g, g, tolerance) << where;
    EXPECT_NEAR(got.b, b, tolerance) << where;
}

// A PNG file of `w` × `h` pixels in `background`, with `part` in `colour` (both ARGB).
bool writePng(const std::string& path, int w, int h, Uint32 background, SDL_Rect part, Uint32 colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // SDL_FillRect stores the value as given, alpha included, and does not blend. So a clear
    // background or a half clear part reaches the file unmixed, and `part` replaces what lies
    // under it.
    SDL_FillRect(s, nullptr, background);
    SDL_FillRect(s, &part, colour);
    const bool written = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return written;
}

std::shared_ptr<Image> imageAt(const TexturePtr& texture, double x, double y) {
    auto image = Image::create(texture);
    image->setPosition(x, y);
    return image;
}

// A phone-sized screen, where one picture can cover hundreds of thousands of pixels.
class LargeRenderTest : public RenderFixture {
protected:
    SDL_Point surfaceSize() const override { return {720, 1280}; }
};

using RenderTest = RenderFixture;
using BatchTest = RenderFixture;
using BlendTest = RenderFixture;
using FilterTest = RenderFixture;
using RenderTextureTest = RenderFixture;

// ---- pixels where the transforms say ----

TEST_F(RenderTest, QuadCoversItsRectangleAndNothingElse) {
    auto quad = Quad::create(40, 30, 0xFF0000);
    quad->setPosition(20, 50);
    stage->addChild(quad);
    paint(0x0000FF);

    struct Probe {
        int x, y;
        bool red;
    };
    // The quad covers x 20 to 59 and y 50 to 79; the far edges, 60 and 80, belong to the
    // background. The probes take the four corners and the first pixel outside each side, so a
    // shift by a single pixel shows.
    const Probe probes[] = {{20, 50, true},  {59, 50, true},  {20, 79, true},  {59, 79, true},
                            {40, 65, true},  {19, 65, false}, {60, 65, false}, {40, 49, false},
                            {40, 80, false}, {0, 0, false}};
    for (const Probe& p : probes) {
        std::string where = "at " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (p.red) {
            expectColor(pixel(p.x, p.y), 255, 0, 0, 0, where);
        } else {
            expectColor(pixel(p.x, p.y), 0, 0, 255, 0, where);
        }
    }
}

TEST_F(RenderTest, RotatedScaledParentPlacesChildPixels) {
    // The child covers x 5..15, y 0..5 of the parent; scaled by 2 and turned a quarter clockwise
    // that is x −10..0, y 10..30, moved to x 90..100, y 110..130 on screen.
    auto parent = Sprite::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    parent->setRotation(std::numbers::pi / 2);
    auto child = Quad::create(10, 5, 0x00FF00);
    child->setX(5);
    parent->addChild(child);
    stage->addChild(parent);
    paint();

    struct Probe {
        int x, y;
        bool green;
    };
    // The first three lie inside the turned child, the next four just past its sides. The last,
    // 115,102, is where the child would be if it were scaled and moved but not turned (x 110 to
    // 130, y 100 to 110).
    const Probe probes[] = {{91, 111, true},  {98, 128, true},  {95, 120, true},  {102, 120, false},
                            {87, 120, false}, {95, 107, false}, {95, 132, false}, {115, 102, false}};
    for (const Probe& p : probes) {
        std::string where = "at " + std::to_string(p.x) + "," + std::to_string(p.y);
        expectColor(pixel(p.x, p.y), 0, p.green ? 255 : 0, 0, 0, where);
    }
}

// A 20 × 10 page whose left and right halves have these colours (ARGB).
static TexturePtr halves(std::uint32_t left, std::uint32_t right) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect l{0, 0, 10, 10}, r{10, 0, 10, 10};
    SDL_FillRect(s, &l, left);
    SDL_FillRect(s, &r, right);
    auto page = Texture::fromSurface(s);
    SDL_FreeSurface(s);
    return page;
}

TEST_F(RenderTest, ImageDrawsItsAtlasRegion) {
    // A page with a red left half and a blue right half; the image shows the right half only.
    auto page = halves(0xFFFF0000, 0xFF0000FF);
    auto blue = Texture::region(page, {10, 0, 10, 10});
    auto image = imageAt(blue, 30, 30);
    // The 10 × 10 region now covers 30 to 59 both ways. Blue at 58,58 shows the region stretched
    // to its end, and red anywhere would mean that the other half of the page leaked in.
    image->setScale(3);
    stage->addChild(image);
    paint(0x00FF00);

    expectColor(pixel(31, 31), 0, 0, 255, 0, "top left");
    expectColor(pixel(58, 58), 0, 0, 255, 0, "bottom right");
    expectColor(pixel(61, 45), 0, 255, 0, 0, "past the right edge");
}

// The clear half has alpha 0x10, which is 16 and not 0, so the test also says that a very faint
// pixel lets a touch through.
TEST_F(RenderTest, ImagesTakeTouchesOnlyWhereTheirPictureIsDrawn) {
    // An opaque left half beside a clear right half, drawn over a quad: a touch on the clear half
    // reaches the quad behind, also when the image is mirrored or an atlas region with a margin.
    auto page = halves(0xFFFF0000, 0x10FF0000);
    auto behind = Quad::create(200, 100, 0x00FF00);
    stage->addChild(behind);
    struct Case {
        const char* what;
        std::shared_ptr<Image> image;
        Point opaque, clear;
    };
    auto plain = imageAt(page, 0, 0);
    auto mirrored = imageAt(page, 60, 0);
    mirrored->setScaleX(-1); // its opaque half is now on the right, 50 to 60
    const Rectangle frame{-3, 0, 23, 10}; // three clear points of margin on the left
    auto trimmed = imageAt(Texture::region(page, {0, 0, 20, 10}, &frame), 100, 0);
    // The mirrored image runs from 60 back to 40, faint from 40 to 50. The trimmed one stands at
    // 100: margin up to 103, red from 103 to 113, so 101 is inside its frame but hits no picture.
    const Case cases[] = {
        {"plain", plain, {5, 5}, {15, 5}},
        {"mirrored", mirrored, {55, 5}, {45, 5}},
        {"trimmed", trimmed, {108, 5}, {101, 5}},
    };
    for (const Case& c : cases) {
        stage->addChild(c.image);
        EXPECT_EQ(stage->hitTest(c.opaque, false), c.image.get()) << c.what;
        EXPECT_EQ(stage->hitTest(c.clear, false), behind.get()) << c.what;
        c.image->removeFromParent();
    }
}

// The software renderer's triangles overflow when they are large: such quads must still show
// their texture where it belongs, mirrored or not, and meet their neighbours without seams.
TEST_F(LargeRenderTest, FullScreenPicturesKeepTheirTextureAndMeetWithoutSeams) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1000, 1000, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, 500, 1000}, right{500, 0, 500, 1000};
    SDL_FillRect(s, &left, 0xFFFF0000);
    SDL_FillRect(s, &right, 0xFF0000FF);
    auto page = Texture::fromSurface(s);
    SDL_FreeSurface(s);
    struct Case {
        const char* what;
        double scaleX, x, rotation;
        bool redOnLeft;
    };
    // Scales of 0.72 and 1.28 make the 1000 × 1000 page fill 720 × 1280 exactly. A mirrored
    // picture extends to the left of its position, so it starts at x 720; one turned half round
    // extends left and up, so it starts at the bottom right corner, 720,1280.
    const Case cases[] = {{"upright", 0.72, 0, 0, true},
                          {"mirrored", -0.72, 720, 0, false},
                          {"turned half round", 0.72, 720, std::numbers::pi, false}};
    for (const Case& c : cases) {
        stage->removeChildren(0, -1, true);
        auto image = imageAt(page, c.x, c.rotation != 0 ? 1280 : 0);
        image->setScaleX(c.scaleX);
        image->setScaleY(1.28);
        image->setRotation(c.rotation);
        stage->addChild(image);
        paint(0x00FF00);
        // Every 37th row from 0 to 1258 is checked at columns 180 and 540, the middles of the two
        // halves, so a band of wrong texture anywhere down the screen is likely to be met without
        // reading each pixel.
        for (int y = 0; y < 1280; y += 37) {
            const std::string where = std::string(c.what) + " row " + std::to_string(y);
            expectColor(pixel(180, y), c.redOnLeft ? 255 : 0, 0, c.redOnLeft ? 0 : 255, 0, where);
            expectColor(pixel(540, y), c.redOnLeft ? 0 : 255, 0, c.redOnLeft ? 255 : 0, 0, where);
        }
    }
    // Two pictures meeting at a fraction of a pixel: no column of the background between them.
    stage->removeChildren(0, -1, true);
    // Picture a is 1000 × 0.3006 = 300.6 wide and b starts right there, reaching 720. Column 300
    // is therefore covered in part by each, which is where rounding both edges inwards would open
    // a gap.
    auto a = imageAt(page, 0, 0), b = imageAt(page, 300.6, 0);
    a->setScaleX(0.3006);
    b->setScaleX(0.4194);
    a->setScaleY(b->scaleY());
    stage->addChild(a);
    stage->addChild(b);
    paint(0x00FF00);
    // The page has red and blue but no green, so a green of 255 can come from the background
    // alone, whichever picture covers the column.
    for (int x = 290; x < 310; ++x)
        EXPECT_NE(pixel(x, 500).g, 255) << "a gap at column " << x;
}

TEST_F(RenderTest, DeferredPicturesKnowTheirSizeAndDecodeWhenFirstDrawn) {
    const std::string path = ::testing::TempDir() + "render_test_deferred.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF00FF00);
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    // Deferral is asked for just around the two loads and switched off at once, since the setting
    // is global; the page made meanwhile stays undecoded all the same. Its size must then come
    // without decoding: 30 × 20 pixels at 2 pixels a point are 15 × 10 points.
    RenderContext::setDeferredDecoding(true);
    auto texture = Texture::fromFile(path, 2);
    auto missing = Texture::fromFile(path + ".none", 2);
    RenderContext::setDeferredDecoding(false);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(missing); // not a PNG there: read at once, and logged
    EXPECT_FALSE(texture->page()->isDecoded());
    EXPECT_DOUBLE_EQ(texture->width(), 15);
    EXPECT_DOUBLE_EQ(texture->height(), 10);
    stage->addChild(imageAt(texture, 10, 10));
    paint(0x000000);
    EXPECT_TRUE(texture->page()->isDecoded());
    expectColor(pixel(15, 15), 0, 255, 0, 0, "the decoded picture");
    std::remove(path.c_str());
}

TEST_F(RenderTest, DeferredPagesOfAFileDecodedBeforeTakeItsAlphaUnlessTheFileChanged) {
    const std::string path = ::testing::TempDir() + "render_test_recent_alpha.png";
    // Opaque on the left, clear on the right; or, the second time, the other way round.
    auto write = [&](bool opaqueLeft) {
        // ASSERT_TRUE is allowed here because the lambda returns nothing. A failure leaves the
        // lambda only, not the test around it.
        ASSERT_TRUE(writePng(path, 30, 20, 0x00000000, {opaqueLeft ? 0 : 15, 0, 15, 20}, 0xFF00FF00));
    };
    write(true);
    RenderContext::setDeferredDecoding(true);
    auto first = Texture::fromFile(path, 1);
    ASSERT_TRUE(first);
    // Asking for an alpha makes a deferred page decode itself, and that is what leaves the file's
    // alpha behind for the page made next.
    EXPECT_EQ(first->page()->alphaAt(5, 5), 255);
    EXPECT_TRUE(first->page()->isDecoded());
    // The level made again: a new page of the same file knows its alpha without decoding.
    auto again = Texture::fromFile(path, 1);
    EXPECT_EQ(again->page()->alphaAt(5, 5), 255);
    EXPECT_EQ(again->page()->alphaAt(25, 5), 0);
    EXPECT_FALSE(again->page()->isDecoded());
    // Its pixels are still the file's when a screenshot draws them.
    stage->addChild(imageAt(again, 10, 10));
    paint(0x000000);
    EXPECT_TRUE(again->page()->isDecoded());
    expectColor(pixel(12, 12), 0, 255, 0, 0, "the opaque half");
    // A file written again is decoded again.
    write(false);
    // Two writes in quick succession can carry the same time stamp, and these two pictures have
    // the same dimensions as well. Moving the time two seconds on makes the file plainly a newer
    // one.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    auto changed = Texture::fromFile(path, 1);
    EXPECT_EQ(changed->page()->alphaAt(5, 5), 0);
    EXPECT_EQ(changed->page()->alphaAt(25, 5), 255);
    EXPECT_TRUE(changed->page()->isDecoded());
    RenderContext::setDeferredDecoding(false);
    std::remove(path.c_str());
}

TEST_F(RenderTest, FilePagesKeepOnlyTheirAlphaOnceUploadedAndReadTheFileAgainAfterAReset) {
    const std::string path = ::testing::TempDir() + "render_test_dropped.png";
    // Left half opaque green, right half clear.
    ASSERT_TRUE(writePng(path, 30, 20, 0x00000000, {0, 0, 15, 20}, 0xFF00FF00));
    auto texture = Texture::fromFile(path, 1);
    ASSERT_TRUE(texture);
    const auto& page = texture->page();
    auto image = imageAt(texture, 10, 10);
    stage->addChild(image);
    paint(0x000000);
    EXPECT_FALSE(page->holdsPixels()) << "uploaded: the renderer holds the picture";
    expectColor(pixel(15, 15), 0, 255, 0, 0, "drawn");
    // These points are in the image's own space, so its position of 10,10 does not count: 5,5
    // falls on the green half and 25,5 on the clear one.
    EXPECT_EQ(image->hitTest({5, 5}), image.get()) << "hit tests read the kept alpha";
    EXPECT_EQ(image->hitTest({25, 5}), nullptr);

    // The brightness filter's white silhouette comes from the kept alpha.
    auto filter = std::make_shared<ColorMatrixFilter>();
    // A brightness of 1 lifts every channel to 255, so the result depends on the shape alone and
    // not on the green that was dropped after the upload.
    filter->adjustBrightness(1);
    image->setFilter(filter);
    paint(0x000000);
    expectColor(pixel(15, 15), 255, 255, 255, 2, "lit");
    expectColor(pixel(30, 15), 0, 0, 0, 0, "clear half stays clear");
    image->setFilter(nullptr);

    // A lost context: the page is read from its file again, and dropped again once uploaded.
    RenderContext::deviceReset();
    // Uploading ahead of the paint covers one way back after a loss. The next reset below leaves
    // this call out, so there the paint itself has to find the page missing.
    RenderContext::uploadAll();
    paint(0x000000);
    expectColor(pixel(15, 15), 0, 255, 0, 0, "after the reset");
    EXPECT_FALSE(page->holdsPixels());

    // The file gone meanwhile: said once, nothing drawn, the hit tests still right.
    std::remove(path.c_str());
    RenderContext::deviceReset();
    // Starts before both paints. Two frames against one expected message show that a page whose
    // file cannot be read does not log again on every frame.
    LogCapture log;
    paint(0x000000);
    paint(0x000000);
    EXPECT_EQ(log.count("texture: cannot read " + path), 1);
    expectColor(pixel(15, 15), 0, 0, 0, 0, "nothing to draw");
    EXPECT_EQ(image->hitTest({5, 5}), image.get());
}

TEST_F(RenderTest, AFilePageSentInPartsGivesBackTheRowsSentAndStaysWhole) {
    // 256 × 256 pixels of 1 KB rows: the top half opaque green, the bottom half green at alpha 100.
    const std::string path = ::testing::TempDir() + "render_test_in_parts.png";
    ASSERT_TRUE(writePng(path, 256, 256, 0x6400FF00, {0, 0, 256, 128}, 0xFF00FF00));
    // 128 rows of 256 pixels at 4 bytes are 131072 bytes. That is a whole number of rows, so
    // uploadSome() can use up the budget exactly and returns the same number.
    const std::size_t half = 128 * 256 * 4;
    // Drawn at 2 pixels a point: screen row 10 shows picture row 20, screen row 100 row 200.
    auto texture = Texture::fromFile(path, 2);
    ASSERT_TRUE(texture);
    auto page = texture->page();
    ASSERT_EQ(page->uploadSome(half), half);
    ASSERT_TRUE(page->holdsPixels());
    // The memory of the rows sent is back with the system (whole memory pages of it).
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto start = reinterpret_cast<std::uintptr_t>(page->pixels()->pixels);
    // mincore() takes whole memory pages, so the start is rounded up and the length down. With
    // pages of 4096 bytes and pixels starting 16 bytes past a boundary, 4080 bytes are skipped and
    // the 126992 left hold 31 whole pages.
    const std::uintptr_t from = (start + pageSize - 1) / pageSize * pageSize;
    const std::size_t pages = (start + half - from) / pageSize;
    // mincore() writes one byte per memory page, its lowest bit set while the page is in memory.
    // It fails for addresses that are not mapped, so its success also shows that the range still
    // belongs to the process.
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(from), pages * pageSize, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), 0);
    // Hit tests still read both halves right.
    EXPECT_EQ(page->alphaAt(10, 20), 255);
    // 0x64 is 100, so this comes from the half not yet sent. Row 20 above lies in the half given
    // back and must still read 255, which its emptied pixels could not supply.
    EXPECT_EQ(page->alphaAt(10, 200), 100);
    // The rest sent when drawn: the whole picture shows, the pixels go.
    stage->addChild(imageAt(texture, 0, 0));
    paint(0x000000);
    EXPECT_FALSE(page->holdsPixels());
    expectColor(pixel(10, 10), 0, 255, 0, 0, "a row sent in the first part");
    // Green at alpha 100 over black gives 255 × 100 / 255 = 100; the tolerance of 2 is for
    // rounding in the blend.
    expectColor(pixel(10, 100), 0, 100, 0, 2, "a row sent in the last part");

    // A context lost half-way through: the page reads its file again rather than sending the
    // rows given back.
    RenderContext::deviceReset();
    ASSERT_EQ(page->uploadSome(half), half);
    RenderContext::deviceReset();
    paint(0x000000);
    expectColor(pixel(10, 10), 0, 255, 0, 0, "after a loss half-way");
    expectColor(pixel(10, 100), 0, 100, 0, 2, "after a loss half-way, the last part");
    EXPECT_EQ(page->alphaAt(10, 20), 255);
    EXPECT_FALSE(page->holdsPixels());
    std::remove(path.c_str());
}

TEST(ImagePrefetch, DecodesAskedForFilesAheadAndHandsEachOutOnce) {
    const std::string dir = ::testing::TempDir();
    // Writes one flat picture under `dir` and returns its path. It uses EXPECT_EQ because gtest's
    // fatal ASSERT checks cannot stand in a function that returns a value.
    auto writePng = [&](const std::string& name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF3366CC);
        EXPECT_EQ(IMG_SavePNG(s, (dir + name).c_str()), 0);
        SDL_FreeSurface(s);
        return dir + name;
    };
    const std::string a = writePng("prefetch_a.png", 40, 30), b = writePng("prefetch_b.png", 8, 6);
    const std::string broken = dir + "prefetch_broken.png";
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);

    // The broken file stands between the two good ones, so b coming out later shows that a failed
    // decode does not stop the files behind it.
    ImagePrefetch::request({a, broken, b});
    SDL_Surface* first = ImagePrefetch::take(a); // waits for the worker if need be
    ASSERT_TRUE(first);
    EXPECT_EQ(first->w, 40);
    EXPECT_EQ(first->format->format, SDL_PIXELFORMAT_ARGB8888);
    SDL_FreeSurface(first);
    EXPECT_EQ(ImagePrefetch::take(a), nullptr) << "handed out once";
    EXPECT_EQ(ImagePrefetch::take(broken), nullptr) << "the caller decodes it and says why";
    EXPECT_EQ(ImagePrefetch::take(dir + "never_asked.png"), nullptr);
    // A texture made from a prefetched file takes its pixels.
    auto texture = Texture::fromFile(b, 2);
    ASSERT_TRUE(texture);
    EXPECT_DOUBLE_EQ(texture->width(), 4);
    // All three files have been asked for by now, a and broken through take() and b through the
    // texture, so nothing may be left over, not even for the one that failed.
    EXPECT_EQ(ImagePrefetch::pending(), 0u);

    // A new request drops what the last one decoded and nobody took.
    ImagePrefetch::request({a});
    ImagePrefetch::request({b});
    EXPECT_EQ(ImagePrefetch::take(a), nullptr);
    // The caller owns what take() hands out and has to free it, as with the first surface.
    SDL_Surface* second = ImagePrefetch::take(b);
    EXPECT_TRUE(second);
    SDL_FreeSurface(second);
    EXPECT_EQ(ImagePrefetch::pending(), 0u);
    for (const auto& path : {a, b, broken})
        std::remove(path.c_str());
}

TEST_F(RenderTest, ScreenshotWritesTheTargetAsPng) {
    auto quad = Quad::create(10, 10, 0xFF8000);
    quad->setPosition(5, 5);
    stage->addChild(quad);
    paint(0x000000);
    std::string path = ::testing::TempDir() + "render_test_shot.png";
    ASSERT_TRUE(saveScreenshot(painter->renderer(), path));

    // The file is read back with SDL_image and not with the engine, so an error shared by the
    // engine's writing and reading could not hide. The conversion gives unpack() the layout it
    // needs.
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, Width);
    EXPECT_EQ(argb->h, Height);
    auto at = [&](int x, int y) {
        return unpack(
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch)[x]);
    };
    expectColor(at(8, 8), 0xFF, 0x80, 0x00, 0, "inside the quad");
    expectColor(at(20, 20), 0, 0, 0, 0, "outside");
    SDL_FreeSurface(argb);
    std::remove(path.c_str());

    // A directory that does not exist and a missing renderer both have to come back as false,
    // without a crash.
    EXPECT_FALSE(saveScreenshot(painter->renderer(), "/nonexistent-dir/shot.png"));
    EXPECT_FALSE(saveScreenshot(nullptr, path));
}

// ---- batching ----

TEST_F(BatchTest, DrawCallsFollowTextureAndBlendChanges) {
    auto pageA = Texture::solid(32, 32, 0xFFFF0000);
    auto pageB = Texture::solid(32, 32, 0xFF00FF00);
    // Two different textures cut from one page. Batches should depend on the page and not on the
    // region, so drawing them in turn has to cost one call.
    auto regionA1 = Texture::region(pageA, {0, 0, 16, 16});
    auto regionA2 = Texture::region(pageA, {16, 16, 16, 16});

    struct Case {
        const char* name;
        std::function<void(Sprite&)> build;
        int drawCalls;
        int quads;
    };
    // A batch goes on while page and blend mode stay the same, and each change starts a new draw
    // call. So 100 images that alternate between two pages cost 100 calls, while 100 of one page
    // cost 1; the number of quads is the number of objects either way.
    const std::vector<Case> cases = {
        {"one texture",
         [&](Sprite& s) {
             for (int i = 0; i < 100; ++i)
                 s.addChild(imageAt(pageA, i, i));
         },
         1, 100},
        {"regions of one page",
         [&](Sprite& s) {
             for (int i = 0; i < 100; ++i)
                 s.addChild(imageAt(i % 2 ? regionA1 : regionA2, i, i));
         },
         1, 100},
        {"alternating pages",
         [&](Sprite& s) {
             for (int i = 0; i < 100; ++i)
                 s.addChild(imageAt(i % 2 ? pageA : pageB, i, i));
         },
         100, 100},
        {"a quad between images",
         [&](Sprite& s) {
             for (int i = 0; i < 10; ++i)
                 s.addChild(imageAt(pageA, i, i));
             // A plain quad has no picture of page A, so it splits the row: ten images, the quad,
             // ten images make 3 calls and 21 quads.
             s.addChild(Quad::create(5, 5));
             for (int i = 0; i < 10; ++i)
                 s.addChild(imageAt(pageA, i, i));
         },
         3, 21},
        {"a blend mode change between images",
         [&](Sprite& s) {
             // Images 0 and 1 share a call, 2 needs its own for Add, and 3 goes back to the mode
             // before. That is 3 calls, as a later image may not join the first batch across the
             // one drawn between them.
             for (int i = 0; i < 4; ++i) {
                 auto image = imageAt(pageA, i, i);
                 if (i == 2) image->setBlendMode(BlendMode::Add);
                 s.addChild(image);
             }
         },
         3, 4},
        {"nested sprites of one page",
         [&](Sprite& s) {
             // Five sprites, each turned by another angle and holding five images: 25 quads in one
             // call, so a change of transform must not end a batch.
             for (int i = 0; i < 5; ++i) {
                 auto inner = Sprite::create();
                 inner->setRotation(i * 0.3);
                 for (int j = 0; j < 5; ++j)
                     inner->addChild(imageAt(regionA1, j, j));
                 s.addChild(inner);
             }
         },
         1, 25},
    };
    // Each case runs with drawing and with counting only. The expected numbers are the same, so
    // stats taken without drawing can stand for the real ones.
    for (bool rasterize : {true, false}) {
        for (const Case& c : cases) {
            stage->removeChildren(0, -1, true);
            auto layer = Sprite::create();
            c.build(*layer);
            stage->addChild(layer);
            painter->setRasterize(rasterize);
            paint();
            EXPECT_EQ(painter->stats().drawCalls, c.drawCalls)
                << c.name << (rasterize ? "" : " (counted only)");
            EXPECT_EQ(painter->stats().quads, c.quads) << c.name << (rasterize ? "" : " (counted only)");
        }
    }
}

// The painter skips an object, or draws an image on its fast path, by what its setters last said:
// every way of hiding one must hide it, and every way back must show it again.
TEST_F(BatchTest, EveryWayOfHidingAnImageHidesItAndTheWayBackShowsIt) {
    struct Case {
        const char* name;
        std::function<void(Image&)> hide;
        std::function<void(Image&)> show;
    };
    // Width is the awkward case: setting it to 0 leaves a scale of 0, and the way back to 8, the
    // picture's own width, cannot be found in proportion to the current one. Setting alpha by name
    // has to reach the same state as setAlpha().
    const Case cases[] = {
        {"visible", [](Image& i) { i.setVisible(false); }, [](Image& i) { i.setVisible(true); }},
        {"alpha", [](Image& i) { i.setAlpha(0); }, [](Image& i) { i.setAlpha(1); }},
        {"alpha by name, as a tween sets it", [](Image& i) { i.setNumber("alpha", 0); },
         [](Image& i) { i.setNumber("alpha", 1); }},
        {"scaleX", [](Image& i) { i.setScaleX(0); }, [](Image& i) { i.setScaleX(1); }},
        {"scaleY", [](Image& i) { i.setScaleY(0); }, [](Image& i) { i.setScaleY(1); }},
        {"width", [](Image& i) { i.setWidth(0); }, [](Image& i) { i.setWidth(8); }},
        {"scale", [](Image& i) { i.setScale(0); }, [](Image& i) { i.setScale(1); }},
    };
    auto white = Texture::solid(8, 8, 0xFFFFFFFF);
    for (const Case& c : cases) {
        stage->removeChildren(0, -1, true);
        // A new image for each case, so nothing that one way of hiding leaves behind can help or
        // spoil the next.
        auto image = imageAt(white, 10, 10);
        stage->addChild(image);
        c.hide(*image);
        paint();
        // The count matters beside the colour: an image drawn with alpha 0 would leave the pixel
        // black as well, yet cost a quad.
        EXPECT_EQ(painter->stats().quads, 0) << c.name;
        expectColor(pixel(13, 13), 0, 0, 0, 0, std::string(c.name) + ": hidden");
        c.show(*image);
        paint();
        EXPECT_EQ(painter->stats().quads, 1) << c.name;
        expectColor(pixel(13, 13), 255, 255, 255, 0, std::string(c.name) + ": shown again");
    }

    // A filter takes the image off the fast path, and its removal puts it back.
    stage->removeChildren(0, -1, true);
    auto image = imageAt(white, 10, 10);
    stage->addChild(image);
    auto red = std::make_shared<ColorMatrixFilter>();
    red->tint(1, 0, 0);
    image->setFilter(red);
    paint();
    expectColor(pixel(13, 13), 255, 0, 0, 0, "with the filter");
    image->setFilter(nullptr);
    paint();
    expectColor(pixel(13, 13), 255, 255, 255, 0, "without it again");
}

// ---- blend modes and alpha ----

TEST_F(BlendTest, ModesAndAlphaCombineWithTheBackground) {
    struct Case {
        const char* name;
        BlendMode mode;
        double alpha;
        std::uint32_t background, foreground;
        int expected[3];
    };
    // Worked per channel: Add at full alpha gives 0x40 + 0x30 = 0x70, at half alpha 0x40 + 0x80 /
    // 2 = 0x80, and 0xC0 + 0x80 stops at 255. Multiply gives 0x80 × 0x80 / 255, about 0x40, and
    // keeps 0x80 where the upper colour is 0xFF. Half red over blue leaves 128 and 127.
    const Case cases[] = {
        {"normal", BlendMode::Normal, 1, 0x404040, 0x30A0FF, {0x30, 0xA0, 0xFF}},
        {"normal at half alpha", BlendMode::Normal, 0.5, 0x000000, 0xFFFFFF, {128, 128, 128}},
        {"normal at half alpha over colour", BlendMode::Normal, 0.5, 0x0000FF, 0xFF0000, {128, 0, 127}},
        {"add brightens", BlendMode::Add, 1, 0x404040, 0x302010, {0x70, 0x60, 0x50}},
        {"add saturates", BlendMode::Add, 1, 0xC0C0C0, 0x808080, {255, 255, 255}},
        {"add at half alpha", BlendMode::Add, 0.5, 0x404040, 0x808080, {0x80, 0x80, 0x80}},
        {"multiply darkens", BlendMode::Multiply, 1, 0x808080, 0x80FF00, {0x40, 0x80, 0x00}},
    };
    auto background = Quad::create(Width, Height);
    stage->addChild(background);
    for (bool asImage : {false, true}) {
        for (const Case& c : cases) {
            background->setColor(c.background);
            // Removes from index 1 on, so the background, added first, stays at index 0 under each
            // new object and only its colour changes.
            stage->removeChildren(1, -1);
            DisplayObjectPtr top;
            if (asImage) {
                // The case gives its colour without alpha; the upper byte is filled in here to
                // make the picture opaque, so image and quad start out equal.
                top = imageAt(Texture::solid(20, 20, 0xFF000000 | c.foreground), 10, 10);
            } else {
                top = Quad::create(20, 20, c.foreground);
                top->setPosition(10, 10);
            }
            top->setBlendMode(c.mode);
            top->setAlpha(c.alpha);
            stage->addChild(top);
            paint();
            std::string name = std::string(c.name) + (asImage ? " (image)" : " (quad)");
            expectColor(pixel(20, 20), c.expected[0], c.expected[1], c.expected[2], 2, name);
            expectColor(pixel(40, 40), (c.background >> 16) & 0xFF, (c.background >> 8) & 0xFF,
                        c.background & 0xFF, 0, name + ", outside");
        }
    }
}

TEST_F(BlendTest, ParentAlphaAndBlendModeReachChildren) {
    auto parent = Sprite::create();
    // Alphas multiply down the tree: 0.5 × 0.5 = 0.25, and a quarter of 255 is about 64. Neither
    // `inner` nor the child sets a blend mode, so Add has to come down from two levels above.
    parent->setAlpha(0.5);
    parent->setBlendMode(BlendMode::Add);
    auto inner = Sprite::create();
    inner->setAlpha(0.5);
    auto child = Quad::create(10, 10, 0xFFFFFF);
    inner->addChild(child);
    parent->addChild(inner);
    auto background = Quad::create(Width, Height, 0x202020);
    stage->addChild(background);
    stage->addChild(parent);
    paint();
    // A quarter of white added to the background.
    expectColor(pixel(5, 5), 0x20 + 64, 0x20 + 64, 0x20 + 64, 2, "child");
}

// ---- filters ----

TEST_F(FilterTest, ColorMatrixChangesBrightnessAndTint) {
    struct Case {
        const char* name;
        std::function<void(ColorMatrixFilter&)> setup;
        std::uint32_t color;
        int expected[3];
    };
    // Brightness adds its share of 255 to each channel: 0.5 adds about 127, and 0.6 adds 153,
    // which takes 0x40 to 217 (0xD9) while 0xC0 and 0x80 stop at 255. Tint multiplies: 255 × 0.5
    // is about 128.
    const Case cases[] = {
        {"brightness 0.5 on a dark colour",
         [](ColorMatrixFilter& f) { f.adjustBrightness(0.5); },
         0x202020,
         {0x20 + 127, 0x20 + 127, 0x20 + 127}},
        {"brightness adds up",
         [](ColorMatrixFilter& f) {
             // The second call adds to the first and does not replace it: 0.4 × 255 = 102, where a
             // single 0.2 would give 51.
             f.adjustBrightness(0.2);
             f.adjustBrightness(0.2);
         },
         0x000000,
         {102, 102, 102}},
        {"brightness saturates",
         [](ColorMatrixFilter& f) { f.adjustBrightness(0.6); },
         0xC08040,
         {255, 255, 0xD9}},
        {"negative brightness darkens white",
         [](ColorMatrixFilter& f) { f.adjustBrightness(-0.5); },
         0xFFFFFF,
         {128, 128, 128}},
        {"tint", [](ColorMatrixFilter& f) { f.tint(1, 0.5, 0); }, 0xFFFFFF, {255, 128, 0}},
        {"reset",
         [](ColorMatrixFilter& f) {
             // A tint of 0 would turn everything black and the brightness would then lift or hide
             // it; the colour comes out untouched only if reset() undoes both.
             f.adjustBrightness(0.5);
             f.tint(0, 0, 0);
             f.reset();
         },
         0x406080,
         {0x40, 0x60, 0x80}},
    };
    for (bool asImage : {false, true}) {
        for (const Case& c : cases) {
            stage->removeChildren(0, -1, true);
            DisplayObjectPtr object;
            if (asImage) {
                object = imageAt(Texture::solid(20, 20, 0xFF000000 | c.color), 10, 10);
            } else {
                object = Quad::create(20, 20, c.color);
                object->setPosition(10, 10);
            }
            // Adjustments pile up inside a filter, so each case gets a new one; a shared filter
            // would carry the last case's brightness into the next.
            auto filter = std::make_shared<ColorMatrixFilter>();
            c.setup(*filter);
            object->setFilter(filter);
            stage->addChild(object);
            paint(0x000000);
            std::string name = std::string(c.name) + (asImage ? " (image)" : " (quad)");
            expectColor(pixel(20, 20), c.expected[0], c.expected[1], c.expected[2], 2, name);
            expectColor(pixel(35, 20), 0, 0, 0, 0, name + ", outside");
        }
    }
}

TEST_F(FilterTest, BrightnessOfAParentLightensEveryChildOnce) {
    auto parent = Sprite::create();
    auto filter = std::make_shared<ColorMatrixFilter>();
    filter->adjustBrightness(0.25);
    parent->setFilter(filter);
    auto texture = Texture::solid(10, 10, 0xFF101010);
    // The first image covers x 0 to 9 and the second 5 to 14. So 2,2 sees one child and 7,2 sees
    // both, and either has to be 0x10 + 64 = 80, as 0.25 of 255 is about 64.
    parent->addChild(imageAt(texture, 0, 0));
    parent->addChild(imageAt(texture, 5, 0)); // overlaps the first: drawn over it, not added to it
    stage->addChild(parent);
    paint();
    expectColor(pixel(2, 2), 0x10 + 64, 0x10 + 64, 0x10 + 64, 2, "first");
    expectColor(pixel(7, 2), 0x10 + 64, 0x10 + 64, 0x10 + 64, 2, "overlap");
}

TEST_F(FilterTest, BlurSpreadsAnEdgeSymmetrically) {
    auto quad = Quad::create(40, 40, 0xFFFFFF);
    quad->setPosition(60, 60);
    quad->setFilter(std::make_shared<BlurFilter>(4, 4));
    stage->addChild(quad);
    paint(0x000000);

    // Along a row through the middle the left edge (at x = 60) becomes a ramp, rising steadily
    // and as bright at 60 + d as it is dark at 59 − d.
    const int y = 80;
    // The quad covers 60 to 99 both ways, so 57 is outside it and 62 inside. Without any blur they
    // would read 0 and 255.
    EXPECT_GT(pixel(57, y).r, 10) << "light spreads outwards";
    EXPECT_LT(pixel(62, y).r, 245) << "dark spreads inwards";
    EXPECT_GE(pixel(80, 80).r, 250) << "the middle stays white";
    EXPECT_LE(pixel(45, y).r, 2) << "far outside stays black";
    EXPECT_LE(pixel(80, 45).r, 2) << "far above stays black";
    // Each pixel may be at most one step brighter than its right neighbour, which leaves room for
    // rounding but not for a visible dip in the ramp.
    for (int x = 50; x < 70; ++x)
        EXPECT_LE(pixel(x, y).r, pixel(x + 1, y).r + 1) << "ramp at " << x;
    // 60 + d and 59 − d are mirrored about the edge between columns 59 and 60. White over black
    // should share 255 between them, near 128 each at d = 0; a blur shifted by a pixel would tilt
    // the sums.
    for (int d = 0; d < 6; ++d)
        EXPECT_NEAR(pixel(60 + d, y).r + pixel(59 - d, y).r, 255, 40) << "symmetry at " << d;
    // Bottom edge (at y = 100) the same way.
    for (int d = 0; d < 6; ++d) {
        // The last row of the quad is 99 and the first below it 100, so the pairs mirror about
        // that edge. This tests the vertical pass, which the row above does not.
        EXPECT_NEAR(pixel(80, 99 - d).r + pixel(80, 100 + d).r, 255, 40) << "vertical symmetry at " << d;
    }
}

TEST_F(FilterTest, BlurKeepsColourAtSoftEdgesAndFollowsAlpha) {
    // Red blurred over white: blending only mixes red into white, so the red channel stays full
    // everywhere; a darker fringe would show colours that lost their coverage twice.
    auto background = Quad::create(Width, Height, 0xFFFFFF);
    auto quad = Quad::create(40, 40, 0xFF0000);
    quad->setPosition(60, 60);
    auto blur = std::make_shared<BlurFilter>(6, 6);
    quad->setFilter(blur);
    stage->addChild(background);
    stage->addChild(quad);
    paint();
    // Twelve columns on each side of the left edge, enough to take in the soft ramp. Green and
    // blue fall from white together, so they should stay within one step of each other.
    for (int x = 48; x < 72; ++x) {
        Rgba p = pixel(x, 80);
        EXPECT_GE(p.r, 250) << "red at " << x;
        EXPECT_NEAR(p.g, p.b, 1) << "at " << x;
    }
    EXPECT_LE(pixel(80, 80).g, 5) << "solid red in the middle";

    // The quad's alpha applies to the blurred result as a whole: in the middle, half red over
    // white keeps red at 255 and leaves green and blue at about 128.
    quad->setAlpha(0.5);
    paint();
    expectColor(pixel(80, 80), 255, 128, 128, 3, "half alpha in the middle");
}

TEST_F(FilterTest, BlurWithoutRasterisingCountsThePlainSubtree) {
    auto layer = Sprite::create();
    auto texture = Texture::solid(8, 8, 0xFFFFFFFF);
    for (int i = 0; i < 5; ++i)
        layer->addChild(imageAt(texture, i * 10, 0));
    stage->addChild(layer);
    painter->setRasterize(false);
    paint();
    // Kept by value, because the next paint() resets the painter's counts before it draws.
    Painter::Stats plain = painter->stats();
    // A blur normally needs targets and passes of its own. When nothing is rasterised they must
    // not show up in the counts, so the five images have to count as they did without the filter.
    layer->setFilter(std::make_shared<BlurFilter>(4, 4));
    paint();
    EXPECT_EQ(painter->stats().drawCalls, plain.drawCalls);
    EXPECT_EQ(painter->stats().quads, plain.quads);
}

// ---- render textures ----

TEST_F(RenderTextureTest, DrawnObjectsShowThroughAnImage) {
    auto rt = RenderTexture::create(50, 40);
    auto quad = Quad::create(20, 10, 0xFF0000);
    quad->setPosition(5, 5); // its own transform when no matrix is given
    rt->draw(*quad);
    // The last two numbers are the shift, so this copy starts at 30,25 in the texture, away from
    // the first one at 5,5.
    Matrix moved{1, 0, 0, 1, 30, 25};
    rt->draw(*quad, &moved, 0.5); // half red over transparent: half coverage

    auto image = Image::create(rt->texture());
    EXPECT_DOUBLE_EQ(image->width(), 50);
    image->setPosition(100, 100);
    stage->addChild(image);
    paint(0x0000FF);
    // The image stands at 100,100, so texture point 5,5 is at 105,105 on screen and the first quad
    // covers 105 to 124 across and 105 to 114 down.
    expectColor(pixel(110, 110), 255, 0, 0, 0, "drawn with its own transform");
    expectColor(pixel(103, 103), 0, 0, 255, 0, "outside the drawn quad");
    expectColor(pixel(125, 137), 0, 0, 255, 0, "where nothing was drawn");
    expectColor(pixel(152, 110), 0, 0, 255, 0, "past the texture");
    EXPECT_NEAR(pixel(135, 130).b, 128, 40) << "half alpha lets the background through";
    std::vector<std::uint32_t> px = rt->readPixels();
    ASSERT_EQ(px.size(), 50u * 40u);
    // readPixels() gives rows packed without padding, so the index is y × 50 + x: this is texture
    // point 35,30, inside the half-alpha copy.
    EXPECT_NEAR(unpack(px[30 * 50 + 35]).a, 128, 2);
}

TEST_F(RenderTextureTest, EraseTakesCoverageAwayAndKeepsColour) {
    auto rt = RenderTexture::create(40, 40);
    rt->clear(0xFF0000FF);
    // The eraser's colour does not matter, since erasing uses only its coverage: the black quad
    // must leave no black behind.
    auto eraser = Quad::create(10, 10, 0x000000);
    Matrix at{1, 0, 0, 1, 10, 10};
    rt->draw(*eraser, &at, 1, BlendMode::Erase);
    Matrix halfAt{1, 0, 0, 1, 25, 10};
    rt->draw(*eraser, &halfAt, 0.5, BlendMode::Erase);
    // An object whose own mode is erase erases too.
    auto stroke = Quad::create(5, 5, 0xFFFFFF);
    stroke->setBlendMode(BlendMode::Erase);
    stroke->setPosition(10, 30);
    rt->draw(*stroke);

    std::vector<std::uint32_t> px = rt->readPixels();
    ASSERT_EQ(px.size(), 40u * 40u);
    struct Probe {
        int x, y, alpha;
    };
    // The full eraser covers 10 to 19 both ways, so 9 and 20 are the first pixels kept beside it.
    // The half one starts at x 25 and leaves 255 × 0.5, about 128. The stroke ends at row 34, so
    // 12,36 stays whole.
    const Probe probes[] = {{15, 15, 0},   {10, 10, 0}, {19, 19, 0},   {9, 15, 255}, {20, 15, 255},
                            {30, 15, 128}, {12, 32, 0}, {12, 36, 255}, {2, 2, 255}};
    for (const Probe& p : probes) {
        Rgba c = unpack(px[p.y * 40 + p.x]);
        EXPECT_NEAR(c.a, p.alpha, 2) << "alpha at " << p.x << "," << p.y;
        // Where nothing is left the colour means nothing, so it is skipped. At 30,15 the alpha is
        // 128 and blue must still read 255, so readPixels() gives colours not multiplied by their
        // alpha.
        if (c.a > 0) expectColor(c, 0, 0, 255, 0, "colour kept at " + std::to_string(p.x));
    }

    // On screen the background shows where it was rubbed away.
    stage->addChild(Image::create(rt->texture()));
    paint(0xFF0000);
    expectColor(pixel(15, 15), 255, 0, 0, 0, "erased");
    expectColor(pixel(2, 2), 0, 0, 255, 0, "kept");
}

TEST_F(RenderTextureTest, BundledDrawsAndNestedTargetsLeaveTheScreenAlone) {
    auto rt = RenderTexture::create(60, 60);
    auto quad = Quad::create(20, 20, 0xFFFFFF);
    quad->setPosition(20, 20);
    quad->setFilter(std::make_shared<BlurFilter>(3, 3)); // a second target inside the first
    auto dot = Quad::create(4, 4, 0x00FF00);
    // The blurred quad comes first on purpose: its filter switches to a target of its own, and the
    // dot drawn after it has to land in `rt` again.
    rt->drawBundled([&] {
        rt->draw(*quad);
        rt->draw(*dot);
    });

    // The screen frame goes on around the draw: its batch and target are untouched.
    SDL_Renderer* r = painter->renderer();
    // Does by hand what paint() does, so that a draw into the texture can come between begin() and
    // finish(), while the red rectangle may still wait in the painter's batch.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    painter->begin(Matrix::identity());
    painter->drawRect({0, 0, 10, 10}, 0xFF0000);
    rt->draw(*dot, nullptr, 1, BlendMode::Normal);
    painter->drawRect({10, 0, 10, 10}, 0x0000FF);
    painter->finish();
    expectColor(pixel(5, 5), 255, 0, 0, 0, "screen before");
    expectColor(pixel(15, 5), 0, 0, 255, 0, "screen after");
    expectColor(pixel(30, 30), 0, 0, 0, 0, "nothing of the texture on screen");

    std::vector<std::uint32_t> px = rt->readPixels();
    ASSERT_EQ(px.size(), 60u * 60u);
    auto at = [&](int x, int y) {
        return unpack(px[y * 60 + x]);
    };
    EXPECT_EQ(at(2, 2).g, 255);
    EXPECT_GE(at(30, 30).a, 250) << "middle of the blurred quad";
    // The quad covers 20 to 39, so column 18 is two pixels outside and 21 just inside. Without the
    // blur their alphas would be 0 and 255.
    EXPECT_GT(at(18, 30).a, 10) << "blur spread past the edge";
    EXPECT_LT(at(21, 30).a, 245) << "blur softened the edge";
    EXPECT_EQ(at(50, 50).a, 0);
}

TEST_F(RenderTextureTest, LostContentIsRestoredOrCleared) {
    auto quad = Quad::create(10, 10, 0xFF0000);
    Matrix at{1, 0, 0, 1, 20, 20};
    // Reads the whole texture back for one pixel, which is slow but shows its real content at that
    // moment; the index uses the texture's width as the length of a row.
    auto alphaAt = [](RenderTexture& rt, int x, int y) {
        return unpack(rt.readPixels()[y * static_cast<int>(rt.width()) + x]).a;
    };

    auto restored = RenderTexture::create(40, 40);
    int restores = 0;
    // `restored` is captured by reference. A copy of the pointer kept in its own callback would
    // hold the texture alive for good. The callback draws at 0,0 and not at 20,20 as the first
    // draw did, so what shows at 5,5 later can only have come from here.
    restored->setRestoreCallback([&] {
        ++restores;
        restored->draw(*quad);
    });
    auto cleared = RenderTexture::create(40, 40);
    for (auto* rt : {restored.get(), cleared.get()}) {
        rt->draw(*quad, &at);
        EXPECT_EQ(alphaAt(*rt, 25, 25), 255);
    }
    EXPECT_EQ(restores, 0) << "no restore before anything was lost";

    RenderContext::deviceReset();
    // Drawing the other quad first brings the lost one back (or not) under it.
    Matrix elsewhere{1, 0, 0, 1, 0, 30};
    // This draw finds the content lost and runs the callback before its own quad goes in. Both
    // must be there afterwards: the callback's at 0,0 and this one at 0,30.
    restored->draw(*quad, &elsewhere);
    cleared->draw(*quad, &elsewhere);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(alphaAt(*restored, 5, 5), 255) << "the callback drew again";
    EXPECT_EQ(alphaAt(*restored, 5, 35), 255) << "the draw after the restore";
    EXPECT_EQ(alphaAt(*cleared, 25, 25), 0) << "lost content is not shown";
    EXPECT_EQ(alphaAt(*cleared, 5, 35), 255);

    RenderContext::deviceReset();
    // Restores without a draw to set it off. The draw that follows must find the texture whole and
    // leave the count at 2.
    restored->restoreIfLost();
    EXPECT_EQ(restores, 2);
    restored->draw(*quad);
    EXPECT_EQ(restores, 2) << "once per loss";
}

} // namespace

TEST(AlphaRuns, KeepsEveryPixelsAlphaExactlyInLittleRoomForFlatArt) {
    // Rows as alpha values left to right, made by a rule per x.
    struct Case {
        const char* what;
        int width;
        // A plain function pointer is enough, as the rules in the table capture nothing.
        int (*alpha)(int x);
        std::size_t mostBytesPerRow; // with its place in the rows; 0: stored plain
    };
    // The soft edge climbs 60, 120, 180, 240 at x 200 to 203 and is 255 from 204 to 399, so a few
    // single values stand between long runs. Width 600 is more than a byte can count, and the 256
    // different values leave no two neighbours alike.
    const Case cases[] = {
        {"clear", 600, [](int) { return 0; }, 12},
        {"solid, in runs longer than one count holds", 600, [](int) { return 255; }, 12},
        {"a shape with soft edges", 600, [](int x) { return x < 200 ? 0 : x < 204 ? 60 * (x - 199) : x < 400 ? 255 : 0; }, 20},
        {"every pixel different", 256, [](int x) { return x; }, 0},
        {"one pixel wide", 1, [](int) { return 77; }, 0},
    };
    for (const auto& c : cases) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.width, 3, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < 3; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            // The colour below the alpha is not zero, so reading the wrong byte of a pixel would
            // show, above all in the clear case.
            for (int x = 0; x < c.width; ++x)
                row[x] = (static_cast<Uint32>(c.alpha(x)) << 24) | 0x123456u;
        }
        const AlphaRuns runs = AlphaRuns::of(s);
        // Freed before anything is read back, so `runs` must hold all it needs by itself.
        SDL_FreeSurface(s);
        ASSERT_EQ(runs.width(), c.width) << c.what;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(c.width));
        for (int y = 0; y < 3; ++y) {
            // row() fills `width` bytes, the size the buffer was given. Whole rows and single
            // points are checked against the same rule, so the two ways of reading cannot drift
            // apart.
            runs.row(y, row.data());
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(runs.at(x, y), c.alpha(x)) << c.what << " at " << x;
                ASSERT_EQ(row[static_cast<std::size_t>(x)], c.alpha(x)) << c.what << " row at " << x;
            }
        }
        // For the clear row of 600 that means at most 36 bytes for three rows, where plain alpha
        // would take 1800. Where no bound is given, four bytes a row are allowed on top of the
        // plain values: 3 × 260 = 780 for the row of 256.
        if (c.mostBytesPerRow) EXPECT_LE(runs.bytes(), 3 * c.mostBytesPerRow) << c.what;
        else EXPECT_LE(runs.bytes(), 3 * (static_cast<std::size_t>(c.width) + 4)) << c.what << ": never more than plain";
    }
}
