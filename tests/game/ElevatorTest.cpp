// Level 21 as its rules decide it: the ride's length by floor, the arrow that takes a swipe only
// once a button was pressed, and the rise of more than 5 units that counts as an upward swipe.
#include "game/level/GameSceneElevator.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneElevator;

namespace {

class Elevator : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneElevator>());
        lele = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "lele"));
        men = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "men"));
        jiantou = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "jiantou"));
        ASSERT_TRUE(lele && men && jiantou);
    }
    Point at(const std::string& name) { return findNamed(level, name)->getBounds(&app.stage()).center(); }
    void tap(const std::string& name) { tapAt(at(name)); }
    void swipeArrow(double rise) {
        const Point p = at("jiantou");
        drag(p, {p.x, p.y - rise});
    }
    // Frames from the end of 乐乐's press until the doors start to open.
    int rideFrames(int floor) {
        tap("mun" + std::to_string(floor));
        for (int i = 0; i < 60 && lele->currentLabel().rfind("an", 0) != 0; ++i)
            run(1);
        for (int i = 0; i < 120 && lele->currentLabel() != "normal"; ++i)
            run(1);
        int frames = 0;
        for (; frames < 400 && men->currentLabel() != "open"; ++frames)
            run(1);
        return frames;
    }

    std::shared_ptr<GameSceneElevator> level;
    MovieClipPtr lele, men, jiantou;
};

struct RideCase {
    int floor;
    double seconds;
};

class ElevatorRide : public Elevator, public ::testing::WithParamInterface<RideCase> {};

// Higher floors leave more time to swipe: 0.8 s a floor above the first.
TEST_P(ElevatorRide, TheDoorsOpenAfterTheFloorsRide) {
    const int frames = rideFrames(GetParam().floor);
    EXPECT_NEAR(frames, GetParam().seconds * 60, 3);
}

INSTANTIATE_TEST_SUITE_P(EachFloor, ElevatorRide,
                         ::testing::Values(RideCase{2, 0.8}, RideCase{3, 1.6}, RideCase{4, 2.4}));

// Before a ride the arrow takes no touch; a press makes it swipeable, a rise of 5 is not enough,
// one of 6 turns it up and decides the ride.
TEST_F(Elevator, OnlyARiseOfMoreThanFiveTurnsTheArrowDuringARide) {
    EXPECT_FALSE(jiantou->touchable());
    tap("mun3");
    EXPECT_TRUE(jiantou->touchable());
    swipeArrow(5);
    EXPECT_EQ(jiantou->currentLabel(), "normal");
    swipeArrow(-20);
    EXPECT_EQ(jiantou->currentLabel(), "normal");
    swipeArrow(6);
    EXPECT_EQ(jiantou->currentLabel(), "up");
    for (int i = 0; i < 900 && level->gameState().empty(); ++i)
        run(1);
    EXPECT_EQ(level->gameState(), "gameWin");
    EXPECT_EQ(level->caption(), "今天搭电梯的时候，我逃过一劫！");
}

} // namespace
