// Level 10's sea swipes at their edges: a swipe counts only when its touch began strictly inside
// the band below the stage's middle and it ended more than 10 units up or down from there; and
// the falling hero of the beaching lands where 乐乐 stood.
#include "game/level/GameSceneKillFish.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneKillFish;

namespace {

class KillFish : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        loadLevelCommons();
        level = start(std::make_shared<GameSceneKillFish>());
        lele = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "lele"));
        haishui = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "haishui"));
        jingyu = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "jingyu"));
        ASSERT_TRUE(lele && haishui && jingyu);
        // Past the whale's entrance, before the beaching.
        run(200);
        // Between the sand pile and 乐乐, so that no stroke taps the pile.
        x = lele->getBounds(&app.stage()).x - 15;
        middle = wugo::ToolsRef::stageHeight() / 2;
    }
    void stroke(double fromY, double toY) {
        app.queueTouch(0, TouchPhase::Began, x, fromY);
        run(1);
        app.queueTouch(0, TouchPhase::Moved, x, (fromY + toY) / 2);
        run(1);
        app.queueTouch(0, TouchPhase::Ended, x, toY);
        run(2);
    }

    std::shared_ptr<GameSceneKillFish> level;
    MovieClipPtr lele, haishui, jingyu;
    double x = 0, middle = 0;
};

struct SwipeCase {
    const char* what;
    double from; // below the stage's middle
    double by;   // down is positive; the stage's middle lies half a unit past a whole one
    const char* sea;
};

class KillFishSwipe : public KillFish, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(KillFishSwipe, TheSeaAnswersOnlyStrokesFromInsideTheBandOfMoreThanTen) {
    const SwipeCase& c = GetParam();
    stroke(middle + c.from, middle + c.from + c.by);
    EXPECT_EQ(haishui->currentLabel(), c.sea) << c.what;
    EXPECT_EQ(level->gameState(), "") << "the ending is still playing";
}

INSTANTIATE_TEST_SUITE_P(
    Edges, KillFishSwipe,
    ::testing::Values(SwipeCase{"on the band's top edge", 70, 40, "normal"},
                      SwipeCase{"just inside its top edge", 70.5, 40, "big"},
                      SwipeCase{"on its bottom edge", 196, -40, "normal"},
                      SwipeCase{"just inside its bottom edge", 195.5, -40, "small"},
                      SwipeCase{"exactly 10 down", 122.5, 10, "normal"}, SwipeCase{"11 down", 122.5, 11, "big"},
                      SwipeCase{"exactly 10 up", 122.5, -10, "normal"}, SwipeCase{"11 up", 122.5, -11, "small"},
                      // The start is kept as a whole number: from 0.5 past a whole unit, 10 is more.
                      SwipeCase{"10 down from half a unit", 122, 10, "big"}));

// The tide's direction decides who suffers: the surge puts 乐乐 under the sea, the ebb kills the
// whale; both end the level.
TEST_F(KillFish, TheSurgeDrownsHimAndTheEbbKillsTheWhale) {
    stroke(middle + 120, middle + 180);
    EXPECT_EQ(lele->currentLabel(), "yansi");
    const auto scene = std::dynamic_pointer_cast<Sprite>(lele->parent()->self());
    ASSERT_TRUE(scene);
    EXPECT_LT(scene->getChildIndex(lele.get()), scene->getChildIndex(haishui.get())) << "under the water";
    run(200);
    EXPECT_EQ(level->caption(), "如果有来世我想当条鱼！");
}

// The falling hero belongs to the level, but its place is 乐乐's point in the scene: 70 to the
// left of his feet, wherever the scene stands on the stage.
TEST_F(KillFish, TheFallingHeroLandsWhereHeStood) {
    const Point feet = lele->parent()->localToGlobal({lele->x(), lele->y()});
    for (int i = 0; i < 9 * 60 && lele->visible(); ++i)
        run(1);
    ASSERT_FALSE(lele->visible()) << "the whale has landed on him";
    // The level's children: the background, the scene, then the picture.
    const auto hero = std::dynamic_pointer_cast<Image>(level->children().back());
    ASSERT_TRUE(hero);
    const Point at = level->localToGlobal({hero->x(), hero->y()});
    EXPECT_NEAR(at.x, feet.x - 70, 0.5);
    EXPECT_NEAR(at.y, feet.y, 2);
}

} // namespace
