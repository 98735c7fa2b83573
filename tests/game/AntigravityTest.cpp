// Level 14 as its rules decide it: a tie that touches 乐乐 at all wins and one that misses him by a
// unit goes home, and a pause holds every clip of the scene, of which resume restarts only those
// past their first two frames, each alone.
#include "game/level/GameSceneAntigravity.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneAntigravity;

namespace {

class Antigravity : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneAntigravity>());
        for (const char* name : {"lele", "yangwei", "luyiba", "zawu"}) {
            clips[name] = std::dynamic_pointer_cast<MovieClip>(findNamed(level, name));
            ASSERT_TRUE(clips[name]) << name;
        }
        tie = findNamed(level, "hlj");
        ASSERT_TRUE(tie);
        scene = std::dynamic_pointer_cast<MovieClip>(tie->parent()->self());
        ASSERT_TRUE(scene);
    }

    std::shared_ptr<GameSceneAntigravity> level;
    std::map<std::string, MovieClipPtr> clips;
    DisplayObjectPtr tie;
    MovieClipPtr scene;
};

// The tie let go with its left edge one unit inside 乐乐's right edge, or one unit beside it.
struct AntigravityDropCase {
    double overlap;
    bool wins;
};

class AntigravityDrop : public Antigravity, public ::testing::WithParamInterface<AntigravityDropCase> {};

TEST_P(AntigravityDrop, AnyOverlapWithHimWinsAndAMissGoesHome) {
    const double x = tie->x(), y = tie->y();
    const int index = scene->getChildIndex(tie.get());
    const Rectangle hero = on(clips["lele"]);
    const Rectangle t = on(tie);
    const Point from = t.center();
    const double dx = hero.right() - GetParam().overlap - t.x;
    const double dy = hero.center().y - from.y;
    drag(from, {from.x + dx, from.y + dy});
    if (GetParam().wins) {
        EXPECT_EQ(clips["lele"]->currentLabel(), "lingdaifei");
        EXPECT_FALSE(tie->visible());
    } else {
        EXPECT_EQ(clips["lele"]->currentLabel(), "standby");
        EXPECT_DOUBLE_EQ(tie->x(), x);
        EXPECT_DOUBLE_EQ(tie->y(), y);
        EXPECT_EQ(scene->getChildIndex(tie.get()), index);
        EXPECT_TRUE(tie->visible());
        // Home again, it is taken up again from there.
        drag(from, {from.x + dx - 20, from.y + dy});
        EXPECT_EQ(clips["lele"]->currentLabel(), "lingdaifei");
    }
    EXPECT_EQ(level->gameState(), "");
}

INSTANTIATE_TEST_SUITE_P(InsideAndBeside, AntigravityDrop,
                         ::testing::Values(AntigravityDropCase{1, true}, AntigravityDropCase{-1, false}));

// The standing characters' breathing is a clip inside each of them.
MovieClipPtr idleOf(const MovieClipPtr& character) {
    return std::dynamic_pointer_cast<MovieClip>(character->getChildByName("idle"));
}

TEST_F(Antigravity, APauseHoldsEveryClipAndResumeRestartsOnlyThoseUnderWay) {
    tapAt(on(findNamed(level, "pole")).center());
    run(30);
    const auto lele = clips["lele"];
    ASSERT_EQ(lele->currentLabel(), "zhuadengfei");
    const auto boss = idleOf(clips["luyiba"]);
    ASSERT_TRUE(boss);
    ASSERT_TRUE(boss->isPlaying());

    level->pause();
    EXPECT_FALSE(scene->isPlaying());
    for (const auto& [name, clip] : clips)
        EXPECT_FALSE(clip->isPlaying()) << name;
    EXPECT_FALSE(boss->isPlaying());
    const int frame = lele->currentFrame();
    run(20);
    EXPECT_EQ(lele->currentFrame(), frame);

    level->resume();
    EXPECT_TRUE(scene->isPlaying());
    EXPECT_TRUE(lele->isPlaying());
    // Still standing on their first frames: they stay as they are, their breathing too.
    for (const char* name : {"yangwei", "luyiba", "zawu"}) {
        EXPECT_LE(clips[name]->currentFrame(), 1) << name;
        EXPECT_FALSE(clips[name]->isPlaying()) << name;
    }
    EXPECT_FALSE(boss->isPlaying());
    run(1);
    EXPECT_EQ(lele->currentFrame(), frame + 1);
    EXPECT_EQ(lele->currentLabel(), "zhuadengfei");
}

// Held while he floats off the lamp post, 乐乐 goes on to the end of that stretch and stays
// there, instead of running on into the next stretch of his clip.
TEST_F(Antigravity, AResumeGoesOnWithinTheStretchItWasPlaying) {
    tapAt(on(findNamed(level, "lamp")).center());
    const auto lele = clips["lele"];
    for (int i = 0; i < 600 && lele->currentFrame() < 150; ++i)
        run(1);
    ASSERT_EQ(lele->currentLabel(), "zhuadengfei");
    level->pause();
    level->resume();
    run(120);
    EXPECT_EQ(lele->currentLabel(), "zhuadengfei");
    EXPECT_FALSE(lele->isPlaying());
}

} // namespace
