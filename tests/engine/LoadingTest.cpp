// Loading off the frame: the loader's jobs with and without a thread, pictures sent to the
// renderer a budget at a time in the order queued, and pictures decoded in the background that
// a covered screen leaves out and an uncovered one waits for.
#include "engine/core/LoadWorker.h"
#include "engine/display/Image.h"
#include "engine/display/Stage.h"
#include "engine/render/Painter.h"
#include "engine/render/PictureWait.h"
#include "engine/render/Texture.h"
#include "support/Files.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// ---- the loader's jobs ----

TEST(LoadWorker, WithoutAThreadJobsRunWhenAskedForAndInTheOrderGiven) {
    LoadWorker worker(0);
    EXPECT_FALSE(worker.threaded());
    std::vector<int> ran;
    std::vector<LoadJobPtr> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(worker.submit([&ran, i] { ran.push_back(i); }));
    EXPECT_TRUE(ran.empty()) << "nothing runs behind the frame's back";
    worker.finish(jobs[2]);
    EXPECT_EQ(ran, (std::vector<int>{2})) << "a result needed now is made now, and only that one";
    worker.cancel(jobs[1]);
    EXPECT_TRUE(jobs[1]->done());
    worker.runFor(1000);
    EXPECT_EQ(ran, (std::vector<int>{2, 0, 3})) << "the rest in the order given; the cancelled one never";
    EXPECT_EQ(worker.queued(), 0u);
    for (auto& job : jobs)
        EXPECT_TRUE(job->done());
}

TEST(LoadWorker, WithThreadsEveryJobEndsAndFinishWaitsForIt) {
    if (!LoadWorker::threadsAvailable()) GTEST_SKIP() << "this build runs loads on the main thread";
    std::vector<LoadJobPtr> jobs;
    std::vector<int> results(50, -1);
    {
        LoadWorker worker(2);
        EXPECT_TRUE(worker.threaded());
        for (int i = 0; i < 50; ++i)
            jobs.push_back(worker.submit([&results, i] {
                SDL_Delay(i % 5 == 0 ? 2 : 0);
                results[static_cast<std::size_t>(i)] = i * i;
            }));
        for (auto& job : jobs)
            worker.finish(job);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
        // Jobs still queued when the worker goes are dropped with it, never run on a dead worker.
        for (int i = 0; i < 20; ++i)
            worker.submit([] { SDL_Delay(1); });
    }
}

// ---- pictures on their way to the renderer ----

fs::path tempDir() {
    fs::path dir = fs::temp_directory_path() / ("wugo_loading_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

std::string writeTempPng(const std::string& name, int w, int h, std::uint32_t argb) {
    const std::string path = (tempDir() / name).string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
}

std::shared_ptr<TexturePage> decodedPage(const std::string& path) {
    return TexturePage::adoptFileSurface(PreparedPicture::read(path, false).releasePixels(), path);
}

// A software renderer over a small surface, as a window's renderer would be.
class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        _renderer = SDL_CreateSoftwareRenderer(_surface);
        ASSERT_TRUE(_renderer);
        RenderContext::setRenderer(_renderer);
        RenderContext::setDeferredDecoding(false);
        RenderContext::setHoldBack(false);
        painter = std::make_unique<Painter>(_renderer);
        stage = Stage::create(64, 64);
    }
    void TearDown() override {
        // Nothing queued outlives the renderer it was queued for.
        while (RenderContext::picturesPending())
            RenderContext::pumpPictures();
        RenderContext::setHoldBack(false);
        stage->dispose();
        stage.reset();
        painter.reset();
        RenderContext::setRenderer(nullptr);
        SDL_DestroyRenderer(_renderer);
        SDL_FreeSurface(_surface);
        fs::remove_all(tempDir());
    }
    void paint() {
        RenderContext::beginPicture();
        SDL_SetRenderDrawColor(_renderer, 0, 0, 255, 255);
        SDL_RenderClear(_renderer);
        painter->begin(Matrix::identity());
        painter->drawObject(*stage);
        painter->finish();
        SDL_RenderFlush(_renderer);
    }
    // The red channel at a pixel: 255 where the red picture is drawn, 0 on the blue background.
    int red(int x, int y) const {
        auto* row = static_cast<const Uint8*>(_surface->pixels) + y * _surface->pitch;
        return static_cast<int>((reinterpret_cast<const Uint32*>(row)[x] >> 16) & 0xFF);
    }

    std::unique_ptr<Painter> painter;
    StagePtr stage;

private:
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

TEST_F(Pictures, NoFrameSendsMoreThanItsBudgetAndPagesGoInTheOrderQueued) {
    auto first = decodedPage(writeTempPng("first.png", 40, 40, 0xFFFF0000));  // 160 bytes a row
    auto second = decodedPage(writeTempPng("second.png", 20, 10, 0xFFFF0000)); // 80 bytes a row
    auto gone = decodedPage(writeTempPng("gone.png", 20, 20, 0xFFFF0000));
    RenderContext::queueUpload(first);
    RenderContext::queueUpload(gone);
    RenderContext::queueUpload(second);
    gone.reset(); // a page dropped while queued is passed over
    EXPECT_EQ(RenderContext::queuedUploadBytes(), 40u * 40 * 4 + 20 * 10 * 4);

    struct Frame {
        std::size_t budget;
        std::size_t sent;
        bool firstDone, secondDone;
    };
    const Frame frames[] = {
        {1000, 960, false, false}, // six whole rows of the first page fit in 1000 bytes
        {100, 160, false, false},  // a budget below one row still sends one row
        {5000, 4960, false, false},
        {1000, 320 + 640, true, false}, // the first page's last two rows, then the second's
        {100, 80, true, false},
        {10000, 80, true, true},
    };
    for (const Frame& f : frames) {
        EXPECT_EQ(RenderContext::uploadQueued(f.budget), f.sent) << "budget " << f.budget;
        EXPECT_EQ(first->isUploaded(), f.firstDone);
        EXPECT_EQ(second->isUploaded(), f.secondDone);
    }
    EXPECT_FALSE(RenderContext::picturesPending());
    EXPECT_FALSE(first->holdsPixels()) << "the renderer has them; only the alpha stays";
    EXPECT_EQ(first->alphaAt(3, 3), 255);

    // A page drawn before its turn sends the rest of itself at once and shows whole.
    auto third = decodedPage(writeTempPng("third.png", 64, 64, 0xFFFF0000));
    RenderContext::queueUpload(third);
    RenderContext::uploadQueued(64 * 4 * 10);
    stage->addChild(Image::create(Texture::fromPage(third)));
    paint();
    EXPECT_TRUE(third->isUploaded());
    EXPECT_EQ(red(5, 60), 255) << "rows past the budget are drawn too";
}

TEST_F(Pictures, APictureDecodedInTheBackgroundIsLeftOutWhileCoveredAndWaitedForWhenNot) {
    const std::string path = writeTempPng("sky.png", 32, 32, 0xFFFF0000);
    auto texture = Texture::fromFileInBackground(path, 1);
    ASSERT_TRUE(texture);
    EXPECT_DOUBLE_EQ(texture->width(), 32) << "its size is known at once, from the file's header";
    EXPECT_TRUE(RenderContext::picturesPending());
    stage->addChild(Image::create(texture));

    RenderContext::setHoldBack(true);
    paint();
    if (texture->page()->isArriving() || !texture->page()->isUploaded()) {
        EXPECT_EQ(red(10, 10), 0) << "a covered screen leaves it out instead of waiting";
    }
    for (int frame = 0; frame < 2000 && RenderContext::picturesPending(); ++frame) {
        RenderContext::pumpPictures();
        SDL_Delay(1);
    }
    EXPECT_FALSE(RenderContext::picturesPending());
    EXPECT_TRUE(texture->page()->isUploaded()) << "uploaded by the frames, not by the drawing";
    paint();
    EXPECT_EQ(red(10, 10), 255);

    // Uncovered, a picture still on its way is waited for: it never shows a hole.
    RenderContext::setHoldBack(false);
    stage->removeChildren(0, -1, true);
    auto again = Texture::fromFileInBackground(writeTempPng("sea.png", 32, 32, 0xFFFF0000), 1);
    stage->addChild(Image::create(again));
    paint();
    EXPECT_EQ(red(10, 10), 255);
    EXPECT_FALSE(again->page()->isArriving());
}

TEST_F(Pictures, ACoveredScreenWaitsOnlyForThePagesItDrawsAndTheyOvertakeTheRest) {
    // Boot's queue: pages of other screens first (the shop, an icon), then the page the new
    // screen draws; one more of its pictures is still decoding.
    auto shop = decodedPage(writeTempPng("shop.png", 64, 64, 0xFFFF0000)); // 256 bytes a row
    auto icon = decodedPage(writeTempPng("icon.png", 16, 16, 0xFFFF0000));
    auto menu = decodedPage(writeTempPng("menu.png", 32, 32, 0xFFFF0000)); // 128 bytes a row
    RenderContext::queueUpload(shop);
    RenderContext::queueUpload(icon);
    RenderContext::queueUpload(menu);
    auto sky = Texture::fromFileInBackground(writeTempPng("sky.png", 32, 16, 0xFFFF0000), 1);
    ASSERT_TRUE(sky);

    RenderContext::setHoldBack(true);
    PictureWait shown;
    shown.begin();
    EXPECT_FALSE(shown.ready()) << "no picture of the new screen was drawn yet";
    stage->addChild(Image::create(Texture::fromPage(menu)));
    auto skyImage = Image::create(sky);
    skyImage->setY(40);
    stage->addChild(skyImage);
    paint();
    EXPECT_FALSE(RenderContext::lastPictureWhole());
    EXPECT_FALSE(shown.ready()) << "the picture left the screen's own pages out";
    EXPECT_EQ(red(5, 5), 0);
    EXPECT_TRUE(menu->wanted());
    EXPECT_TRUE(sky->page()->wanted());
    EXPECT_FALSE(shop->wanted());

    // A frame's budget goes to what the picture lacks before the pages queued ahead of it.
    const std::uint64_t revision = DisplayObject::revision();
    EXPECT_EQ(RenderContext::uploadQueued(32 * 128), 32u * 128);
    EXPECT_TRUE(menu->isUploaded());
    EXPECT_FALSE(shop->isUploaded()) << "a page nobody drew waits behind";
    EXPECT_NE(DisplayObject::revision(), revision) << "the covered picture is drawn again once it is there";
    paint();
    EXPECT_FALSE(shown.ready()) << "the picture still lacks the one being decoded";
    EXPECT_EQ(red(5, 5), 255);

    // Once decoded, that one too overtakes what was queued before it.
    for (int frame = 0; frame < 2000 && !sky->page()->isUploaded(); ++frame) {
        RenderContext::pumpPictures();
        SDL_Delay(1);
    }
    ASSERT_TRUE(sky->page()->isUploaded());
    paint();
    EXPECT_TRUE(RenderContext::lastPictureWhole());
    EXPECT_TRUE(shown.ready());
    EXPECT_EQ(red(5, 45), 255);

    // A wait that began after that picture needs a new one.
    shown.begin();
    EXPECT_FALSE(shown.ready());
    paint();
    EXPECT_TRUE(shown.ready());
}

TEST_F(Pictures, AScreenShowsWhileThePagesItDoesNotDrawAreStillQueued) {
    auto shop = decodedPage(writeTempPng("shop.png", 64, 64, 0xFFFF0000));
    auto menu = decodedPage(writeTempPng("menu.png", 32, 32, 0xFFFF0000));
    RenderContext::queueUpload(shop);
    RenderContext::queueUpload(menu);
    RenderContext::setHoldBack(true);
    stage->addChild(Image::create(Texture::fromPage(menu)));
    PictureWait shown;
    shown.begin();
    paint();
    RenderContext::uploadQueued(32 * 128);
    paint();
    EXPECT_TRUE(shown.ready());
    EXPECT_TRUE(RenderContext::picturesPending()) << "the shop's page goes on behind the screen";
    EXPECT_FALSE(shop->isUploaded());
    // Uncovered, it is drawn whole when it is first needed, before its turn.
    RenderContext::setHoldBack(false);
    stage->addChild(Image::create(Texture::fromPage(shop)));
    paint();
    EXPECT_TRUE(shop->isUploaded());
    EXPECT_TRUE(RenderContext::lastPictureWhole());
}

TEST_F(Pictures, ADamagedOrDroppedBackgroundPictureIsLoggedAndLeavesNothingBehind) {
    // A readable header over pixels that are not a picture: the first data chunk's bytes spoilt.
    const std::string good = writeTempPng("good.png", 16, 16, 0xFFFF0000);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 41; i + 16 < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x55);
    const std::string damaged = (tempDir() / "damaged.png").string();
    writeFile(damaged, bytes);
    LogCapture log;
    auto texture = Texture::fromFileInBackground(damaged, 1);
    ASSERT_TRUE(texture);
    stage->addChild(Image::create(texture));
    paint();
    EXPECT_EQ(log.count("texture: cannot read " + damaged), 1);
    EXPECT_EQ(red(5, 5), 0);

    // Pictures nobody will see, dropped while the loader may still be at them.
    for (int i = 0; i < 20; ++i)
        Texture::fromFileInBackground(good, 1);
    EXPECT_FALSE(RenderContext::picturesPending()) << "a dropped picture is not waited for";
    // A header that cannot be read is decoded at once, and its failure logged as before.
    EXPECT_FALSE(Texture::fromFileInBackground((tempDir() / "none.png").string(), 1));
    EXPECT_TRUE(log.mentions("texture: cannot read " + (tempDir() / "none.png").string()));
}

} // namespace
