// Level 16 as its rules decide it: where a dropped ambulance parks, how the traffic wraps round
// (the ambulance too, while it is held), and that an ending freezes the street.
#include "game/level/GameSceneTheVampire.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneTheVampire;

namespace {

class TheVampire : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneTheVampire>());
        che = findNamed(level, "che120");
        ASSERT_TRUE(che);
        scene = std::dynamic_pointer_cast<Sprite>(che->parent()->self());
        ASSERT_TRUE(scene);
    }
    Point onStage(const DisplayObjectPtr& o) const { return o->parent()->localToGlobal({o->x(), o->y()}); }
    // Grabs the ambulance at its registration point (a frame), moves the finger by (dx, dy) (a
    // frame) and lets go there (a frame).
    void drag(double dx, double dy) {
        const Point from = onStage(che);
        app.queueTouch(0, TouchPhase::Began, from.x, from.y);
        run(1);
        app.queueTouch(0, TouchPhase::Moved, from.x + dx, from.y + dy);
        run(1);
        app.queueTouch(0, TouchPhase::Ended, from.x + dx, from.y + dy);
        run(1);
    }

    std::shared_ptr<GameSceneTheVampire> level;
    DisplayObjectPtr che;
    SpritePtr scene;
};

// The ambulance's registration point in the scene when the finger lets go; it drifts 1.4 a frame
// on the two frames between the grab and the drop.
struct TheVampireDropCase {
    double x, y;
    bool parks;
};

class TheVampireDrop : public TheVampire, public ::testing::WithParamInterface<TheVampireDropCase> {};

TEST_P(TheVampireDrop, OnlyLeftOfTheChurchBetweenTheBoundsParksIt) {
    const TheVampireDropCase c = GetParam();
    // For the top and bottom bounds, start 16 above the drop point on the open grass left of the
    // church: whole and half units stay exact through the finger's move. For the left bound, take
    // it out of the traffic, where it is not behind the church.
    const bool fromRoad = c.x > -100;
    che->setX(c.x + 2.8);
    if (!fromRoad) che->setY(c.y - 16);
    const double startX = che->x(), startY = che->y();
    drag(0, fromRoad ? c.y - startY : 16);
    EXPECT_EQ(level->gameState(), "");
    if (c.parks) {
        EXPECT_DOUBLE_EQ(che->scaleX(), 1.8);
    } else {
        EXPECT_DOUBLE_EQ(che->scaleX(), 1);
        // Back where it was grabbed, then drifting on.
        EXPECT_NEAR(che->x(), startX - 1.4, 1e-9);
        EXPECT_DOUBLE_EQ(che->y(), startY);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, TheVampireDrop,
    ::testing::Values(TheVampireDropCase{-150, -40, false}, TheVampireDropCase{-150, -39.5, true},
                      TheVampireDropCase{-150, 299.5, true}, TheVampireDropCase{-150, 300, false},
                      TheVampireDropCase{-76, 100, false}, TheVampireDropCase{-78, 100, true}));

// A miss puts it back in the traffic behind the church, at its place in the drawing order.
TEST_F(TheVampire, AMissRestoresTheGrabPositionAndLayer) {
    che->setX(-150);
    const int index = scene->getChildIndex(che.get());
    ASSERT_LT(index, scene->numChildren() - 1);
    drag(200, 0);
    EXPECT_EQ(scene->getChildIndex(che.get()), index);
    EXPECT_EQ(level->gameState(), "");
    // It can be grabbed and parked on a later pass.
    che->setX(-150);
    drag(0, 175);
    EXPECT_DOUBLE_EQ(che->scaleX(), 1.8);
}

// Held long enough, it drifts past -480 under the finger, jumps to 450 and goes on from there; let
// go far on the right, it returns to where it was grabbed.
TEST_F(TheVampire, HeldItWrapsRoundAndADropThereReturnsIt) {
    che->setX(-150);
    const Point from = onStage(che);
    app.queueTouch(0, TouchPhase::Began, from.x, from.y);
    run(1);
    EXPECT_EQ(scene->getChildIndex(che.get()), scene->numChildren() - 1);
    // From -150 past -480 takes 236 frames at 1.4 a frame, the grab's own frame included.
    run(235);
    EXPECT_NEAR(che->x(), 450, 1e-9);
    run(10);
    EXPECT_NEAR(che->x(), 450 - 14, 1e-9);
    app.queueTouch(0, TouchPhase::Ended, from.x, from.y);
    run(1);
    EXPECT_NEAR(che->x(), -150 - 1.4, 1e-9);
    EXPECT_EQ(level->gameState(), "");
}

// Each vehicle wraps to x = 450 once past its own line: the first car's is -450, the others' -480.
TEST_F(TheVampire, EachVehicleWrapsPastItsOwnLine) {
    struct Case {
        const char* name;
        double speed, line;
    };
    for (const Case c : {Case{"che1", 1.5, -450}, Case{"che2", 1.8, -480}, Case{"che3", 1.5, -480},
                         Case{"che120", 1.4, -480}}) {
        const auto car = findNamed(level, c.name);
        ASSERT_TRUE(car) << c.name;
        // Just short of the line it does not wrap; past it, it does.
        car->setX(c.line + c.speed + 0.01);
        run(1);
        EXPECT_NEAR(car->x(), c.line + 0.01, 1e-9) << c.name;
        run(1);
        EXPECT_DOUBLE_EQ(car->x(), 450) << c.name;
    }
}

// Every ending freezes the street at once; the vampire himself ignores a touch.
TEST_F(TheVampire, AnEndingStopsTheTraffic) {
    const auto vampire = findNamed(level, "xixuegui");
    const auto garlic = findNamed(level, "suan");
    const auto car = findNamed(level, "che2");
    ASSERT_TRUE(vampire && garlic && car);
    const Point v = vampire->getBounds(&app.stage()).center();
    app.queueTouch(0, TouchPhase::Began, v.x, v.y);
    run(1);
    app.queueTouch(0, TouchPhase::Ended, v.x, v.y);
    run(1);
    const double moving = car->x();
    run(1);
    EXPECT_NEAR(car->x(), moving - 1.8, 1e-9);

    const Point g = garlic->getBounds(&app.stage()).center();
    app.queueTouch(0, TouchPhase::Began, g.x, g.y);
    run(1);
    const double stopped = car->x(), ambulance = che->x();
    run(30);
    EXPECT_DOUBLE_EQ(car->x(), stopped);
    EXPECT_DOUBLE_EQ(che->x(), ambulance);
}

} // namespace
