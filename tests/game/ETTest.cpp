// Level 15 as its rules decide it: the rocket follows every drag across the scene, both ways,
// until the first move that leaves it far enough in, and the fuel can counts wherever the rocket
// stands as long as the two overlap when it is let go.
#include "game/level/GameSceneET.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneET;

namespace {

class ET : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneET>());
        rocket = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "rocket"));
        gas = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "gas"));
        ASSERT_TRUE(rocket && gas);
        scene = rocket->parent();
        ASSERT_TRUE(scene);
    }
    // A stroke from `from` through each of `steps` (moves by dx, on one line), then lifted.
    void stroke(Point from, const std::vector<double>& steps) {
        app.queueTouch(0, TouchPhase::Began, from.x, from.y);
        run(1);
        for (double dx : steps) {
            from.x += dx;
            app.queueTouch(0, TouchPhase::Moved, from.x, from.y);
            run(1);
        }
        app.queueTouch(0, TouchPhase::Ended, from.x, from.y);
        run(1);
    }
    // Empty sky above the scene's middle: a stroke there touches nothing of the scene's things.
    Point sky() { return {app.stage().width() / 2, 150}; }

    std::shared_ptr<GameSceneET> level;
    MovieClipPtr rocket, gas;
    Sprite* scene = nullptr;
};

TEST_F(ET, TheRocketWaitsJustBeyondTheSceneEdgeStandingByTheHero) {
    EXPECT_DOUBLE_EQ(rocket->x(), -rocket->width());
    EXPECT_LE(rocket->getBounds(scene).right(), 0.0);
    const auto lele = findNamed(level, "lele");
    EXPECT_DOUBLE_EQ(rocket->y() + rocket->height(), lele->y() + 50);
    // Behind 乐乐 and the can, in front of the scenery.
    EXPECT_EQ(scene->getChildIndex(rocket.get()), 4);
}

// The moves of one stroke, and where the rocket ends, counted from its start.
struct SlideCase {
    const char* what;
    std::vector<double> steps;
    double expectedShift;
};

class ETSlide : public ET, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(ETSlide, TheRocketFollowsUntilItHasComeFarEnoughIn) {
    const double start = rocket->x();
    std::vector<double> steps = GetParam().steps;
    stroke(sky(), steps);
    double expected = start;
    // Replays the rule: each move adds its step while the rocket is short of the stop.
    for (double dx : steps)
        if (expected < GameSceneET::kRocketStop) expected += dx;
    EXPECT_DOUBLE_EQ(rocket->x(), expected) << GetParam().what;
    EXPECT_DOUBLE_EQ(rocket->x() - start, GetParam().expectedShift) << GetParam().what;
}

const double kIn = GameSceneET::kRocketStop; // the stop, in the scene

INSTANTIATE_TEST_SUITE_P(
    Strokes, ETSlide,
    ::testing::Values(SlideCase{"a short swipe right", {30, 30}, 60}, SlideCase{"a swipe left pushes it further out", {-40, -40}, -80},
                      SlideCase{"right, then back left", {60, -100}, -40},
                      // One long move overshoots; the moves after it do nothing.
                      SlideCase{"one long move past the stop", {400, 50, -300}, 400}));

TEST_F(ET, TheRocketStopsOnTheFirstMoveThatReachesTheStopExactly) {
    const double toStop = kIn - rocket->x();
    stroke(sky(), {toStop - 1});
    EXPECT_DOUBLE_EQ(rocket->x(), kIn - 1);
    // Still short by one: it follows again, reaches the stop exactly, and then stays.
    stroke(sky(), {1, 80, -200});
    EXPECT_DOUBLE_EQ(rocket->x(), kIn);
    stroke(sky(), {-150});
    EXPECT_DOUBLE_EQ(rocket->x(), kIn);
}

// Stopped, the whole rocket stands inside the middle 447 units a phone shows of the scene.
TEST_F(ET, WhereItStopsAPhoneShowsAllOfIt) {
    stroke(sky(), {kIn - rocket->x() + 20});
    const double bandLeft = (602.0 - 447.0) / 2;
    const Rectangle r = rocket->getBounds(scene);
    EXPECT_GE(r.x, bandLeft);
    EXPECT_LE(r.right(), bandLeft + 447);
}

TEST_F(ET, DraggingTheCanSlidesTheRocketToo) {
    const double start = rocket->x();
    const Point can = on(gas).center();
    stroke(can, {-20, -20});
    EXPECT_DOUBLE_EQ(rocket->x(), start - 40);
    // Dropped away from the rocket, the can is home again, resting.
    EXPECT_EQ(gas->currentFrame(), 0);
    EXPECT_TRUE(gas->visible());
}

// The can is delivered wherever the rocket is: here it still stands mostly beyond the scene's
// left edge, and the can is let go over the part that shows.
TEST_F(ET, TheCanCountsWhereverTheRocketStands) {
    stroke(sky(), {-10 - rocket->x()});
    ASSERT_DOUBLE_EQ(rocket->x(), -10);
    gas->setX(rocket->getBounds(scene).right() - 5);
    gas->setY(rocket->y() + rocket->height() / 2);
    const Point can = on(gas).center();
    app.queueTouch(0, TouchPhase::Began, can.x, can.y);
    run(1);
    EXPECT_EQ(gas->currentFrame(), 1); // held
    app.queueTouch(0, TouchPhase::Ended, can.x, can.y);
    run(1);
    EXPECT_FALSE(gas->visible());
    EXPECT_EQ(rocket->currentFrame(), 1);
}

} // namespace
