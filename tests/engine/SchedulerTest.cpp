/*
 * Checks the easing curves, the tweens that use them, and the scheduler that drives tweens and
 * timed calls. Time enters through advanceTime in seconds; the scheduler applies its time scale
 * and passes the step to its entries in the order they were added. A tween uses up its delay,
 * fires onStart, reads its start values, then writes eased values to its target and reports
 * through callbacks. Props is the target in these tests, a small named-number store reached
 * through getNumber and setNumber. Some tests drive a Tween directly, to look at its run
 * arithmetic without a scheduler.
 */
#include "engine/anim/Scheduler.h"

#include "engine/anim/Easing.h"
#include "engine/anim/Tween.h"
#include "engine/anim/Tweenable.h"
#include "engine/core/EngineLog.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using engine::Easing;
using engine::EasingFunction;
using engine::Scheduler;
using engine::Tween;

// One frame at 60 per second. It has no exact double value, so a sum of frames can miss a round
// time by a rounding error, and runs are still expected to end on the frame where they are due.
constexpr double kFrame = 1.0 / 60.0;

// An object with a fixed set of named numbers.
struct Props : engine::Tweenable {
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, double, std::less<>> values;

    // Returns false for an unknown name and leaves value untouched.
    bool getNumber(std::string_view property, double& value) const override {
        auto found = values.find(property);
        if (found == values.end()) {
            return false;
        }
        value = found->second;
        return true;
    }

    // Changes existing entries and never adds one, so a tween on a missing property is refused
    // rather than creating it.
    bool setNumber(std::string_view property, double value) override {
        auto found = values.find(property);
        if (found == values.end()) {
            return false;
        }
        found->second = value;
        return true;
    }

    // Unlike the operator of std::map this does not insert, so the name must already be present.
    double& operator[](std::string_view property) { return values.find(property)->second; }
};

// The caller's pointer is what keeps the object alive, since a tween does not own its target. A
// test must hold on to it for as long as the animation should run.
std::shared_ptr<Props> makeProps(std::initializer_list<std::pair<const std::string, double>> values) {
    auto props = std::make_shared<Props>();
    props->values = values;
    return props;
}

void advanceFrames(Scheduler& scheduler, int frames) {
    for (int i = 0; i < frames; ++i) {
        scheduler.advanceTime(kFrame);
    }
}

// ---- easing ----

const std::vector<std::string_view> kAllCurves = {
    "linear",          "easeIn",           "easeOut",          "easeInOut",     "easeOutIn",
    "easeInBack",      "easeOutBack",      "easeInOutBack",    "easeOutInBack", "easeInElastic",
    "easeOutElastic",  "easeInOutElastic", "easeOutInElastic", "easeInBounce",  "easeOutBounce",
    "easeInOutBounce", "easeOutInBounce",
};

TEST(EasingTest, EveryCurveMapsZeroToZeroAndOneToOneExactly) {
    for (std::string_view name : kAllCurves) {
        SCOPED_TRACE(std::string(name));
        EasingFunction curve = Easing::find(name);
        ASSERT_NE(curve, nullptr);
        // Exact comparison on purpose: a curve that ended a rounding error away from 1 would leave
        // properties slightly off their goal.
        EXPECT_EQ(curve(0.0), 0.0);
        EXPECT_EQ(curve(1.0), 1.0);
        EXPECT_EQ(Easing::get(name), curve);
    }
}

TEST(EasingTest, UnknownNameFallsBackToLinearAndIsLoggedOnce) {
    LogCapture log;
    // Looking up with find is case-sensitive and silent, returning null for an unknown name. The
    // fallback and the log line belong to get.
    EXPECT_EQ(Easing::find("easeSideways"), nullptr);
    EXPECT_EQ(Easing::find("EaseIn"), nullptr);
    EasingFunction curve = Easing::get("easeSideways");
    ASSERT_NE(curve, nullptr);
    EXPECT_DOUBLE_EQ(curve(0.3), 0.3);
    Easing::get("easeSideways");
    // Two calls to get with the same bad name leave a single line, so a name asked for again and
    // again cannot flood the log.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("easeSideways"), std::string::npos);
}

TEST(EasingTest, CubicInAcceleratesAndCubicOutDecelerates) {
    EasingFunction in = Easing::get("easeIn");
    EasingFunction out = Easing::get("easeOut");
    // Cubic values: 0.5 cubed is 0.125, and the out curve gives 1 - 0.125 = 0.875.
    EXPECT_NEAR(in(0.5), 0.125, 1e-12);
    EXPECT_NEAR(out(0.5), 0.875, 1e-12);
    double lastInStep = 0.0;
    // Starting from infinity lets the first step pass the check that each step is smaller than the
    // one before.
    double lastOutStep = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= 100; ++i) {
        const double t = i / 100.0;
        const double previous = (i - 1) / 100.0;
        const double inStep = in(t)-in(previous);
        const double outStep = out(t) - out(previous);
        EXPECT_GT(inStep, lastInStep) << "at " << t;
        EXPECT_GT(outStep, 0.0) << "at " << t;
        EXPECT_LT(outStep, lastOutStep) << "at " << t;
        lastInStep = inStep;
        lastOutStep = outStep;
    }
}

TEST(EasingTest, BackCurvesOvershootByAboutATenthAndSettle) {
    EasingFunction out = Easing::get("easeOutBack");
    EasingFunction in = Easing::get("easeInBack");
    double highest = 0.0;
    double highestAt = 0.0;
    double lowestIn = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0;
        if (out(t) > highest) {
            highest = out(t);
            highestAt = t;
        }
        lowestIn = std::min(lowestIn, in(t));
    }
    // The two extremes are mirror images: because out(t) is 1 - in(1 - t), a peak of 1.0998 in one
    // means a dip of -0.0998 in the other.
    EXPECT_NEAR(highest, 1.0998, 0.001);
    EXPECT_GT(highestAt, 0.3);
    EXPECT_LT(highestAt, 0.8);
    // Near the end the curve is still above 1, so it settles onto the goal from beyond it.
    EXPECT_GT(out(0.95), 1.0);
    EXPECT_EQ(out(1.0), 1.0);
    EXPECT_NEAR(lowestIn, -0.0998, 0.001);
}

TEST(EasingTest, OutCurvesMirrorInCurvesAndCombinedCurvesJoinThemAtHalfway) {
    struct Family {
        std::string_view in, out, inOut, outIn;
    };
    const Family families[] = {
        {"easeIn", "easeOut", "easeInOut", "easeOutIn"},
        {"easeInBack", "easeOutBack", "easeInOutBack", "easeOutInBack"},
        {"easeInElastic", "easeOutElastic", "easeInOutElastic", "easeOutInElastic"},
        {"easeInBounce", "easeOutBounce", "easeInOutBounce", "easeOutInBounce"},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(std::string(family.in));
        EasingFunction in = Easing::get(family.in);
        EasingFunction out = Easing::get(family.out);
        EasingFunction inOut = Easing::get(family.inOut);
        EasingFunction outIn = Easing::get(family.outIn);
        // Each half of a combined curve is a whole curve squeezed to half its length and height.
        // For the cubic family at t = 0.5, inOut(0.25) is 0.125 / 2 = 0.0625 and inOut(0.75) is
        // 0.5 + 0.875 / 2 = 0.9375.
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            EXPECT_NEAR(out(t), 1.0 - in(1.0 - t), 1e-9) << "at " << t;
            EXPECT_NEAR(inOut(t / 2.0), in(t) / 2.0, 1e-9) << "at " << t;
            EXPECT_NEAR(inOut(0.5 + t / 2.0), 0.5 + out(t) / 2.0, 1e-9) << "at " << t;
            EXPECT_NEAR(outIn(t / 2.0), out(t) / 2.0, 1e-9) << "at " << t;
        }
    }
}

TEST(EasingTest, BounceStaysWithinRangeAndElasticOvershoots) {
    EasingFunction bounce = Easing::get("easeOutBounce");
    EasingFunction elastic = Easing::get("easeOutElastic");
    double elasticHighest = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0;
        EXPECT_GE(bounce(t), 0.0) << "at " << t;
        // The small allowance covers rounding at the points where the bounce touches 1.
        EXPECT_LE(bounce(t), 1.0 + 1e-12) << "at " << t;
        elasticHighest = std::max(elasticHighest, elastic(t));
    }
    EXPECT_GT(elasticHighest, 1.2);
}

// ---- tweens ----

TEST(TweenTest, ReachesExactlyItsEndValueAndCompletesOnce) {
    // 0.7 + (0.1 - 0.7) is not exactly 0.1 in doubles: the end value must be written as given.
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.7}});
    int completes = 0;
    double xAtComplete = 0.0;
    auto tween = scheduler.tween(props, 0.5, "easeInOut");
    tween->animate("x", 0.1).onComplete([&] {
        ++completes;
        // Captured inside the callback to prove that the end value is written before onComplete
        // fires.
        xAtComplete = (*props)["x"];
    });

    // 15 frames are 0.25 s, half the duration. The curve passes through 0.5 there, so x is midway
    // between 0.7 and 0.1.
    advanceFrames(scheduler, 15);
    EXPECT_NEAR((*props)["x"], 0.4, 1e-9);
    EXPECT_FALSE(tween->isComplete());

    advanceFrames(scheduler, 15);
    EXPECT_EQ((*props)["x"], 0.1);
    EXPECT_EQ(xAtComplete, 0.1);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(tween->isComplete());
    // Running to the end sets complete but not stopped; stopped marks a tween that was cut short.
    EXPECT_FALSE(tween->isStopped());
    EXPECT_EQ(tween->progress(), 1.0);
    EXPECT_EQ(scheduler.size(), 0u);

    advanceFrames(scheduler, 30);
    // The scheduler has already dropped the tween, so it is advanced by hand to show that a
    // finished tween ignores further time.
    tween->advanceTime(1.0);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ((*props)["x"], 0.1);
}

TEST(TweenTest, AnimatesSeveralPropertiesInParallel) {
    LogCapture log;
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}, {"y", 10.0}, {"alpha", 1.0}});
    auto tween = scheduler.tween(props, 1.0);
    // The second goal for x replaces the first instead of running beside it: halfway through, x is
    // 10, on its way from 0 to 20. fadeTo works on the property named alpha.
    tween->animate("x", 10.0).animate("y", -10.0).fadeTo(0.0).animate("x", 20.0).animate("depth", 3.0);

    advanceFrames(scheduler, 30);
    EXPECT_NEAR((*props)["x"], 10.0, 1e-9);
    EXPECT_NEAR((*props)["y"], 0.0, 1e-9);
    EXPECT_NEAR((*props)["alpha"], 0.5, 1e-9);

    advanceFrames(scheduler, 30);
    EXPECT_EQ((*props)["x"], 20.0);
    EXPECT_EQ((*props)["y"], -10.0);
    EXPECT_EQ((*props)["alpha"], 0.0);
    EXPECT_TRUE(tween->isComplete());
    // The property the object lacks is reported once and otherwise ignored.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("depth"), std::string::npos);
}

TEST(TweenTest, WaitsForItsDelayThenCarriesTheRestOfTheStepIntoTheRun) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    int starts = 0;
    auto tween = scheduler.tween(props, 0.5);
    tween->animate("x", 10.0).setDelay(0.25).onStart([&] { ++starts; });

    scheduler.advanceTime(0.2);
    EXPECT_EQ((*props)["x"], 0.0);
    EXPECT_EQ(starts, 0);
    // The delay is not part of currentTime, which stays at 0 until the run begins.
    EXPECT_EQ(tween->currentTime(), 0.0);

    // 0.2 + 0.1 passes the 0.25 delay by 0.05. That remainder goes into the run: 0.05 of 0.5 s is
    // a tenth, so x is 1.
    scheduler.advanceTime(0.1);
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(tween->currentTime(), 0.05, 1e-12);
    EXPECT_NEAR((*props)["x"], 1.0, 1e-9);

    advanceFrames(scheduler, 30);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ((*props)["x"], 10.0);
}

TEST(TweenTest, ReadsStartValuesWhenItsFirstRunBegins) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}, {"alpha", 1.0}});
    auto moving = scheduler.tween(props, 0.4);
    moving->animate("x", 10.0).setDelay(0.1);
    (*props)["x"] = 5.0;

    scheduler.advanceTime(0.05);
    EXPECT_EQ((*props)["x"], 5.0);
    (*props)["x"] = 6.0;
    // In total 0.3 s have passed, 0.1 of them as delay, so the run is at 0.2 of 0.4 s. Starting
    // from the 6 set during the delay, halfway to 10 is 8; a start value read at creation would
    // give another result.
    scheduler.advanceTime(0.25);
    EXPECT_NEAR((*props)["x"], 8.0, 1e-9);

    // onStart runs before the start values are read, so it can still place the object.
    auto fading = scheduler.tween(props, 1.0);
    // Alpha is already 1, so without the change in onStart there would be nothing to animate. With
    // it, the fade runs from 0 and is at 0.5 after half a second.
    fading->fadeTo(1.0).onStart([&] { (*props)["alpha"] = 0.0; });
    scheduler.advanceTime(0.5);
    EXPECT_NEAR((*props)["alpha"], 0.5, 1e-9);
}

TEST(TweenTest, ReversedRunsWithEvenCountEndWhereTheyBegan) {
    Scheduler scheduler;
    auto props = makeProps({{"rotation", 0.0}});
    int repeats = 0;
    int completes = 0;
    auto rocking = scheduler.tween(props, 0.15, "easeInOut");
    // Eight runs of 0.15 s take 1.2 s, or 72 frames. Odd runs go to -0.15 and even runs come back,
    // so the last one ends at the start value.
    rocking->animate("rotation", -0.15).setRepeatCount(8).setReverse(true);
    rocking->onRepeat([&] { ++repeats; }).onComplete([&] { ++completes; });

    advanceFrames(scheduler, 9);
    EXPECT_NEAR((*props)["rotation"], -0.15, 1e-12);
    EXPECT_EQ(repeats, 1);

    // This makes 71 frames, one short of the end, so completion must not come early.
    advanceFrames(scheduler, 62);
    EXPECT_FALSE(rocking->isComplete());
    EXPECT_EQ(completes, 0);

    advanceFrames(scheduler, 1);
    EXPECT_EQ((*props)["rotation"], 0.0);
    EXPECT_TRUE(rocking->isComplete());
    // onRepeat fires between runs and onComplete after the last one, so eight runs give seven
    // repeats.
    EXPECT_EQ(repeats, 7);
    EXPECT_EQ(completes, 1);
}

TEST(TweenTest, LongStepsCrossRunsLikeManyShortOnes) {
    // x goes from 0 to 10 in one second, linearly.
    struct Case {
        const char* name;
        int count;
        bool reverse;
        double repeatDelay;
        double elapsed;
        double x;
        int repeats;
        bool complete;
    };
    // Traced for the pause: the first run ends at 1.0 and the pause lasts until 1.5, so at 1.25 x
    // still holds 10 and the repeat has been counted already. At 2.0 the next run is 0.5 s in and
    // x is 5. Backward, 0.25 s into the second run gives 10 - 2.5 = 7.5. A count of 0 repeats
    // without end.
    const Case cases[] = {
        {"halfway through the third run", 3, false, 0.0, 2.5, 5.0, 2, false},
        {"a quarter into the backward run", 3, true, 0.0, 1.25, 7.5, 1, false},
        {"even count ends at the start", 2, true, 0.0, 10.0, 0.0, 1, true},
        {"odd count ends at the end", 3, true, 0.0, 10.0, 10.0, 2, true},
        {"pause between runs holds the end", 2, false, 0.5, 1.25, 10.0, 1, false},
        {"next run after the pause", 3, false, 0.5, 2.0, 5.0, 1, false},
        {"for ever", 0, false, 0.0, 3.25, 2.5, 3, false},
    };
    for (const Case& c : cases) {
        const int frames = static_cast<int>(std::lround(c.elapsed * 60.0));
        // The same time is given once as a single step and once frame by frame; both must end in
        // the same state with the same number of callbacks.
        for (int steps : {1, frames}) {
            SCOPED_TRACE(std::string(c.name) + ", steps: " + std::to_string(steps));
            auto props = makeProps({{"x", 0.0}});
            int repeats = 0;
            int completes = 0;
            auto tween = std::make_shared<Tween>(props, 1.0, "linear");
            tween->animate("x", 10.0).setRepeatCount(c.count).setReverse(c.reverse);
            tween->setRepeatDelay(c.repeatDelay).onRepeat([&] { ++repeats; }).onComplete([&] {
                ++completes;
            });
            for (int i = 0; i < steps; ++i) {
                tween->advanceTime(c.elapsed / steps);
            }
            EXPECT_NEAR((*props)["x"], c.x, 1e-9);
            EXPECT_EQ(repeats, c.repeats);
            EXPECT_EQ(tween->isComplete(), c.complete);
            EXPECT_EQ(completes, c.complete ? 1 : 0);
        }
    }
}

TEST(TweenTest, EndsQuietlyWhenItsTargetIsDestroyed) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    int completes = 0;
    auto tween = scheduler.tween(props, 1.0);
    tween->animate("x", 10.0).onComplete([&] { ++completes; });
    advanceFrames(scheduler, 10);

    // The weak pointer expires as soon as the test lets go, which shows that the running tween
    // holds no ownership of its target.
    std::weak_ptr<Props> watch = props;
    props.reset();
    EXPECT_TRUE(watch.expired());

    // A tween that finds its target gone marks itself both complete and stopped, skips onComplete
    // and leaves the scheduler.
    advanceFrames(scheduler, 60);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(tween->isComplete());
    EXPECT_TRUE(tween->isStopped());
    EXPECT_EQ(tween->target(), nullptr);
    EXPECT_EQ(scheduler.size(), 0u);
}

TEST(TweenTest, CallbacksMayReplaceThemselvesOrStopTheTween) {
    auto props = makeProps({{"x", 0.0}});
    std::vector<int> calls;
    const std::string bulk(200, '*'); // keeps the closure on the heap, where a premature free would show
    auto replacing = std::make_shared<Tween>(props, 1.0, "linear");
    replacing->animate("x", 1.0).setRepeatCount(4);
    // The closure captures a raw pointer because a shared one, stored inside the tween's own
    // callback, would keep the tween alive for good.
    replacing->onRepeat([&calls, bulk, self = replacing.get()] {
        calls.push_back(static_cast<int>(bulk.size()));
        self->onRepeat([&calls] { calls.push_back(2); });
    });
    replacing->advanceTime(4.0);
    // Four runs make three repeats: the first calls the original closure, which swaps itself out,
    // and the other two call the replacement within the same advance.
    EXPECT_EQ(calls, (std::vector<int>{200, 2, 2}));

    int completes = 0;
    auto stopping = std::make_shared<Tween>(props, 1.0, "linear");
    stopping->animate("x", 5.0).setRepeatCount(4).onComplete([&] { ++completes; });
    stopping->onRepeat([self = stopping.get()] { self->stop(); });
    // The step is long enough for four runs, but stopping at the first repeat ends it there: x
    // stays at the end of run one and onComplete is not called.
    stopping->advanceTime(10.0);
    EXPECT_EQ((*props)["x"], 5.0);
    EXPECT_TRUE(stopping->isStopped());
    EXPECT_EQ(completes, 0);
}

// ---- scheduler ----

TEST(SchedulerTest, AdvancesTweensAndCallsInTheOrderTheyWereAdded) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    std::vector<std::string> order;
    scheduler.delayCall(0.01, [&] { order.push_back("first call"); });
    scheduler.tween(props, 1.0)->animate("x", 1.0).onUpdate([&] { order.push_back("tween"); });
    scheduler.repeatCall(
        0.01, [&] { order.push_back("second call"); }, 1);
    // One frame is longer than 0.01 s, so both calls are due in this step. Calls and tweens share
    // one order, which puts the tween between them.
    scheduler.advanceTime(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"first call", "tween", "second call"}));
}

TEST(SchedulerTest, WhatACallbackAddsWaitsForTheNextAdvance) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    std::shared_ptr<Tween> late;
    bool lateCallRan = false;
    scheduler.delayCall(0.0, [&] {
        late = scheduler.tween(props, 1.0);
        late->animate("x", 60.0);
        scheduler.delayCall(0.0, [&] { lateCallRan = true; });
    });

    // The inner call has no delay, so it would run in this same step if new entries joined the
    // pass in progress. Waiting also keeps a callback that reschedules itself from looping without
    // end.
    scheduler.advanceTime(kFrame);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ((*props)["x"], 0.0);
    EXPECT_EQ(late->currentTime(), 0.0);
    EXPECT_FALSE(lateCallRan);
    EXPECT_TRUE(scheduler.containsTweens(props.get()));
    // The outer call is finished and gone; the new tween and the inner call remain.
    EXPECT_EQ(scheduler.size(), 2u);

    scheduler.advanceTime(kFrame);
    EXPECT_NEAR((*props)["x"], 1.0, 1e-9);
    EXPECT_TRUE(lateCallRan);
}

TEST(SchedulerTest, CallIdsAreNonZeroIncreasingAndNeverReused) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    std::vector<Scheduler::CallId> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(scheduler.delayCall(0.1 * i, [] {}));
        scheduler.tween(props, 0.5)->animate("x", 1.0);
        ids.push_back(scheduler.repeatCall(
            0.1, [] {}, 2));
    }
    scheduler.cancel(ids[0]);
    // One second outlasts everything here: the calls end by 0.3 s and the tweens by 0.5 s. The id
    // handed out next must still be larger, even though the scheduler is empty.
    scheduler.advanceTime(1.0);
    EXPECT_EQ(scheduler.size(), 0u);
    ids.push_back(scheduler.delayCall(0.1, [] {}));

    // Zero is kept free so that it can stand for no call.
    EXPECT_NE(ids[0], 0u);
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_GT(ids[i], ids[i - 1]);
    }
}

TEST(SchedulerTest, CancelStopsACallAndIsHarmlessForFinishedOrUnknownIds) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    int first = 0;
    int second = 0;
    int third = 0;
    const auto firstId = scheduler.delayCall(0.1, [&] { ++first; });
    const auto secondId = scheduler.delayCall(0.2, [&] { ++second; });
    scheduler.tween(props, 0.1)->animate("x", 1.0);
    scheduler.cancel(firstId);
    EXPECT_FALSE(scheduler.isActive(firstId));
    EXPECT_TRUE(scheduler.isActive(secondId));

    advanceFrames(scheduler, 60);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(scheduler.isActive(secondId));

    // New entries are added after the old calls have ended, so an old id that matched by position
    // would now remove one of them.
    scheduler.tween(props, 1.0)->animate("x", 2.0);
    const auto thirdId = scheduler.repeatCall(
        0.1, [&] { ++third; }, 0);
    scheduler.cancel(secondId);
    scheduler.cancel(firstId);
    scheduler.cancel(0);
    // An id that has not been handed out yet, as opposed to the finished, cancelled and zero ids
    // above.
    scheduler.cancel(thirdId + 100);
    EXPECT_TRUE(scheduler.isActive(thirdId));
    EXPECT_TRUE(scheduler.containsTweens(props.get()));
    scheduler.advanceTime(0.1);
    EXPECT_EQ(third, 1);
}

TEST(SchedulerTest, RepeatCallRunsOncePerIntervalCoveredUpToItsCount) {
    struct Case {
        const char* name;
        double interval;
        int count;
        int steps;
        double step;
        int expected;
    };
    // A step runs a call once for each interval it covers: 1.05 s at 0.1 s makes 10, and the extra
    // 0.05 keeps the result away from a rounding edge. 30 frames are 0.5 s, so an interval of 0.25
    // fits twice. The one-frame interval must not lose a run to rounding over 60 frames.
    const Case cases[] = {
        {"one long step, capped by the count", 0.1, 3, 1, 1.0, 3},
        {"one long step, for ever", 0.1, 0, 1, 1.05, 10},
        {"frame steps", 0.25, 10, 30, kFrame, 2},
        {"frame steps, capped by the count", 0.1, 4, 120, kFrame, 4},
        {"interval of one frame", kFrame, 0, 60, kFrame, 60},
        {"a delayed call runs once", 0.1, 1, 1, 1.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        int runs = 0;
        const auto id = scheduler.repeatCall(
            c.interval, [&] { ++runs; }, c.count);
        for (int i = 0; i < c.steps; ++i) {
            scheduler.advanceTime(c.step);
        }
        EXPECT_EQ(runs, c.expected);
        // A call stays active while it has runs left, and with a count of 0 it does so until
        // cancelled.
        EXPECT_EQ(scheduler.isActive(id), c.count == 0 || c.expected < c.count);
    }
}

TEST(SchedulerTest, CallbackCanCancelItsOwnCall) {
    Scheduler scheduler;
    int runs = 0;
    // Declared before the call is made because the closure captures it by reference and reads the
    // id only when it runs, after the assignment.
    Scheduler::CallId id = 0;
    id = scheduler.repeatCall(
        0.1,
        [&] {
            if (++runs == 3) {
                scheduler.cancel(id);
            }
        },
        0);
    // The step covers ten intervals, but cancelling in the third run must also drop those still
    // due in the same step.
    scheduler.advanceTime(1.05);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(scheduler.isActive(id));
    EXPECT_EQ(scheduler.size(), 0u);
    scheduler.advanceTime(1.0);
    EXPECT_EQ(runs, 3);
}

TEST(SchedulerTest, RemovalsDuringAnAdvanceTakeEffectAtOnce) {
    Scheduler scheduler;
    auto a = makeProps({{"x", 0.0}});
    auto b = makeProps({{"x", 0.0}});
    int laterRuns = 0;
    int updatesOfA = 0;
    int repeatsOfA = 0;
    int completes = 0;
    // The first callback captures this by reference, so it sees the id assigned below, before time
    // advances.
    Scheduler::CallId later = 0;

    // Cancels a call and removes a tween that both come later in the list.
    scheduler.delayCall(0.0, [&] {
        scheduler.cancel(later);
        scheduler.removeTweens(b.get());
    });
    later = scheduler.delayCall(0.0, [&] { ++laterRuns; });
    auto tweenOfB = scheduler.tween(b, 1.0);
    tweenOfB->animate("x", 10.0).onComplete([&] { ++completes; });
    // Removes its own tween from its update, at the end of its first run.
    auto tweenOfA = scheduler.tween(a, 1.0);
    tweenOfA->animate("x", 10.0).setRepeatCount(3).onComplete([&] { ++completes; });
    tweenOfA->onRepeat([&] { ++repeatsOfA; });
    tweenOfA->onUpdate([&] {
        ++updatesOfA;
        scheduler.removeTweens(a.get());
    });

    // Two seconds would cover two of the three runs of a. Its update at the end of run one comes
    // before onRepeat, so removing the tween there leaves x at 10 with one update and no repeat.
    scheduler.advanceTime(2.0);
    EXPECT_EQ(laterRuns, 0);
    EXPECT_EQ((*b)["x"], 0.0);
    EXPECT_TRUE(tweenOfB->isStopped());
    EXPECT_EQ((*a)["x"], 10.0);
    EXPECT_EQ(updatesOfA, 1);
    EXPECT_EQ(repeatsOfA, 0);
    EXPECT_TRUE(tweenOfA->isStopped());
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(scheduler.size(), 0u);
}

TEST(SchedulerTest, PurgeDropsEverythingEvenFromACallback) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    int runs = 0;
    scheduler.delayCall(0.0, [&] {
        scheduler.purge();
        // Adds 10 where the purged call adds 1, so the total tells which of the two ran.
        scheduler.delayCall(0.0, [&] { runs += 10; });
    });
    scheduler.delayCall(0.0, [&] { ++runs; });
    auto tween = scheduler.tween(props, 1.0);
    tween->animate("x", 1.0);

    // The purge happens in the first entry, so the call and the tween behind it are dropped before
    // this pass reaches them.
    scheduler.advanceTime(kFrame);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ((*props)["x"], 0.0);
    EXPECT_TRUE(tween->isStopped());
    // What the callback added after purging stays.
    EXPECT_EQ(scheduler.size(), 1u);
    scheduler.advanceTime(kFrame);
    EXPECT_EQ(runs, 10);
}

TEST(SchedulerTest, TimeScaleZeroFreezesEverythingUntilResumed) {
    Scheduler scheduler;
    auto props = makeProps({{"x", 0.0}});
    int updates = 0;
    int delayed = 0;
    int repeated = 0;
    scheduler.tween(props, 1.0)->animate("x", 10.0).onUpdate([&] { ++updates; });
    scheduler.delayCall(0.1, [&] { ++delayed; });
    scheduler.repeatCall(
        0.1, [&] { ++repeated; }, 0);

    scheduler.advanceTime(0.05);
    EXPECT_NEAR((*props)["x"], 0.5, 1e-9);

    scheduler.setTimeScale(0.0);
    // With a scale of 0 the two seconds count for nothing, and onUpdate stays quiet as well.
    advanceFrames(scheduler, 120);
    EXPECT_NEAR((*props)["x"], 0.5, 1e-9);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(repeated, 0);

    scheduler.setTimeScale(2.0);
    // 0.05 s at scale 2 counts as 0.1, bringing the scaled total to 0.15 s. That passes the 0.1
    // mark once for both calls and puts x at 1.5.
    scheduler.advanceTime(0.05);
    EXPECT_NEAR((*props)["x"], 1.5, 1e-9);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(delayed, 1);
    EXPECT_EQ(repeated, 1);

    scheduler.setTimeScale(1.0);
    scheduler.advanceTime(0.1);
    EXPECT_NEAR((*props)["x"], 2.5, 1e-9);
    // The scaled total is now 0.25 s, which covers the second interval at 0.2.
    EXPECT_EQ(repeated, 2);
}

TEST(SchedulerTest, RemovingTweensLeavesOtherTweensAlone) {
    Scheduler scheduler;
    auto a = makeProps({{"x", 0.0}, {"y", 0.0}});
    auto b = makeProps({{"x", 0.0}, {"y", 0.0}});
    int completesOfA = 0;
    int completesOfB = 0;
    scheduler.tween(a, 1.0)->animate("x", 10.0).onComplete([&] { ++completesOfA; });
    scheduler.tween(a, 1.0)->animate("y", 10.0).onComplete([&] { ++completesOfA; });
    auto xOfB = scheduler.tween(b, 1.0);
    xOfB->animate("x", 10.0).onComplete([&] { ++completesOfB; });
    auto yOfB = scheduler.tween(b, 1.0);
    yOfB->animate("y", 10.0).onComplete([&] { ++completesOfB; });

    scheduler.advanceTime(0.5);
    // Removal by target takes both tweens of a, while remove takes a single tween and leaves the
    // other one on b running.
    scheduler.removeTweens(a.get());
    scheduler.remove(yOfB);
    EXPECT_FALSE(scheduler.containsTweens(a.get()));
    EXPECT_TRUE(scheduler.containsTweens(b.get()));
    EXPECT_EQ(scheduler.size(), 1u);

    scheduler.advanceTime(1.0);
    // Removed tweens leave their properties where they were, at the halfway value: they neither
    // jump to the goal nor go back to the start.
    EXPECT_NEAR((*a)["x"], 5.0, 1e-9);
    EXPECT_NEAR((*a)["y"], 5.0, 1e-9);
    EXPECT_EQ((*b)["x"], 10.0);
    EXPECT_NEAR((*b)["y"], 5.0, 1e-9);
    EXPECT_EQ(completesOfA, 0);
    EXPECT_EQ(completesOfB, 1);
    EXPECT_FALSE(scheduler.containsTweens(b.get()));
}

} // namespace
