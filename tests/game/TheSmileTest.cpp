// Level 9 as its rules decide it: the tap line that splits her hair from her lower part, and the
// handsome man's way home after a miss, to his place and his place in the drawing order.
#include "game/level/GameSceneTheSmile.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneTheSmile;

namespace {

class TheSmile : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneTheSmile>());
        mona = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "MonaLisa"));
        handsome = findNamed(level, "handSome");
        hua = findNamed(level, "hua");
        ASSERT_TRUE(mona && handsome && hua);
        scene = std::dynamic_pointer_cast<Sprite>(handsome->parent()->self());
        ASSERT_TRUE(scene);
    }
    // The rule's line: her position taken in her own space, on the stage, 30 higher.
    double line() const { return mona->localToGlobal({mona->x(), mona->y()}).y - 30; }

    std::shared_ptr<GameSceneTheSmile> level;
    MovieClipPtr mona;
    DisplayObjectPtr handsome, hua;
    SpritePtr scene;
};

// A touch exactly on the line is her hair; one unit below it her lower part.
struct LineCase {
    double below;
    const char* label;
};

class TheSmileLine : public TheSmile, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TheSmileLine, TheTapLineSplitsHairFromGiggle) {
    tapAt({on(mona).center().x, line() + GetParam().below});
    EXPECT_EQ(mona->currentLabel(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(OnAndBelow, TheSmileLine, ::testing::Values(LineCase{0, "drop"}, LineCase{1, "jianxiao"}));

// The line is drawn where the hair crown ends: the crown above it, the face below.
TEST_F(TheSmile, TheLineRunsUnderTheHairCrown) {
    const auto hair = findNamed(mona, "hair");
    const auto face = findNamed(mona, "face");
    ASSERT_TRUE(hair && face);
    EXPECT_LT(on(hair).center().y, line());
    EXPECT_GT(on(face).center().y, line());
}

// A miss puts him back at once: the same place and the same place in the drawing order, though
// he was brought to the front for the drag.
TEST_F(TheSmile, AMissReturnsHimToHisPlaceAndOrder) {
    const double x = handsome->x(), y = handsome->y();
    const int index = scene->getChildIndex(handsome.get());
    ASSERT_LT(index, scene->numChildren() - 1);
    const Point from = on(handsome).center();
    app.queueTouch(0, TouchPhase::Began, from.x, from.y);
    run(1);
    EXPECT_EQ(scene->getChildIndex(handsome.get()), scene->numChildren() - 1);
    app.queueTouch(0, TouchPhase::Moved, from.x - 150, from.y + 60);
    run(1);
    EXPECT_NE(handsome->x(), x);
    app.queueTouch(0, TouchPhase::Ended, from.x - 150, from.y + 60);
    run(1);
    EXPECT_EQ(handsome->x(), x);
    EXPECT_EQ(handsome->y(), y);
    EXPECT_EQ(scene->getChildIndex(handsome.get()), index);
    EXPECT_EQ(level->gameState(), "");
    // Once home he follows the finger no more.
    app.queueTouch(0, TouchPhase::Began, from.x - 150, from.y + 60);
    run(1);
    app.queueTouch(0, TouchPhase::Moved, from.x - 100, from.y + 60);
    run(1);
    app.queueTouch(0, TouchPhase::Ended, from.x - 100, from.y + 60);
    run(1);
    EXPECT_EQ(handsome->x(), x);
}

// Dropped touching the spot, he is centred on it and she smiles.
TEST_F(TheSmile, ADropTouchingTheSpotCentresHimOnIt) {
    const Rectangle spot = on(hua);
    const Rectangle him = on(handsome);
    // His top-right corner just over the spot's bottom-left corner.
    drag(him.center(), {spot.x + 2 - him.width / 2, spot.bottom() - 2 + him.height / 2});
    EXPECT_EQ(mona->currentLabel(), "smile");
    EXPECT_DOUBLE_EQ(handsome->x(), hua->x() + hua->width() / 2);
    EXPECT_DOUBLE_EQ(handsome->y(), hua->y() + hua->height() / 2);
}

} // namespace
