// Level 19 as its rules decide it: a tap on the cracker turns it over only while it lies exactly at
// home, a chameleon cracker stays one, and the women's bubble stands over 乐乐 on the stage
// although it belongs to the level and its point is taken inside the scene.
#include "game/level/GameSceneBath.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneBath;

namespace {

class Bath : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        loadLevelCommons();
        level = start(std::make_shared<GameSceneBath>());
        lele = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "lele"));
        binggan = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "binggan"));
        chameleon = findNamed(level, "long");
        ASSERT_TRUE(lele && binggan && chameleon);
    }
    Point centre(const DisplayObjectPtr& o) { return o->getBounds(&app.stage()).center(); }
    // The fixture's stroke and one frame more for what it starts.
    void strokeAndSettle(Point from, Point to) {
        stroke(from, to);
        run(1);
    }

    std::shared_ptr<GameSceneBath> level;
    MovieClipPtr lele, binggan;
    DisplayObjectPtr chameleon;
};

TEST_F(Bath, ATapTurnsTheCrackerOverOnlyAtHome) {
    const Point at = centre(binggan);
    const double x = binggan->x(), y = binggan->y();
    strokeAndSettle(at, at);
    EXPECT_EQ(binggan->currentFrame(), 1) << "frog to mouse";
    strokeAndSettle(at, at);
    EXPECT_EQ(binggan->currentFrame(), 0) << "and back";
    // Half a unit away is a drop elsewhere: home again, still a frog.
    strokeAndSettle(at, {at.x + 0.5, at.y});
    EXPECT_EQ(binggan->currentFrame(), 0);
    EXPECT_EQ(binggan->x(), x);
    EXPECT_EQ(binggan->y(), y);
}

TEST_F(Bath, AChameleonCrackerStaysOneAndTheChameleonOnlySticksToTheCracker) {
    const Point home = {chameleon->x(), chameleon->y()};
    strokeAndSettle(centre(chameleon), centre(lele));
    EXPECT_TRUE(chameleon->visible());
    EXPECT_EQ(chameleon->x(), home.x) << "dropped on 乐乐 it goes home";
    strokeAndSettle(centre(chameleon), centre(binggan));
    EXPECT_FALSE(chameleon->visible());
    EXPECT_EQ(binggan->currentFrame(), 2);
    strokeAndSettle(centre(binggan), centre(binggan));
    EXPECT_EQ(binggan->currentFrame(), 2);
}

TEST_F(Bath, TheWomensBubbleStandsOverHimOnTheStage) {
    const auto scene = lele->parent();
    ASSERT_LT(scene->x(), 0) << "on a phone the scene is wider than the screen";
    strokeAndSettle(centre(lele), centre(lele));
    for (int i = 0; i < 600 && lele->currentFrame() != 214; ++i)
        run(1);
    ASSERT_EQ(lele->currentFrame(), 214);
    run(1);
    const auto bubble = std::dynamic_pointer_cast<MovieClip>(level->children().back());
    ASSERT_TRUE(bubble && bubble->symbolName() == "mc_Dialog");
    const Point expected = scene->localToGlobal(
        {lele->x() + lele->width() / 2 - 100 * 0.7, lele->y() - lele->height() / 2 - 350 * 0.7});
    const Point at = level->localToGlobal({bubble->x(), bubble->y()});
    EXPECT_NEAR(at.x, expected.x, 0.01);
    EXPECT_NEAR(at.y, expected.y, 0.01);
}

} // namespace
