// Level 20 as its rules decide it: Cupid's entrance shuts out taps but not the heart, and a heart
// once put on the arrow keeps it loaded wherever the heart goes afterwards.
#include "game/level/GameSceneCupid.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneCupid;

namespace {

class Cupid : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneCupid>());
        cupid = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "cupid"));
        heart = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "heart"));
        boy = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "boy"));
        arrow = std::dynamic_pointer_cast<MovieClip>(findNamed(level, "arrow"));
        arrowRect = findNamed(level, "arrowRect");
        ASSERT_TRUE(cupid && heart && boy && arrow && arrowRect);
    }
    Point centre(const DisplayObjectPtr& o) { return o->getBounds(&app.stage()).center(); }
    void untilCupidHovers() {
        for (int i = 0; i < 300 && cupid->currentLabel() != "normal"; ++i)
            run(1);
        ASSERT_EQ(cupid->currentLabel(), "normal");
    }

    std::shared_ptr<GameSceneCupid> level;
    MovieClipPtr cupid, heart, boy, arrow;
    DisplayObjectPtr arrowRect;
};

TEST_F(Cupid, DuringTheEntranceTapsDoNothingButTheHeartGoesOnTheArrow) {
    ASSERT_EQ(cupid->currentLabel(), "start");
    tapAt(centre(boy));
    EXPECT_FALSE(arrow->visible());
    EXPECT_EQ(boy->currentLabel(), "normal");
    // Picked up before Cupid has arrived, the heart keeps floating: only a started level holds it.
    drag(centre(heart), centre(arrowRect));
    EXPECT_EQ(heart->currentLabel(), "move");
    EXPECT_NEAR(heart->rotation(), 44 * 3.14159265358979 / 180, 1e-9);
    EXPECT_DOUBLE_EQ(heart->x(), cupid->x() + 22 * 0.7);
    EXPECT_DOUBLE_EQ(heart->y(), cupid->y() + 170 * 0.7);
    // Once he hovers, a tap on the buddy shoots the loaded arrow.
    untilCupidHovers();
    tapAt(centre(boy));
    EXPECT_TRUE(arrow->visible());
    EXPECT_EQ(arrow->currentLabel(), "shot_boy_love");
    EXPECT_FALSE(heart->visible());
}

TEST_F(Cupid, ADroppedHeartFloatsHomeAndOnlyThenCanBeHeldAgain) {
    untilCupidHovers();
    const double x = heart->x(), y = heart->y();
    drag(centre(heart), {centre(heart).x + 60, centre(heart).y + 80});
    EXPECT_EQ(heart->currentLabel(), "normal");
    run(14); // 0.2 s and a little
    EXPECT_DOUBLE_EQ(heart->x(), x);
    EXPECT_DOUBLE_EQ(heart->y(), y);
    EXPECT_EQ(heart->currentLabel(), "move");
    // Home again it can be picked up: held, it shows its "normal" label.
    app.queueTouch(0, TouchPhase::Began, centre(heart).x, centre(heart).y);
    run(1);
    EXPECT_EQ(heart->currentLabel(), "normal");
}

TEST_F(Cupid, TheArrowStaysLoadedWhenTheHeartIsTakenOffAgain) {
    untilCupidHovers();
    const double x = heart->x(), y = heart->y();
    drag(centre(heart), centre(arrowRect));
    drag(centre(heart), {60, 300});
    run(14);
    // Home, still tilted, and floating again.
    EXPECT_DOUBLE_EQ(heart->x(), x);
    EXPECT_DOUBLE_EQ(heart->y(), y);
    EXPECT_NEAR(heart->rotation(), 44 * 3.14159265358979 / 180, 1e-9);
    EXPECT_EQ(heart->currentLabel(), "move");
    const auto girlRect = findNamed(level, "girlRect");
    tapAt(centre(girlRect));
    EXPECT_EQ(arrow->currentLabel(), "shot_girl_love");
}

} // namespace
