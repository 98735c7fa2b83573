// The fixture library as the art compiler builds it (tests/fixtures/libraries/Fixture), loaded
// through the asset store the way the game loads its libraries.
#include "engine/assets/AssetStore.h"
#include "engine/assets/SymbolLibrary.h"
#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Scale9Image.h"
#include "engine/display/Stage.h"
#include "engine/display/TextField.h"
#include "engine/display/TouchEvent.h"
#include "engine/render/BlurFilter.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace engine;

namespace {

// Each test starts with a freshly loaded asset store and a new stage, builds a sprite, clip or
// image by its library name, and checks the objects that come back. Playing clips advance through
// the frame event that frames() broadcasts on the stage, so a clip has to be on the stage before
// frames are counted. Touches go through three steps in order: they are queued, processed, and
// then the resulting events are delivered.
constexpr double kDegree = std::numbers::pi / 180;

// GoogleTest builds a new one for each test, so playheads and listeners never carry over. A failed
// ASSERT in SetUp skips the test body, so the tests use lib without checking it.
struct FixtureLibrary : ::testing::Test {
    AssetStore store{WUGO_TEST_ASSET_DIR};
    SymbolLibraryPtr lib;
    StagePtr stage = Stage::create(447, 795);

    void SetUp() override {
        store.enqueueLibrary("Fixture",
                             {"Fixture/Fixture.xml", "Fixture/Fixture.png", "Fixture/Fixture.bytes",
                              "Fixture/big_images/img_backdrop.png"},
                             60);
        store.enqueue({"Fixture/tips.xml"});
        std::vector<double> ratios;
        // The callback holds a reference to a local vector, so the loading has to end within
        // SetUp.
        store.loadQueue([&](double r) { ratios.push_back(r); });
        // The limit of 20 steps turns a load that never ends into a failed assertion instead of a
        // hang.
        for (int i = 0; i < 20 && store.isLoading(); ++i)
            store.advance();
        ASSERT_FALSE(store.isLoading());
        ASSERT_FALSE(ratios.empty());
        EXPECT_EQ(ratios.back(), 1.0);
        lib = store.library("Fixture");
        ASSERT_TRUE(lib);
    }

    // One frame of the clips: the per-frame event on the stage.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            stage->broadcastEnterFrame();
    }
};

TEST_F(FixtureLibrary, SceneChildrenKeepTheirNamesAndPlacesInCanvasUnits) {
    auto scene = lib->createSprite("spr_scene");
    ASSERT_TRUE(scene);
    // Authored units × 0.7 are canvas units.
    auto square = scene->getChild<Image>("square");
    ASSERT_TRUE(square);
    // 20 authored units × 0.7 = 14. Angles and scales further down are compared as authored,
    // without the factor.
    EXPECT_NEAR(square->x(), 14, 1e-9);
    EXPECT_NEAR(square->y(), 14, 1e-9);
    auto arrow = scene->getChild<Image>("arrow");
    ASSERT_TRUE(arrow);
    EXPECT_NEAR(arrow->x(), 210, 1e-9);
    EXPECT_NEAR(arrow->skewX(), 30 * kDegree, 1e-9);
    EXPECT_NEAR(arrow->skewY(), 30 * kDegree, 1e-9);
    EXPECT_NEAR(arrow->pivotX(), 42, 1e-9);
    auto pair = scene->getChild<Sprite>("pair");
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->scaleX(), 0.8, 1e-9);
    auto right = pair->getChild<Image>("right");
    ASSERT_TRUE(right);
    // A negative scale is how a mirrored child arrives.
    EXPECT_NEAR(right->scaleX(), -1, 1e-9);
    EXPECT_TRUE(pair->getChild<Sprite>("gems")); // from the imported kit group
    // Text fields are made at 0.7 of their authored size.
    auto title = scene->getChild<TextField>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "你好，乐乐");
    EXPECT_NEAR(title->boxWidth(), 240 * 0.7, 1e-9);
    EXPECT_NEAR(title->format().size, 32 * 0.7, 1e-9);
    auto panel = scene->getChild<Scale9Image>("panel");
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->boxWidth(), 260 * 0.7, 1e-6);
    auto star = scene->getChild<Image>("star");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->blendMode(), BlendMode::Add);
    // The cast gives null both for a missing filter and for one of another type, so this covers
    // both.
    EXPECT_TRUE(std::dynamic_pointer_cast<BlurFilter>(star->filter()));
    EXPECT_TRUE(scene->getChild<MovieClip>("nest"));
    EXPECT_FALSE(scene->getChildByName("hidden"));
}

TEST_F(FixtureLibrary, ALabelledSegmentLoopsWithinItself) {
    auto walk = lib->createMovieClip("mc_walk");
    ASSERT_TRUE(walk);
    stage->addChild(walk);
    EXPECT_EQ(walk->totalFrames(), 40);
    walk->gotoAndPlay("walk"); // frames 10 to 29
    std::vector<int> seen;
    for (int i = 0; i < 25; ++i) {
        // The playhead is recorded after the broadcast: seen[0] is 11, seen[i] is 11 + i up to
        // seen[18] = 29, and the next step wraps to 10.
        frames(1);
        seen.push_back(walk->currentFrame());
    }
    EXPECT_EQ(seen.front(), 11);
    EXPECT_EQ(seen[18], 29);
    EXPECT_EQ(seen[19], 10); // back to the segment's start, not into "jump"
    EXPECT_EQ(walk->currentLabel(), "walk");
    // The foot swaps its picture at frame 15: a new object from there on.
    walk->gotoAndStop(14);
    // Holding the old foot keeps it alive, so the new one cannot be given the same address and
    // pass for it.
    auto footA = walk->getChildByName("foot");
    walk->gotoAndStop(15);
    auto footB = walk->getChildByName("foot");
    ASSERT_TRUE(footA && footB);
    EXPECT_NE(footA, footB);
    walk->gotoAndStop(16);
    // Only the picture change makes a new object; the next frame keeps it.
    EXPECT_EQ(walk->getChildByName("foot"), footB);
    walk->gotoAndStop(32); // the foot is hidden in the jump
    EXPECT_FALSE(walk->getChildByName("foot"));
}

TEST_F(FixtureLibrary, AClipThatDoesNotLoopCompletesOnceAndRaisesItsFrameEvent) {
    auto once = lib->createMovieClip("mc_once");
    ASSERT_TRUE(once);
    stage->addChild(once);
    int completions = 0, done = 0, doneFrame = -1;
    once->setOnComplete([&] { ++completions; });
    once->addEventListener("done", [&](Event&) {
        // The frame is read inside the listener, which shows that the event comes while the clip
        // stands on frame 20, not after it has run to its end.
        ++done;
        doneFrame = once->currentFrame();
    });
    once->gotoAndPlay(0);
    // Far more steps than the clip has frames, so a second completion or a restart would show.
    frames(60);
    EXPECT_EQ(once->currentFrame(), 23);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(doneFrame, 20);
}

TEST_F(FixtureLibrary, NestedClipsAdvanceInsideTheirParent) {
    auto nest = lib->createMovieClip("mc_nest");
    ASSERT_TRUE(nest);
    stage->addChild(nest);
    nest->gotoAndPlay(0);
    auto walker = std::dynamic_pointer_cast<MovieClip>(nest->getChildByName("walker"));
    ASSERT_TRUE(walker);
    // The walker is never started or put on the stage by itself; it moves only as a child of nest.
    int before = walker->currentFrame();
    frames(5);
    EXPECT_EQ(nest->getChildByName("walker"), walker); // the same object on every frame
    EXPECT_NE(walker->currentFrame(), before);
}

TEST_F(FixtureLibrary, ButtonsFromTheLibraryTrigger) {
    auto scene = lib->createSprite("spr_scene");
    ASSERT_TRUE(scene);
    stage->addChild(scene);
    auto ok = scene->getChild<Button>("ok");
    ASSERT_TRUE(ok);
    std::string name;
    // The listener sits on the stage, not on the button, so the event has to travel up to it with
    // the button's name as its data.
    stage->addEventListener(EventType::Triggered, [&](Event& e) { name = e.data(); });
    // The bounds are taken in the stage's space because the touches are given in stage
    // coordinates.
    Point c = ok->getBounds(stage.get()).center();
    stage->touches().enqueue(0, TouchPhase::Began, c.x, c.y);
    // Press and release are processed in separate steps, so the button goes through its pressed
    // state first.
    stage->touches().advance();
    stage->touches().enqueue(0, TouchPhase::Ended, c.x, c.y);
    stage->touches().advance();
    stage->deliverQueuedEvents();
    EXPECT_EQ(name, "ok");
}

TEST_F(FixtureLibrary, TablesAndBigImagesLoadWithTheLibrary) {
    // The table is found by its file name without folder or extension.
    EXPECT_TRUE(store.xml("tips"));
    auto backdrop = lib->createImage("img_backdrop");
    ASSERT_TRUE(backdrop);
    EXPECT_GT(backdrop->width(), 0);
}

} // namespace
