// Level 24 as its rules decide it: where a jug is dropped and what it holds decide what is
// poured where, in the order pool, other jug, device; the lock during a pour; the amount in the
// device decides the ending.
#include "game/level/GameSceneMermaid.h"

#include "LevelFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneMermaid;

namespace {

class Mermaid : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        loadLevelCommons();
        fresh();
    }
    // A new level in place of the one before.
    void fresh() {
        if (level) level->removeFromParent(true);
        level = start(std::make_shared<GameSceneMermaid>());
        for (const auto& [name, slot] : {std::pair{"cup1", &cup1}, {"cup2", &cup2}, {"cup3", &cup3}, {"waterBox", &pool}}) {
            *slot = findNamed(level, name);
            ASSERT_TRUE(*slot) << name;
        }
        run(2);
    }
    // Takes the jug by its middle and lets go with its middle at p.
    void drop(const DisplayObjectPtr& jug, Point p) { drag(on(jug).center(), p); }
    // Runs until the jugs stand still again.
    void settle() { run(90); }
    std::pair<int, int> volumes() const { return {level->cup1Volume, level->cup2Volume}; }
    int frameOf(const DisplayObjectPtr& o) { return std::static_pointer_cast<MovieClip>(o)->currentFrame(); }

    std::shared_ptr<GameSceneMermaid> level;
    DisplayObjectPtr cup1, cup2, cup3, pool;
};

TEST_F(Mermaid, EachDropMovesTheWaterTheRulesSayAndEachJugShowsItsNewContent) {
    struct Case {
        const char* what;
        std::pair<int, int> before;
        bool moveCup1; // which jug is dropped
        const char* onto;
        std::pair<int, int> after;
    };
    const Case cases[] = {
        {"empty 5-litre jug on the pool: filled", {0, 0}, true, "waterBox", {5, 0}},
        {"5-litre jug holding 2 on the pool: emptied, not topped up", {2, 1}, true, "waterBox", {0, 1}},
        {"empty 3-litre jug on the pool: filled", {4, 0}, false, "waterBox", {4, 3}},
        {"5 litres into the empty 3-litre jug: 3 move", {5, 0}, true, "cup2", {2, 3}},
        {"2 litres into the empty 3-litre jug", {2, 0}, true, "cup2", {0, 2}},
        {"3 litres into the 5-litre jug holding 4: 1 moves", {4, 3}, false, "cup1", {5, 2}},
        {"3 litres into the empty 5-litre jug", {0, 3}, false, "cup1", {3, 0}},
        {"full on full: nothing moves", {5, 3}, false, "cup1", {5, 3}},
        {"an empty jug onto the other: nothing moves", {0, 2}, true, "cup2", {0, 2}},
        {"an empty jug on the device: nothing moves", {0, 2}, true, "cup3", {0, 2}},
    };
    const int cup1Frames[] = {0, 19, 39, 69, 109, 159};
    const int cup2Frames[] = {0, 19, 39, 69};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        level->cup1Volume = c.before.first;
        level->cup2Volume = c.before.second;
        const auto jug = c.moveCup1 ? cup1 : cup2;
        drop(jug, on(findNamed(level, c.onto)).center());
        settle();
        EXPECT_EQ(volumes(), c.after);
        EXPECT_EQ(level->gameState(), "");
        // A jug that took water in, or poured some out, shows its new content.
        if (c.after.first != c.before.first) {
            EXPECT_EQ(frameOf(cup1), cup1Frames[c.after.first]);
        }
        if (c.after.second != c.before.second) {
            EXPECT_EQ(frameOf(cup2), cup2Frames[c.after.second]);
        }
    }
}

// Over the pool and the other jug at once, a jug counts for the pool, whichever jug it is.
TEST_F(Mermaid, AJugOverThePoolAndTheOtherJugIsEmptiedOrFilledAtThePool) {
    for (bool moveCup1 : {true, false}) {
        SCOPED_TRACE(moveCup1 ? "5-litre jug" : "3-litre jug");
        level->cup1Volume = 2;
        level->cup2Volume = 1;
        const auto jug = moveCup1 ? cup1 : cup2, other = moveCup1 ? cup2 : cup1;
        // The other jug stands at the pool's right edge; the drop lands between the two.
        const double x0 = other->x();
        other->setX(pool->x() + pool->width() + 10);
        const Rectangle p = on(pool), o = on(other);
        drop(jug, {(p.right() + o.left()) / 2, (p.top() + p.bottom()) / 2});
        other->setX(x0);
        settle();
        EXPECT_EQ(volumes(), moveCup1 ? std::pair(0, 1) : std::pair(2, 0));
    }
}

// A pour-in of 1 litre frees the input while the pouring jug still pours: that jug can be taken
// again, and goes home when its pour ends. A touch begun during the lock is ignored to its end.
TEST_F(Mermaid, TheLockEndsWithTheFirstStopAndATouchBegunUnderItIsIgnored) {
    level->cup1Volume = 5;
    level->cup2Volume = 2;
    const Point cup1Home{cup1->x(), cup1->y()};
    drop(cup1, on(cup2).center());
    // Under the lock: a touch on the 3-litre jug that ends on the pool does nothing.
    const Point c2 = on(cup2).center(), pc = on(pool).center();
    app.queueTouch(1, TouchPhase::Began, c2.x, c2.y);
    run(14); // the 1-litre pour-in is over after 10 frames: the lock is off
    app.queueTouch(1, TouchPhase::Moved, pc.x, pc.y);
    run(1);
    app.queueTouch(1, TouchPhase::Ended, pc.x, pc.y);
    run(1);
    EXPECT_EQ(volumes(), std::pair(4, 3));
    EXPECT_EQ(frameOf(cup2), 69);
    // The 5-litre jug is still pouring, and can be taken: held far away, it goes home when done.
    const Point c1 = on(cup1).center();
    EXPECT_NE(cup1->x(), cup1Home.x);
    app.queueTouch(0, TouchPhase::Began, c1.x, c1.y);
    run(1);
    app.queueTouch(0, TouchPhase::Moved, c1.x - 100, c1.y + 50);
    run(40);
    EXPECT_EQ(cup1->x(), cup1Home.x);
    EXPECT_EQ(cup1->y(), cup1Home.y);
    EXPECT_EQ(frameOf(cup1), 109);
    app.queueTouch(0, TouchPhase::Ended, c1.x - 100, c1.y + 50);
    run(2);
    EXPECT_EQ(volumes(), std::pair(4, 3));
    EXPECT_EQ(level->gameState(), "");
}

TEST_F(Mermaid, OnlyExactlyFourLitresInTheDeviceWin) {
    struct Case {
        bool cup1;
        int litres;
        const char* state;
    };
    const Case cases[] = {{true, 4, "gameWin"}, {true, 5, "gameOver"}, {true, 1, "gameOver"},
                          {false, 3, "gameOver"}, {false, 2, "gameOver"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cup1 ? "5-litre jug, " : "3-litre jug, ") + std::to_string(c.litres));
        fresh();
        (c.cup1 ? level->cup1Volume : level->cup2Volume) = c.litres;
        drop(c.cup1 ? cup1 : cup2, on(cup3).center());
        // Nothing reacts once the water is in the device.
        drop(c.cup1 ? cup2 : cup1, on(pool).center());
        for (int i = 0; i < 900 && level->gameState().empty(); ++i)
            run(1);
        EXPECT_EQ(level->gameState(), c.state);
        EXPECT_EQ(level->caption(), std::string(c.litres == 4 ? "机智如你，美人鱼抱回家！" : "智商不足，请及时充值！"));
        EXPECT_EQ(c.cup1 ? level->cup2Volume : level->cup1Volume, 0);
    }
}

} // namespace
