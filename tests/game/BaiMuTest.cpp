// Level 17 as its rules decide it: the alarm that every ending silences just before its outcome,
// the curtain's drop that wins only when it touches 乐乐, and taps that act when the finger lifts.
#include "game/level/GameSceneBaiMu.h"

#include "LevelFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneBaiMu;

namespace {

// The alarm is the first effect the level plays.
constexpr int kAlarm = 2;

class BaiMu : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneBaiMu>());
        lele = findNamed(level, "lele");
        door = findNamed(level, "door");
        shop = findNamed(level, "shop");
        yangwei = findNamed(level, "yangwei");
        auto cloth = findNamed(level, "cloth");
        ASSERT_TRUE(lele && door && shop && yangwei && cloth);
        flag = cloth->parent()->self();
    }
    // The endings' table acts through these.
    using LevelFixture::drag;
    using LevelFixture::on;
    using LevelFixture::tap;
    // Runs until the outcome is recorded; the alarm must sound up to that frame.
    void runToOutcome() {
        for (int i = 0; i < 1200 && level->gameState().empty(); ++i) {
            ASSERT_TRUE(level->getSoundChannel(kAlarm)) << "the alarm stopped before the outcome";
            run(1);
        }
        EXPECT_FALSE(level->gameState().empty());
    }

    std::shared_ptr<GameSceneBaiMu> level;
    DisplayObjectPtr lele, door, shop, yangwei, flag;
};

struct EndingCase {
    const char* name;
    std::function<void(BaiMu&)> act;
    const char* state;
    const char* caption;
};

class BaiMuEnding : public BaiMu, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(BaiMuEnding, TheAlarmSoundsUntilTheOutcomeAndStopsWithIt) {
    ASSERT_TRUE(level->getSoundChannel(kAlarm));
    GetParam().act(*this);
    runToOutcome();
    EXPECT_EQ(level->gameState(), GetParam().state);
    EXPECT_EQ(level->caption(), GetParam().caption);
    EXPECT_FALSE(level->getSoundChannel(kAlarm));
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnding, BaiMuEnding,
    ::testing::Values(EndingCase{"Door", [](BaiMu& fx) { fx.tap(fx.door); }, "gameOver", "要钱没有，要命就有一条！"},
                      EndingCase{"Stall", [](BaiMu& fx) { fx.tap(fx.shop); }, "gameOver", "100万一件，太坑爹了！"},
                      EndingCase{"Passenger", [](BaiMu& fx) { fx.tap(fx.yangwei); }, "gameOver", "人比人，气死人~"},
                      EndingCase{"Curtain",
                                 [](BaiMu& fx) { fx.drag(fx.on(fx.flag).center(), fx.on(fx.lele).center()); },
                                 "gameWin", "富人靠科技，穷人靠变异！"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The curtain's right edge one unit over 乐乐's left edge wins; one unit short of it the curtain
// goes home, under the lamp.
struct EdgeCase {
    double overlap;
    bool wins;
};

class BaiMuEdge : public BaiMu, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(BaiMuEdge, TheCurtainWinsOnlyWhenItTouchesHim) {
    const Rectangle f = on(flag), l = on(lele);
    const double x = flag->x(), y = flag->y();
    const Point from = f.center();
    const double dx = l.x + GetParam().overlap - f.right(), dy = l.center().y - f.center().y;
    drag(from, {from.x + dx, from.y + dy});
    const auto leleClip = std::dynamic_pointer_cast<MovieClip>(lele);
    if (GetParam().wins) {
        EXPECT_EQ(leleClip->currentLabel(), "fly");
        EXPECT_FALSE(flag->visible());
    } else {
        EXPECT_EQ(leleClip->currentLabel(), "daiji");
        EXPECT_EQ(flag->x(), x);
        EXPECT_EQ(flag->y(), y);
        EXPECT_TRUE(level->touchable());
    }
}

INSTANTIATE_TEST_SUITE_P(JustOverAndJustShort, BaiMuEdge, ::testing::Values(EdgeCase{1, true}, EdgeCase{-1, false}));

// A finger held on the door does nothing until it lifts; then 乐乐 heads for the door.
TEST_F(BaiMu, TheDoorActsWhenTheFingerLifts) {
    const double x = lele->x(), y = lele->y();
    touch(TouchPhase::Began, on(door).center());
    run(60);
    EXPECT_EQ(lele->x(), x);
    EXPECT_EQ(lele->y(), y);
    EXPECT_TRUE(level->touchable());
    touch(TouchPhase::Ended, on(door).center());
    run(30);
    EXPECT_NE(lele->x(), x);
    EXPECT_FALSE(level->touchable());
}

// The door stands in front of everything at the start and goes to the back for a leaver to pass.
TEST_F(BaiMu, TheDoorGoesFromTheFrontToTheBack) {
    auto bg = std::dynamic_pointer_cast<Sprite>(door->parent()->self());
    ASSERT_TRUE(bg);
    // Only the curtain, added after it, lies over the door.
    EXPECT_EQ(bg->getChildIndex(door.get()), bg->numChildren() - 2);
    EXPECT_EQ(bg->getChildIndex(flag.get()), bg->numChildren() - 1);
    tap(yangwei);
    EXPECT_EQ(bg->getChildIndex(door.get()), 0);
    EXPECT_EQ(bg->getChildIndex(yangwei.get()), bg->numChildren() - 1);
}

} // namespace
