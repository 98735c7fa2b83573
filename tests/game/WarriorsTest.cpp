// Level 12 as its rules decide it: where the wig counts as on 乐乐's head, that it cannot be taken
// before the handbag drops, and that the art is drawn so the rules' points are what a player sees.
#include "LevelFixture.h"
#include "game/level/GameSceneWarriors.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneWarriors;

namespace {

class Warriors : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        loadLevelCommons();
        level = start(std::make_shared<GameSceneWarriors>());
        lele = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "lele"));
        wig = findNamed(level, "jiafa");
        bag = findNamed(level, "shoubao");
        ASSERT_TRUE(lele && wig && bag);
        scene = lele->parent();
    }

    std::shared_ptr<GameSceneWarriors> level;
    MovieClipPtr lele;
    DisplayObjectPtr wig, bag;
    const DisplayObject* scene = nullptr;
};

// The wig is put exactly where the case says, then picked up and let go without moving: the drop
// is judged on that spot.
struct WarriorsDropCase {
    double dx, dy;
    bool onHead;
    const char* name;
};

class WarriorsDrop : public Warriors, public ::testing::WithParamInterface<WarriorsDropCase> {};

TEST_P(WarriorsDrop, TheWigSitsOnHisHeadOnlyInsideTheBoxBelowHisPoint) {
    tap(bag);
    ASSERT_TRUE(wig->visible());
    const double homeX = wig->x(), homeY = wig->y();
    wig->setX(lele->x() + GetParam().dx);
    wig->setY(lele->y() + GetParam().dy);
    tap(wig);
    run(30);
    if (GetParam().onHead) {
        EXPECT_FALSE(wig->visible());
        EXPECT_EQ(lele->currentLabel(), "daifa");
    } else {
        EXPECT_TRUE(wig->visible());
        EXPECT_DOUBLE_EQ(wig->x(), homeX) << "it glides home";
        EXPECT_DOUBLE_EQ(wig->y(), homeY);
        EXPECT_EQ(lele->currentLabel(), "normal");
        EXPECT_EQ(level->gameState(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, WarriorsDrop,
                         ::testing::Values(WarriorsDropCase{0, 25, true, "Middle"},
                                           WarriorsDropCase{49.9, 49.9, true, "LowRightCorner"},
                                           WarriorsDropCase{-49.9, 0.1, true, "HighLeftCorner"},
                                           WarriorsDropCase{50, 25, false, "FiftyRight"},
                                           WarriorsDropCase{-50, 25, false, "FiftyLeft"},
                                           WarriorsDropCase{0, 0, false, "LevelWithHim"},
                                           WarriorsDropCase{0, 50, false, "FiftyBelow"},
                                           WarriorsDropCase{0, -20, false, "Above"}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Warriors, TheWigCannotBeTakenBeforeTheHandbagDrops) {
    const double homeX = wig->x(), homeY = wig->y();
    ASSERT_FALSE(wig->visible());
    stroke(on(wig).center(), on(findNamed(lele, "head")).center());
    run(60);
    EXPECT_FALSE(wig->visible());
    EXPECT_DOUBLE_EQ(wig->x(), homeX);
    EXPECT_DOUBLE_EQ(wig->y(), homeY);
    EXPECT_EQ(level->gameState(), "");
    EXPECT_TRUE(bag->visible());
}

// The box of the rule is the upper half of his head: a wig let go with its middle on the middle of
// his head is on it, one on his tummy is not. The wig's registration point is its middle.
TEST_F(Warriors, TheRuleBoxIsWhereHisHeadIsDrawn) {
    const Rectangle head = findNamed(lele, "head")->getBounds(scene);
    const Rectangle body = findNamed(lele, "body")->getBounds(scene);
    const auto inBox = [this](Point p) {
        const double dx = p.x - lele->x(), dy = p.y - lele->y();
        return dx > -50 && dx < 50 && dy > 0 && dy < 50;
    };
    EXPECT_TRUE(inBox(head.center()));
    EXPECT_FALSE(inBox(body.center()));
    const Rectangle drawn = wig->getBounds(scene);
    EXPECT_NEAR(drawn.center().x, wig->x(), 1.5);
    EXPECT_NEAR(drawn.center().y, wig->y(), 1.5);
}

// His walk to the toilet is drawn 210 higher, so lowering him by 210 as it starts leaves him
// where the walk in the wig brought him.
TEST_F(Warriors, TheWalkToTheToiletGoesOnFromWhereHeStands) {
    const auto head = findNamed(lele, "head");
    lele->gotoAndStop("daifa");
    run(1);
    const Point before = head->getBounds(&app.stage()).center();
    lele->setY(lele->y() + 210);
    lele->gotoAndStop("zoucesuo");
    run(1);
    const Point after = head->getBounds(&app.stage()).center();
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
}

// The puff is placed by 乐乐's point in the scene, carried over to the level: on every screen it
// shows beside him, at his shoulder.
TEST_F(Warriors, ThePuffShowsAtHisShoulder) {
    tap(findNamed(level, "br01"));
    run(25);
    const auto boom = findNamed(level, "boom");
    ASSERT_TRUE(boom);
    ASSERT_EQ(boom->parent(), level.get());
    const Point at = level->localToGlobal({boom->x(), boom->y()});
    const Point expected = lele->parent()->localToGlobal({lele->x() - 70, lele->y() + 70});
    EXPECT_NEAR(at.x, expected.x, 1e-6);
    EXPECT_NEAR(at.y, expected.y, 1e-6);
}

} // namespace
