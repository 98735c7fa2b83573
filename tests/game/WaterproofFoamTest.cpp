// Level 18 as its rules decide it: the stone never goes below its resting height, a lifted stone
// sinks back at 0.7 s per 150 units and cannot be grabbed meanwhile, one left at resting height
// stays where it was, and only a stone on the pearl of an open shell wedges it.
#include "game/level/GameSceneWaterproofFoam.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneWaterproofFoam;

namespace {

class WaterproofFoam : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneWaterproofFoam>());
        stone = findNamed(level, "stone");
        zhu = findNamed(level, "zhu");
        beike = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "beike"));
        ASSERT_TRUE(stone && zhu && beike);
        restY = stone->y();
        run(2);
    }
    // Takes the stone by its middle and moves it by (dx, dy) on the stage.
    void move(double dx, double dy) {
        const Point from = on(stone).center();
        drag(from, {from.x + dx, from.y + dy});
    }

    std::shared_ptr<GameSceneWaterproofFoam> level;
    DisplayObjectPtr stone, zhu;
    MovieClipPtr beike;
    double restY = 0;
};

// Lifted by `lift`, it takes lift / 150 × 0.7 s to sink back, untouchable until it lands.
struct SinkCase {
    double lift;
    int framesToLand;
};

class WaterproofFoamSink : public WaterproofFoam, public ::testing::WithParamInterface<SinkCase> {};

TEST_P(WaterproofFoamSink, ALiftedStoneSinksBackAtItsPace) {
    const double x = stone->x();
    move(-20, -GetParam().lift);
    EXPECT_FALSE(stone->touchable());
    EXPECT_DOUBLE_EQ(stone->x(), x - 20);
    run(GetParam().framesToLand - 2);
    EXPECT_LT(stone->y(), restY);
    EXPECT_FALSE(stone->touchable());
    run(3);
    EXPECT_DOUBLE_EQ(stone->y(), restY);
    EXPECT_TRUE(stone->touchable());
    EXPECT_DOUBLE_EQ(stone->x(), x - 20);
}

INSTANTIATE_TEST_SUITE_P(Lifts, WaterproofFoamSink, ::testing::Values(SinkCase{150, 42}, SinkCase{75, 21}));

TEST_F(WaterproofFoam, TheStoneNeverGoesIntoTheSandAndStaysWhereItIsLeft) {
    const double x = stone->x();
    move(-30, 80);
    EXPECT_DOUBLE_EQ(stone->y(), restY);
    EXPECT_DOUBLE_EQ(stone->x(), x - 30);
    EXPECT_TRUE(stone->touchable());
    run(60);
    EXPECT_DOUBLE_EQ(stone->x(), x - 30);
    EXPECT_DOUBLE_EQ(stone->y(), restY);
}

TEST_F(WaterproofFoam, OnlyAStoneOnThePearlOfAnOpenShellWedgesIt) {
    const Point pearl = on(zhu).center();
    const Point from = on(stone).center();
    drag(from, pearl);
    EXPECT_TRUE(stone->visible());
    EXPECT_EQ(beike->currentLabel(), "normal");
    run(120);
    tapAt(on(findNamed(beike, "lid")).center());
    EXPECT_EQ(beike->currentLabel(), "open");
    EXPECT_TRUE(zhu->visible());
    drag(on(stone).center(), on(zhu).center());
    EXPECT_FALSE(stone->visible());
    EXPECT_EQ(beike->currentLabel(), "setStone");
    EXPECT_EQ(level->gameState(), "");
}

} // namespace
