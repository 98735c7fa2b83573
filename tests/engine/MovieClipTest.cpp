// Clips on a stage, driven by the per-frame event as the game drives them: segments, frame
// numbers, rates and speed, instance identity across frames, nested clips and frame events.
#include "engine/display/MovieClip.h"

#include "engine/core/EngineLog.h"
#include "engine/display/ClipHold.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/render/BlurFilter.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Builds one entry of a frame's child list. The fields not passed in keep ChildRecord's own
// defaults; the blend and blur test sets those on the finished clip data instead.
ChildRecord record(const std::string& symbol, double x = 0, ChildRecord::Kind kind = ChildRecord::Kind::Image,
                   const std::string& name = "") {
    ChildRecord r;
    r.symbol = symbol;
    r.kind = kind;
    r.x = x;
    r.name = name;
    return r;
}

// `frames` frames, each showing key 1 as "img_a" at x = the frame's index, so the picture tells
// which frame is shown.
std::shared_ptr<ClipData> countingClip(int frames, bool loop, std::vector<ClipData::Label> labels = {}) {
    // The frame index goes in as x, so a test can read the frame back from the picture itself and
    // compare it with what currentFrame() claims.
    auto clip = std::make_shared<ClipData>();
    clip->name = "mc_walker";
    clip->loop = loop;
    clip->labels = std::move(labels);
    for (int i = 0; i < frames; ++i)
        clip->frames.push_back({{1, record("img_a", i)}});
    return clip;
}

// A label's segment runs up to the frame before the next label, and the last one runs to the end
// of the timeline. On the ten-frame clip used with these labels, "idle" is 0 to 2, "walk" is 3 to
// 6 and "jump" is 7 to 9.
const std::vector<ClipData::Label> kWalkerLabels = {{"idle", 0}, {"walk", 3}, {"jump", 7}};

// The fixture shared by the clip tests: a stage, a factory that turns records into objects, and
// helpers that tick the stage. Clips built here get a factory that captures the fixture, so they
// must not go on making children once the test is over.
struct ClipTest : ::testing::Test {
    StagePtr stage = Stage::create(400, 800);
    std::map<std::string, std::shared_ptr<const ClipData>> nested; // clips the factory can make
    // Counts factory calls, which lets a test tell a kept object from one made again.
    int made = 0;
    // The count goes up before the lookup, so a clip symbol missing from `nested` is counted too,
    // although it yields null. Nested clips are handed this same factory, which is how a clip
    // inside a clip can make its own children. They run at rate 60, one frame for each event at
    // normal speed.
    MovieClip::Factory factory = [this](const ChildRecord& r) -> DisplayObjectPtr {
        ++made;
        if (r.kind == ChildRecord::Kind::Clip) {
            auto it = nested.find(r.symbol);
            return it == nested.end() ? nullptr : MovieClip::create(it->second, 60, factory);
        }
        // The quad is named after its symbol on purpose: the instance test checks that the
        // record's own name, even an empty one, replaces it.
        auto q = Quad::create(10, 10);
        q->setName(r.symbol);
        return q;
    };

    // A two-frame clip holding a clip "middle" that holds a looping clip "spark".
    std::shared_ptr<const ClipData> threeDeep() {
        // Filling `nested` is a side effect the returned clip relies on: without these entries the
        // factory would give null for "mc_middle" and "mc_spark". Both outer frames use key 7 with
        // the same symbol, so the middle clip stays the same object while the outer one plays.
        nested["mc_spark"] = countingClip(5, true);
        auto middle = std::make_shared<ClipData>();
        middle->name = "mc_middle";
        middle->frames = {{{3, record("mc_spark", 0, ChildRecord::Kind::Clip, "spark")}}};
        nested["mc_middle"] = middle;
        auto outer = std::make_shared<ClipData>();
        outer->name = "mc_outer";
        outer->frames = {{{7, record("mc_middle", 0, ChildRecord::Kind::Clip, "middle")}},
                         {{7, record("mc_middle", 0, ChildRecord::Kind::Clip, "middle")}}};
        return outer;
    }

    // Puts a clip on the stage, where the per-frame event reaches it. Its first frame's children
    // are there as soon as this returns, so tests can look them up before any tick. Null data is
    // accepted as well, as the last test shows.
    MovieClipPtr onStage(std::shared_ptr<const ClipData> data, double rate = 60) {
        auto clip = MovieClip::create(std::move(data), rate, factory);
        stage->addChild(clip);
        return clip;
    }
    // One call of the broadcast is one tick. No clock is involved, so the frame numbers expected
    // in the tests are exact.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            stage->broadcastEnterFrame();
    }
    // The frame the picture shows (key 1's x).
    static int shown(const MovieClip& clip) { return static_cast<int>(clip.instance(1)->x()); }

    // The speed source is shared by all clips, and one test installs a lambda that refers to its
    // own local variable. Left in place, it would be called in a later test after that variable is
    // gone.
    void TearDown() override { MovieClip::setSpeedSource(nullptr); }
};

// Counts the two ways a clip reports completion separately, so a test notices if one fires without
// the other or fires twice. The lambdas keep a pointer to this object, so it must stay in place
// for as long as the clip may complete.
struct Completion {
    int callbacks = 0, events = 0;
    void watch(MovieClip& clip) {
        clip.setOnComplete([this] { ++callbacks; });
        clip.addEventListener(EventType::Complete, [this](Event&) { ++events; });
    }
};

// For each case, lists the frame seen after every event. "walk" starts on 3, so the first event
// already shows 4; played once it reaches 6 and stays there, and looping it goes from 6 back to 3,
// not to 0.
TEST_F(ClipTest, PlayingALabelRunsExactlyItsSegment) {
    struct Case {
        const char* what;
        const char* label;
        bool loop;
        std::vector<int> framesAfterEachEvent;
        int completions;
    };
    const Case cases[] = {
        {"a middle segment once", "walk", false, {4, 5, 6, 6, 6}, 1},
        {"a middle segment looping", "walk", true, {4, 5, 6, 3, 4, 5, 6, 3}, 0},
        {"the last segment once", "jump", false, {8, 9, 9, 9}, 1},
        {"the last segment looping", "jump", true, {8, 9, 7, 8, 9, 7}, 0},
        {"the first segment once", "idle", false, {1, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = onStage(countingClip(10, c.loop, kWalkerLabels));
        Completion done;
        done.watch(*clip);
        clip->gotoAndPlay(c.label);
        EXPECT_EQ(clip->currentLabel(), c.label);
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.framesAfterEachEvent.size(); ++i) {
            frames(1);
            seen.push_back(clip->currentFrame());
            // The reported number and the drawn picture are checked against each other, since a
            // clip could advance its counter without applying the frame.
            EXPECT_EQ(shown(*clip), clip->currentFrame());
            EXPECT_EQ(clip->currentLabel(), c.label); // never strays out of the segment
        }
        EXPECT_EQ(seen, c.framesAfterEachEvent);
        EXPECT_EQ(done.callbacks, c.completions);
        EXPECT_EQ(done.events, c.completions);
        // In this table a clip that completes has stopped and one that never completes is still
        // looping, so the completion count also tells whether it should be playing.
        EXPECT_EQ(clip->isPlaying(), c.completions == 0);
        // Disposing of the clip keeps this case's clip from ticking along with the next one on the
        // shared stage.
        clip->removeFromParent(true);
    }
}

TEST_F(ClipTest, PlayingAgainAfterCompletingCompletesAgainOnce) {
    auto clip = onStage(countingClip(10, false, kWalkerLabels));
    Completion done;
    done.watch(*clip);
    // Replaying from the callback itself is the common case ("play the next thing").
    int replays = 0;
    // This takes the place of the callback that watch() installed, so it has to count for itself.
    // The event listener from watch() stays and goes on counting on its own.
    clip->setOnComplete([&] {
        ++done.callbacks;
        if (replays++ == 0) clip->gotoAndPlay("jump");
    });
    clip->gotoAndPlay("walk");
    // Three events go through 4, 5 and 6. Completion is reported on the event that reaches 6, and
    // the callback jumps to 7 within that same event. The clip must still be playing afterwards,
    // so its own stop at the end of the segment must not undo what the callback started.
    frames(3);
    EXPECT_EQ(done.callbacks, 1);
    EXPECT_EQ(clip->currentFrame(), 7);
    EXPECT_TRUE(clip->isPlaying());
    frames(5);
    EXPECT_EQ(clip->currentFrame(), 9);
    EXPECT_EQ(done.callbacks, 2);
    EXPECT_EQ(done.events, 2);
}

TEST_F(ClipTest, FrameNumbersCountFromZeroAndAreClamped) {
    // Each case acts on a fresh ten-frame clip, is checked at once, and is checked again after
    // some ticks. Playing from 8 for three ticks, for example, stays on 9 without looping, but
    // goes 9, 0, 1 with it.
    struct Case {
        const char* what;
        bool loop;
        std::function<void(MovieClip&)> act;
        int frameNow;
        bool playing;
        int ticks;
        int frameAfter;
    };
    const Case cases[] = {
        {"stop at 0 is the first frame", false, [](MovieClip& c) { c.gotoAndStop(0); }, 0, false, 3, 0},
        {"stop at 4 shows frame index 4", false, [](MovieClip& c) { c.gotoAndStop(4); }, 4, false, 3, 4},
        {"past the end is the last frame", false, [](MovieClip& c) { c.gotoAndStop(99); }, 9, false, 3, 9},
        {"before the start is the first", false, [](MovieClip& c) { c.gotoAndStop(-3); }, 0, false, 3, 0},
        {"play from 5 goes on frame by frame", false, [](MovieClip& c) { c.gotoAndPlay(5); }, 5, true, 3, 8},
        {"play from 8 once stops on the last", false, [](MovieClip& c) { c.gotoAndPlay(8); }, 8, true, 3, 9},
        {"play from 8 looping goes back to 0", true, [](MovieClip& c) { c.gotoAndPlay(8); }, 8, true, 3, 1},
        {"a frame number plays past the labels", false,
         [](MovieClip& c) {
             // The jump by number drops the segment set by the label: three ticks from 5 reach 8,
             // where "walk" would have ended on 6.
             c.gotoAndPlay("walk");
             c.gotoAndPlay(5);
         },
         5, true, 3, 8},
        {"play() after a label plays on past its segment", false,
         [](MovieClip& c) {
             // Unlike playOn(), play() forgets the label's segment, so five ticks from 3 reach 8
             // instead of stopping on 6.
             c.gotoAndStop("walk");
             c.play();
         },
         3, true, 5, 8},
        {"stop holds", false,
         [](MovieClip& c) {
             c.gotoAndPlay(2);
             c.stop();
         },
         2, false, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = onStage(countingClip(10, c.loop, kWalkerLabels));
        c.act(*clip);
        EXPECT_EQ(clip->currentFrame(), c.frameNow);
        EXPECT_EQ(shown(*clip), c.frameNow);
        EXPECT_EQ(clip->isPlaying(), c.playing);
        frames(c.ticks);
        EXPECT_EQ(clip->currentFrame(), c.frameAfter);
        EXPECT_EQ(shown(*clip), c.frameAfter);
        clip->removeFromParent(true);
    }
}

TEST_F(ClipTest, AnUnknownLabelIsLoggedAndIgnored) {
    std::vector<std::string> log;
    setLogSink([&](const std::string& line) { log.push_back(line); });
    auto clip = onStage(countingClip(10, true, kWalkerLabels));
    // Stopping on 4 first gives a state that differs from a new clip's, so a failed jump that
    // reset the frame or started the clip would show.
    clip->gotoAndStop(4);
    clip->gotoAndPlay("fly");
    clip->gotoAndStop("fly");
    // The sink refers to the local `log`, so it is taken out before that vector goes away.
    setLogSink(nullptr);
    EXPECT_EQ(clip->currentFrame(), 4);
    EXPECT_FALSE(clip->isPlaying());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("mc_walker"), std::string::npos);
    EXPECT_NE(log[0].find("'fly'"), std::string::npos);
}

TEST_F(ClipTest, TheRateAndTheGlobalSpeedSetHowFarEachEventGoes) {
    struct Case {
        double rate, speed;
        int events, frame;
    };
    // An event moves the clip by rate / 60 * speed frames, and fractions add up between events.
    // Rate 30 gives half a frame, so five events make 2.5 and show frame 2; rate 24 gives 0.4, so
    // ten events make 4. A negative speed holds the clip, it does not play backwards.
    const Case cases[] = {
        {60, 1, 5, 5}, {30, 1, 5, 2},  {24, 1, 5, 2},   {24, 1, 10, 4}, {120, 1, 3, 6},
        {30, 2, 3, 3}, {60, 0, 50, 0}, {60, 0.5, 4, 2}, {60, -1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " speed " + std::to_string(c.speed));
        MovieClip::setSpeedSource([s = c.speed](const MovieClip&) { return s; });
        auto clip = onStage(countingClip(40, true), c.rate);
        // Forty frames are far more than any case covers, so looping cannot disguise a wrong
        // distance.
        frames(c.events);
        EXPECT_EQ(clip->currentFrame(), c.frame);
        EXPECT_TRUE(clip->isPlaying());
        clip->removeFromParent(true);
    }
}

TEST_F(ClipTest, ASpeedOfZeroHoldsClipsUntilItIsLifted) {
    double speed = 1;
    // The speed is captured by reference, so changing the variable affects a clip that is already
    // playing. The source must therefore be asked again as the clip runs, not just when it is
    // created.
    MovieClip::setSpeedSource([&](const MovieClip&) { return speed; });
    auto clip = onStage(countingClip(10, true));
    frames(2);
    speed = 0;
    frames(30);
    EXPECT_EQ(clip->currentFrame(), 2);
    speed = 1;
    // The thirty held events leave no debt: the next one moves by a single frame, from 2 to 3.
    frames(1);
    EXPECT_EQ(clip->currentFrame(), 3);
}

TEST_F(ClipTest, OnlyClipsOnTheStageAdvance) {
    auto clip = MovieClip::create(countingClip(10, true), 60, factory);
    frames(3);
    EXPECT_EQ(clip->currentFrame(), 0);
    stage->addChild(clip);
    frames(3);
    // Taken off without being disposed of, the clip keeps its frame and just stops receiving
    // events, so it stays on 3.
    clip->removeFromParent();
    frames(3);
    EXPECT_EQ(clip->currentFrame(), 3);
}

// A key together with its symbol identifies a child. While both stay the same the object is kept
// and only its properties change; a new symbol on the key makes a new object. The order of a
// frame's list is the drawing order of the children.
TEST_F(ClipTest, InstanceKeysKeepTheirObjectAndASymbolSwapMakesANewOne) {
    auto data = std::make_shared<ClipData>();
    data->name = "mc_face";
    data->frames = {
        {{1, record("img_a", 0)}, {2, record("img_b", 0)}},
        {{1, record("img_a", 10)}},                          // b leaves
        {{2, record("img_b", 20)}, {1, record("img_c", 0)}}, // b is back, below; a swapped for c
        {{1, record("img_c", 5)}, {2, record("img_b", 20)}}, // order changes
    };
    auto clip = onStage(data);
    clip->gotoAndStop(0);
    auto a = clip->instance(1), b = clip->instance(2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(clip->children(), (std::vector<DisplayObjectPtr>{a, b}));

    clip->gotoAndStop(1);
    EXPECT_EQ(clip->instance(1), a);
    EXPECT_DOUBLE_EQ(a->x(), 10);
    EXPECT_EQ(clip->children(), (std::vector<DisplayObjectPtr>{a}));
    // b has left the display list, yet the clip still remembers it under key 2 and puts the same
    // object back on the next frame.
    EXPECT_EQ(b->parent(), nullptr);

    clip->gotoAndStop(2);
    auto c = clip->instance(1);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->name(), ""); // the record's instance name replaces whatever the factory gave
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(clip->children(), (std::vector<DisplayObjectPtr>{b, c}));

    clip->gotoAndStop(3);
    EXPECT_EQ(clip->children(), (std::vector<DisplayObjectPtr>{c, b}));
    EXPECT_DOUBLE_EQ(c->x(), 5);
    // The three are img_a, img_b and img_c. Neither b's return nor the change of order called the
    // factory.
    EXPECT_EQ(made, 3);
    // Back to the start: a was replaced on its key, so it is made again.
    clip->gotoAndStop(0);
    // The test still holds the first a, so a new object cannot happen to get the same address and
    // pass for it.
    EXPECT_NE(clip->instance(1), a);
    EXPECT_EQ(clip->instance(2), b);
}

TEST_F(ClipTest, NestedClipsPlayByThemselvesAndSurviveTheirParentsFrames) {
    nested["mc_inner"] = countingClip(5, true);
    auto outer = std::make_shared<ClipData>();
    outer->name = "mc_outer";
    outer->loop = false;
    outer->frames = {{{7, record("mc_inner", 0, ChildRecord::Kind::Clip, "inner")}},
                     {{7, record("mc_inner", 40, ChildRecord::Kind::Clip, "inner")}}};
    auto clip = onStage(outer);
    clip->gotoAndStop(0);
    // Found by the record's instance name, not by its key or symbol. The outer clip is stopped
    // here, and the inner one plays on regardless.
    auto inner = clip->getChild<MovieClip>("inner");
    ASSERT_TRUE(inner);
    frames(3);
    EXPECT_EQ(inner->currentFrame(), 3);
    clip->gotoAndStop(1);
    EXPECT_EQ(clip->getChild<MovieClip>("inner"), inner);
    EXPECT_DOUBLE_EQ(inner->x(), 40);
    // The inner clip goes from 3 to 4, so the parent's change of frame neither restarted nor
    // stopped it.
    frames(1);
    EXPECT_EQ(inner->currentFrame(), 4);
}

TEST_F(ClipTest, StoppingWithNestedClipsFreezesEveryClipInsideAtAnyDepth) {
    const auto outer = threeDeep();
    for (bool nestedFlag : {false, true}) {
        SCOPED_TRACE(nestedFlag ? "nested" : "alone");
        auto clip = onStage(outer);
        auto middleClip = clip->getChild<MovieClip>("middle");
        ASSERT_TRUE(middleClip);
        auto spark = middleClip->getChild<MovieClip>("spark");
        ASSERT_TRUE(spark);
        frames(2);
        clip->stop(nestedFlag);
        const int sparkFrame = spark->currentFrame();
        // The spark stands on 2 before these events and would reach 4 if still running. Five
        // events would bring its five-frame loop round to the same frame and hide the difference.
        frames(2);
        EXPECT_FALSE(clip->isPlaying());
        EXPECT_EQ(middleClip->isPlaying(), !nestedFlag);
        EXPECT_EQ(spark->isPlaying(), !nestedFlag);
        EXPECT_EQ(spark->currentFrame() == sparkFrame, nestedFlag);
        clip->removeFromParent();
    }
}

// A clip held by stop() goes on where it was: within its label's segment, looping or not; one that
// had finished stays finished and does not complete again.
TEST_F(ClipTest, PlayingOnKeepsToTheSegmentItWasPlaying) {
    struct Case {
        const char* what;
        bool loop;
        int stopAfter; // frames played from "walk" before the stop
        std::vector<int> framesAfterEachEvent;
        int completions;
    };
    const Case cases[] = {
        {"looping, mid-segment", true, 2, {6, 3, 4, 5, 6}, 0},
        {"once, mid-segment", false, 1, {5, 6, 6, 6}, 1},
        {"once, already finished", false, 5, {6, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = onStage(countingClip(10, c.loop, kWalkerLabels));
        Completion done;
        done.watch(*clip);
        clip->gotoAndPlay("walk");
        frames(c.stopAfter);
        clip->stop();
        // Ticks while stopped must leave no trace. In the looping case the clip waits on 5, and
        // the first event after playOn() shows 6.
        frames(3);
        clip->playOn();
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.framesAfterEachEvent.size(); ++i) {
            frames(1);
            seen.push_back(clip->currentFrame());
        }
        EXPECT_EQ(seen, c.framesAfterEachEvent);
        // For the clip that had already finished, the one completion dates from before the stop;
        // playOn() must not add a second.
        EXPECT_EQ(done.callbacks, c.completions);
        clip->removeFromParent(true);
    }
}

// With nested clips, a pose frozen whole by stop(true) comes to life again, at any depth; alone,
// only the clip itself goes on.
TEST_F(ClipTest, PlayingOnWithNestedClipsRestartsEveryClipInside) {
    const auto outer = threeDeep();
    for (bool nestedFlag : {false, true}) {
        SCOPED_TRACE(nestedFlag ? "nested" : "alone");
        auto clip = onStage(outer);
        auto spark = clip->getChild<MovieClip>("middle")->getChild<MovieClip>("spark");
        ASSERT_TRUE(spark);
        frames(1);
        clip->stop(true);
        clip->playOn(nestedFlag);
        // Read after playOn(), so the comparison below covers just the two events that follow.
        const int sparkFrame = spark->currentFrame();
        frames(2);
        EXPECT_TRUE(clip->isPlaying());
        EXPECT_EQ(spark->isPlaying(), nestedFlag);
        EXPECT_EQ(spark->currentFrame() != sparkFrame, nestedFlag);
        clip->removeFromParent();
    }
}

// A pause holds what plays under a scene and lets it go on where it stood: a label's segment
// stays a segment (a clip that does not loop still completes at its end), a clip that stood
// still stays still, and a clip told something else during the pause keeps what it was told.
TEST_F(ClipTest, AHoldLetsThePlayingClipsGoOnWithinTheirSegments) {
    // Four nested clips cover the cases of a pause: one looping, one inside a label's segment, one
    // already stopped and one given an order while held. The hold is put on the sprite above them,
    // so it has to find clips at every depth, the outer one included.
    nested["mc_spark"] = countingClip(5, true);
    auto outer = std::make_shared<ClipData>();
    outer->name = "mc_outer";
    outer->frames = {{{7, record("mc_spark", 0, ChildRecord::Kind::Clip, "spark")},
                      {8, record("mc_walker", 0, ChildRecord::Kind::Clip, "walker")},
                      {9, record("mc_still", 0, ChildRecord::Kind::Clip, "still")},
                      {10, record("mc_told", 0, ChildRecord::Kind::Clip, "told")}}};
    nested["mc_walker"] = countingClip(10, false, kWalkerLabels);
    nested["mc_still"] = countingClip(5, true);
    nested["mc_told"] = countingClip(5, true);
    auto scene = Sprite::create();
    stage->addChild(scene);
    auto clip = MovieClip::create(outer, 60, factory);
    scene->addChild(clip);
    auto spark = clip->getChild<MovieClip>("spark");
    auto walker = clip->getChild<MovieClip>("walker");
    auto still = clip->getChild<MovieClip>("still");
    auto told = clip->getChild<MovieClip>("told");
    ASSERT_TRUE(spark && walker && still && told);
    Completion done;
    done.watch(*walker);
    walker->gotoAndPlay("walk"); // frames 3 to 6
    still->gotoAndStop(2);
    frames(1);
    ASSERT_EQ(walker->currentFrame(), 4);

    ClipHold hold;
    hold.hold(*scene);
    // By now the clips are stopped by the first hold. The second must not take them for clips that
    // stood still on their own, or the release would leave them frozen.
    hold.hold(*scene); // a second pause before the release adds nothing and loses nothing
    // The told clip was playing when the hold began, so restarting whatever had been playing would
    // wrongly override this order.
    told->gotoAndStop(4);
    frames(3);
    EXPECT_EQ(walker->currentFrame(), 4);
    EXPECT_EQ(spark->currentFrame(), 1);
    EXPECT_FALSE(clip->isPlaying());

    hold.release();
    EXPECT_TRUE(hold.empty());
    // The walker goes 5, 6 and completes there, with two events to spare that must neither move it
    // nor complete it again.
    frames(4);
    EXPECT_TRUE(clip->isPlaying());
    EXPECT_EQ(spark->currentFrame(), 0); // 1 + 4 frames of a 5-frame loop
    EXPECT_EQ(walker->currentFrame(), 6); // the end of "walk", not of the timeline
    EXPECT_EQ(done.callbacks, 1);
    EXPECT_FALSE(still->isPlaying());
    EXPECT_EQ(still->currentFrame(), 2);
    EXPECT_FALSE(told->isPlaying());
    EXPECT_EQ(told->currentFrame(), 4);
}

// One entry into the frame raises two events: one whose type is the frame's own event name, and
// one of the general type that carries the name as data. The listeners on the parent are there to
// prove that neither bubbles.
TEST_F(ClipTest, EnteringAFrameRaisesItsEventWithoutBubbling) {
    auto data = countingClip(5, true);
    data->frameEvents[2] = "stomp";
    auto holder = Sprite::create();
    stage->addChild(holder);
    auto clip = MovieClip::create(data, 60, factory);
    holder->addChild(clip);
    int stomps = 0, heardAbove = 0;
    std::vector<std::string> named;
    clip->addEventListener("stomp", [&](Event&) { ++stomps; });
    clip->addEventListener(MovieClip::FrameEventType, [&](Event& e) { named.push_back(e.data()); });
    holder->addEventListener("stomp", [&](Event&) { ++heardAbove; });
    holder->addEventListener(MovieClip::FrameEventType, [&](Event&) { ++heardAbove; });
    frames(2);
    EXPECT_EQ(stomps, 1);
    frames(4); // 3, 4, 0, 1: not again
    EXPECT_EQ(stomps, 1);
    frames(1); // 2 again
    EXPECT_EQ(stomps, 2);
    // The clip is already standing on 2, so even a jump to the current frame counts as entering
    // it.
    clip->gotoAndStop(2); // a jump onto the frame enters it too
    EXPECT_EQ(stomps, 3);
    EXPECT_EQ(named, (std::vector<std::string>{"stomp", "stomp", "stomp"}));
    EXPECT_EQ(heardAbove, 0);
}

// The three frames share one key and symbol, hence one object, so whatever a frame sets would
// remain unless the next one clears it. Frame 0 has a blend and a blur, frame 1 just a blur, frame
// 2 neither.
TEST_F(ClipTest, ABlendOrBlurOfOneFrameDoesNotStickToTheNext) {
    auto data = countingClip(3, true);
    data->frames[0][0].record.blend = BlendMode::Add;
    data->frames[0][0].record.hasBlur = true;
    data->frames[0][0].record.blurX = 3;
    data->frames[1][0].record.hasBlur = true;
    data->frames[1][0].record.blurX = 5;
    auto clip = onStage(data);
    auto a = clip->instance(1);
    EXPECT_EQ(a->blendMode(), BlendMode::Add);
    // A borrowed pointer, good while the object keeps this filter. It must not be used after the
    // last step, where the filter is taken off.
    auto* blur = dynamic_cast<BlurFilter*>(a->filter().get());
    ASSERT_TRUE(blur);
    frames(1);
    EXPECT_EQ(a->blendMode(), BlendMode::Auto);
    EXPECT_EQ(a->filter().get(), blur); // retuned, not made again
    EXPECT_DOUBLE_EQ(blur->blurX(), 5);
    frames(1);
    EXPECT_FALSE(a->filter());
}

TEST_F(ClipTest, DescribeAddsFrameLabelAndPlaying) {
    auto clip = onStage(countingClip(10, true, kWalkerLabels));
    clip->gotoAndStop("walk");
    nlohmann::json node;
    clip->describe(node);
    // The whole node is compared, so an extra key written by describe() fails this test as much as
    // a missing one.
    EXPECT_EQ(node, (nlohmann::json{{"frame", 3}, {"label", "walk"}, {"playing", false}}));
}

TEST_F(ClipTest, DisposeLetsGoOfCallbacksThatHoldTheClip) {
    auto clip = onStage(countingClip(10, false));
    // The callback holds a shared pointer to the clip that owns it, a cycle that would keep the
    // clip alive for good. Disposing of it on removal has to drop the callback; after that,
    // letting go of the local pointer frees the clip.
    clip->setOnComplete([clip] { clip->stop(); });
    std::weak_ptr<MovieClip> weak = clip;
    clip->removeFromParent(true);
    clip.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ClipTest, AClipWithoutFramesOrFactoryDoesNothingHarmful) {
    // With no frames there is no last frame to clamp to, so every jump has to leave the clip on 0.
    auto empty = onStage(std::make_shared<ClipData>());
    empty->gotoAndPlay(3);
    empty->gotoAndStop(-1);
    empty->play();
    frames(3);
    EXPECT_EQ(empty->currentFrame(), 0);
    EXPECT_EQ(empty->numChildren(), 0);
    // Without a factory the timeline still runs and the children are simply left out. shown()
    // cannot be used on such a clip, as it needs an object under key 1.
    auto blind = MovieClip::create(countingClip(3, true), 60, nullptr);
    stage->addChild(blind);
    frames(2);
    EXPECT_EQ(blind->currentFrame(), 2);
    EXPECT_EQ(blind->numChildren(), 0);
    auto none = onStage(nullptr);
    EXPECT_EQ(none->totalFrames(), 0);
}

} // namespace
