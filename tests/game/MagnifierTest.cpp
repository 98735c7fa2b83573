// Level 6 as its rules decide it: where the magnifier is dropped, in which order the things under
// it count, the crow's lopsided window above the villain, the way home after a miss, and the
// crow's flight.
#include "game/level/GameSceneMagnifier.h"

#include "LevelFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneMagnifier;

namespace {

class Magnifier : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        loadLevelCommons();
        level = start(std::make_shared<GameSceneMagnifier>());
        const std::pair<const char*, DisplayObjectPtr*> parts[] = {{"fdj", &fdj},   {"man", &man},   {"enemy", &enemy},
                                                                   {"bird", &bird}, {"arms", &arms}, {"shi", &shi}};
        for (const auto& [name, slot] : parts) {
            *slot = findNamed(level, name);
            ASSERT_TRUE(*slot) << name;
        }
        game = std::dynamic_pointer_cast<Sprite>(fdj->parent()->self());
        ASSERT_TRUE(game);
    }
    // The drop table aims through it.
    using LevelFixture::on;
    // Drags the magnifier from its middle to p; beforeDrop runs just before the finger lifts.
    void drop(Point p, const std::function<void()>& beforeDrop = {}) {
        const Point from = on(fdj).center();
        app.queueTouch(0, TouchPhase::Began, from.x, from.y);
        run(1);
        app.queueTouch(0, TouchPhase::Moved, p.x, p.y);
        run(1);
        if (beforeDrop) beforeDrop();
        app.queueTouch(0, TouchPhase::Ended, p.x, p.y);
        run(1);
    }
    // Puts the crow's middle at the stage point p.
    void crowAt(Point p) {
        const Point c = on(bird).center();
        bird->setX(bird->x() + p.x - c.x);
        bird->setY(bird->y() + p.y - c.y);
    }
    std::string outcome() {
        for (int i = 0; i < 1200 && level->gameState().empty(); ++i)
            run(1);
        return level->caption();
    }

    std::shared_ptr<GameSceneMagnifier> level;
    SpritePtr game;
    DisplayObjectPtr fdj, man, enemy, bird, arms, shi;
};

// Where two things meet, the magnifier counts for the first of hero, villain, mace, crow.
TEST_F(Magnifier, ADropOnTwoThingsCountsForTheFirstInTheRulesOrder) {
    struct Case {
        const char* what;
        std::function<Point(Magnifier&)> at;
        const char* caption;
    };
    const Case cases[] = {
        {"between 乐乐's feet and the mace",
         [](Magnifier& m) {
             const Rectangle hero = m.on(m.man), mace = m.on(m.arms);
             return Point{(hero.right() + mace.left()) / 2, (hero.bottom() + mace.top()) / 2};
         },
         "喝毒奶粉头都变不了那么大！"},
        {"between the villain's feet and the mace",
         [](Magnifier& m) {
             const Rectangle villain = m.on(m.enemy), mace = m.on(m.arms);
             return Point{(villain.left() + mace.right()) / 2, (villain.bottom() + mace.top()) / 2};
         },
         "你这是在火上加油！"},
        {"between the villain's club and the crow right above him",
         [](Magnifier& m) {
             const Rectangle villain = m.on(m.enemy);
             m.crowAt({villain.center().x, villain.top() - m.on(m.bird).height / 2 - 10});
             return Point{villain.center().x, villain.top() - 5};
         },
         "你这是在火上加油！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const Point p = c.at(*this);
        drop(p);
        EXPECT_FALSE(fdj->visible());
        EXPECT_EQ(outcome(), c.caption);
    }
}

// The crow counts from the villain's x − width / 2.2 to his x + width / 2, both edges left out.
TEST_F(Magnifier, TheCrowCountsOnlyInsideItsLopsidedWindowAboveTheVillain) {
    struct Case {
        double edge; // of the window, in widths of the villain from his x
        double step; // from that edge, in scene units
        bool wins;
    };
    const Case cases[] = {
        {-1 / 2.2, +1, true}, {-1 / 2.2, -1, false}, {0.5, -1, true}, {0.5, +1, false},
        // Half a width to the left is outside although half a width to the right is not.
        {-0.5, +1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " step " << c.step);
        TearDown();
        SetUp();
        const double crowY = on(bird).center().y;
        const double x = enemy->x() + c.edge * enemy->width() + c.step;
        const Point home{fdj->x(), fdj->y()};
        const int homeIndex = game->getChildIndex(fdj.get());
        bird->setX(x);
        crowAt({on(bird).center().x, crowY});
        // The crow flies on while the finger moves: it is put back on the edge for the drop.
        drop(on(bird).center(), [&] { bird->setX(x); });
        if (c.wins) {
            EXPECT_FALSE(fdj->visible());
            EXPECT_EQ(outcome(), "天降巨翔！");
        } else {
            EXPECT_TRUE(fdj->visible());
            EXPECT_EQ(fdj->x(), home.x);
            EXPECT_EQ(fdj->y(), home.y);
            EXPECT_EQ(game->getChildIndex(fdj.get()), homeIndex);
            run(600);
            EXPECT_EQ(level->gameState(), "");
        }
    }
}

// A miss puts the magnifier back at once, in its place among the others, and it can go again.
TEST_F(Magnifier, AfterAMissTheMagnifierIsHomeAtOnceAndCanBeDraggedAgain) {
    const Point home{fdj->x(), fdj->y()};
    const int homeIndex = game->getChildIndex(fdj.get());
    // Above the villain's head, nowhere near the crow on its way out over the tree.
    crowAt({on(man).left(), on(bird).center().y});
    const Rectangle villain = on(enemy);
    drop({villain.center().x, villain.top() - 120});
    EXPECT_EQ(fdj->x(), home.x);
    EXPECT_EQ(fdj->y(), home.y);
    EXPECT_EQ(game->getChildIndex(fdj.get()), homeIndex);
    EXPECT_EQ(level->gameState(), "");

    drop(on(findNamed(man, "head")).center());
    EXPECT_EQ(outcome(), "喝毒奶粉头都变不了那么大！");
}

// Lifted, the magnifier lies above the crow; the dropping falls where the crow is 0.3 s later.
TEST_F(Magnifier, TheDroppingFallsAtTheCrowsXAfterThreeTenthsOfASecond) {
    crowAt({on(enemy).center().x + 10, on(bird).center().y});
    drop(on(bird).center(), [&] {
        EXPECT_GT(game->getChildIndex(fdj.get()), game->getChildIndex(bird.get()));
    });
    EXPECT_NEAR(std::abs(bird->scaleX()), 1, 1e-9);
    EXPECT_EQ(bird->scaleY(), 1);
    int frames = 0;
    while (!shi->visible() && frames < 60) {
        run(1);
        ++frames;
    }
    // 0.3 s is 18 steps of the clock, the first of them in the frame of the drop.
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(shi->x(), bird->x());
}

// The crow flies 2 a frame, turns beyond either edge of the scene, and holds still in a pause.
TEST_F(Magnifier, TheCrowTurnsPastTheEdgesAndStopsOnlyWhileThePauseLasts) {
    const double scale = bird->scaleX();
    bird->setX(-bird->width() + 1);
    run(1); // x is now just past the left edge: it turns
    run(1);
    EXPECT_EQ(bird->scaleX(), -scale);
    const double x = bird->x();
    run(10);
    EXPECT_DOUBLE_EQ(bird->x(), x + 20);

    level->pause();
    run(10);
    EXPECT_DOUBLE_EQ(bird->x(), x + 20);
    level->resume();
    run(1);
    EXPECT_DOUBLE_EQ(bird->x(), x + 22);

    bird->setX(860 * 0.7 + bird->width() - 1);
    run(2);
    EXPECT_EQ(bird->scaleX(), scale);
}

} // namespace
