// Level 11 as its rules decide it: a miss sends the sun home at once, the rolling ball heads for
// the stage's corner measured in the scene clip's own space, a pause holds the scene's clips and
// its end lets them go on, and a finger that stays down through an ending starts no other one.
#include "game/level/GameSceneStatue.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneStatue;

namespace {

class Statue : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneStatue>());
        for (const auto& [name, slot] : {std::pair{"lele", &lele}, {"sun", &sun}, {"gun", &gun},
                                         {"grass", &grass}, {"statue", &statue}}) {
            *slot = std::dynamic_pointer_cast<MovieClip>(findNamed(level, name));
            ASSERT_TRUE(*slot) << name;
        }
        bg = std::dynamic_pointer_cast<MovieClip>(lele->parent()->self());
        ASSERT_TRUE(bg);
    }
    Point at(const DisplayObjectPtr& o, const std::string& part = {}) {
        const DisplayObjectPtr target = part.empty() ? o : findNamed(o, part);
        return target->getBounds(&app.stage()).center();
    }
    void touch(int finger, TouchPhase phase, Point p) {
        app.queueTouch(finger, phase, p.x, p.y);
        run(1);
    }
    void tap(Point p) {
        touch(0, TouchPhase::Began, p);
        touch(0, TouchPhase::Ended, p);
    }

    std::shared_ptr<GameSceneStatue> level;
    MovieClipPtr bg, lele, sun, gun, grass, statue;
};

// Let go anywhere off 乐乐, the sun is home again on the frame the finger lifts.
TEST_F(Statue, AMissReturnsTheSunAtOnce) {
    const double x = sun->x(), y = sun->y();
    for (const char* target : {"grass", "statue"}) {
        SCOPED_TRACE(target);
        const Point to = at(findNamed(level, target));
        touch(0, TouchPhase::Began, at(sun, "face"));
        touch(0, TouchPhase::Moved, to);
        EXPECT_NE(sun->x(), x);
        touch(0, TouchPhase::Ended, to);
        EXPECT_EQ(sun->x(), x);
        EXPECT_EQ(sun->y(), y);
        EXPECT_EQ(level->gameState(), "");
        EXPECT_TRUE(level->touchable());
    }
}

// The ball stops at (stage width, stage height) in the scene clip, whose x is shifted by
// (stage width − 602) / 2: off the bottom of the screen.
TEST_F(Statue, TheBallRollsToTheStageCornerInTheSceneClipsSpace) {
    const double w = wugo::ToolsRef::stageWidth(), h = wugo::ToolsRef::stageHeight();
    EXPECT_DOUBLE_EQ(bg->x(), (w - 602) / 2);
    tap(at(lele, "body"));
    EXPECT_FALSE(lele->visible());
    EXPECT_TRUE(gun->visible());
    run(91);
    EXPECT_DOUBLE_EQ(gun->x(), w);
    EXPECT_DOUBLE_EQ(gun->y(), h);
    // The round ball, 75 authored units in radius about its middle, lies wholly below the edge.
    EXPECT_GE(at(gun).y - 75 * 0.7, h - 0.5);
    run(100);
    EXPECT_EQ(level->caption(), "扑街，卒！");
}

// A pause stops every clip of the scene; its end lets the playing ones go on in their segment,
// and the ones that stood still stay still.
TEST_F(Statue, APauseHoldsTheSceneAndItsEndLetsItGoOn) {
    tap(at(statue, "front"));
    run(20);
    ASSERT_TRUE(lele->isPlaying());
    ASSERT_EQ(lele->currentLabel(), "behit2");
    const int frame = lele->currentFrame();
    level->pause();
    EXPECT_FALSE(lele->isPlaying());
    EXPECT_FALSE(sun->isPlaying());
    EXPECT_FALSE(bg->isPlaying());
    run(60);
    EXPECT_EQ(lele->currentFrame(), frame);
    level->resume();
    EXPECT_TRUE(lele->isPlaying());
    EXPECT_TRUE(sun->isPlaying());
    EXPECT_FALSE(grass->isPlaying());
    EXPECT_FALSE(statue->isPlaying());
    EXPECT_EQ(grass->currentFrame(), 0);
    run(1);
    EXPECT_EQ(lele->currentLabel(), "behit2");
    for (int i = 0; i < 400 && level->gameState().empty(); ++i)
        run(1);
    EXPECT_EQ(level->caption(), "我就静静的看你们装！");
    EXPECT_EQ(lele->currentFrame(), 160);
}

// Fingers that were down before the first action keep their touches; lifting them starts no
// second ending, and the sun they hold moves no more.
TEST_F(Statue, FingersDownThroughAnEndingStartNoOther) {
    const Point sunAt = at(sun, "face");
    const double x = sun->x(), y = sun->y();
    touch(1, TouchPhase::Began, sunAt);
    touch(2, TouchPhase::Began, at(statue, "front"));
    tap(at(grass, "blades"));
    EXPECT_FALSE(level->touchable());
    touch(2, TouchPhase::Ended, at(statue, "front"));
    touch(1, TouchPhase::Moved, at(lele, "head"));
    touch(1, TouchPhase::Ended, at(lele, "head"));
    EXPECT_EQ(sun->x(), x);
    EXPECT_EQ(sun->y(), y);
    EXPECT_TRUE(sun->visible());
    EXPECT_EQ(lele->currentLabel(), "daiji");
    EXPECT_EQ(statue->currentFrame(), 0);
    for (int i = 0; i < 600 && level->gameState().empty(); ++i)
        run(1);
    EXPECT_EQ(level->caption(), "简直防不胜防啊~");
}

} // namespace
