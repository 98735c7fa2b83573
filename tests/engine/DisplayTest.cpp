// Transforms, bounds, hit testing, the tree's events and buttons: what scene code leans on.
#include "engine/display/Button.h"
#include "engine/display/Quad.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/display/TouchEvent.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace engine;

namespace {

// For values that need little arithmetic. Exact equality would fail on the rounding that sines and
// cosines of π leave behind.
constexpr double kEps = 1e-9;

// Compares each field within 1e-6, since a quarter turn through floating point π leaves tiny
// remainders where whole numbers are expected.
void expectRect(const Rectangle& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x, x, 1e-6);
    EXPECT_NEAR(r.y, y, 1e-6);
    EXPECT_NEAR(r.width, w, 1e-6);
    EXPECT_NEAR(r.height, h, 1e-6);
}

// Runs the frame's touch and "triggered" delivery, as the app does at the start of a frame.
void deliver(Stage& stage) {
    // Touches go first: a button queues "triggered" while they are processed, and the second call
    // raises it within the same frame. In the other order it would arrive one frame late.
    stage.touches().advance();
    stage.deliverQueuedEvents();
}

TEST(Rectangle, IntersectsOnlyWhereTheyShareSomeArea) {
    const Rectangle a{0, 0, 10, 10};
    struct Case {
        Rectangle b;
        bool meets;
    };
    // Sharing an edge or a corner has no area and does not count. {-5, 2, 6, 2} reaches from −5 to
    // 1 and so overlaps by a strip one unit wide.
    const Case cases[] = {
        {{5, 5, 10, 10}, true},    {{-5, 2, 6, 2}, true},     {{2, 2, 2, 2}, true}, // overlap, inside
        {{10, 0, 5, 5}, false},    {{0, -5, 5, 5}, false},    {{10, 10, 5, 5}, false}, // edges, corner touching
        {{11, 11, 3, 3}, false},   {{3, 20, 2, 2}, false},                          // apart
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.intersects(c.b), c.meets) << c.b.x << "," << c.b.y << " " << c.b.width << "x" << c.b.height;
        // The answer must not depend on which rectangle is asked.
        EXPECT_EQ(c.b.intersects(a), c.meets);
    }
}

TEST(Transform, PivotScaleRotationAndSkewCompose) {
    struct Case {
        const char* what;
        // In order: position, pivot, scale, rotation, then skew. Angles are in radians.
        double x, y, px, py, sx, sy, rot, kx, ky;
        Point local, expected;
    };
    const double h = std::numbers::pi / 2;
    // The pivot is subtracted first, then come scale, skew, rotation and finally position. "turn
    // about the pivot": (20, 0) − (10, 0) = (10, 0), turned to (0, 10), plus (100, 100) gives
    // (100, 110). The last row fixes the order: (1, 0) scales to (2, 0), skews to (0, 2), turns to
    // (−2, 0) and lands at (3, 0).
    const Case cases[] = {
        {"translate", 10, 20, 0, 0, 1, 1, 0, 0, 0, {1, 2}, {11, 22}},
        {"pivot moves the anchor", 10, 20, 5, 5, 1, 1, 0, 0, 0, {5, 5}, {10, 20}},
        {"scale about the pivot", 0, 0, 10, 0, 2, 3, 0, 0, 0, {11, 1}, {2, 3}},
        {"quarter turn", 0, 0, 0, 0, 1, 1, h, 0, 0, {1, 0}, {0, 1}},
        {"turn about the pivot", 100, 100, 10, 0, 1, 1, h, 0, 0, {20, 0}, {100, 110}},
        {"skewX shears y into x", 0, 0, 0, 0, 1, 1, 0, h / 2, 0, {0, 1}, {-std::sin(h / 2), std::cos(h / 2)}},
        {"skewY shears x into y", 0, 0, 0, 0, 1, 1, 0, 0, h / 2, {1, 0}, {std::cos(h / 2), std::sin(h / 2)}},
        {"scale then skew then rotate", 5, 0, 0, 0, 2, 1, h, 0, h, {1, 0}, {5 - 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new quad for each row, so no setting carries over from the one before.
        auto q = Quad::create(10, 10);
        q->setPosition(c.x, c.y);
        q->setPivot(c.px, c.py);
        q->setScaleX(c.sx);
        q->setScaleY(c.sy);
        q->setRotation(c.rot);
        q->setSkewX(c.kx);
        q->setSkewY(c.ky);
        Point p = q->transformationMatrix().transform(c.local);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9);
        EXPECT_NEAR(p.y, c.expected.y, 1e-9);
        // Inverse maps back.
        Point back = q->transformationMatrix().inverted().transform(p);
        EXPECT_NEAR(back.x, c.local.x, 1e-9);
        EXPECT_NEAR(back.y, c.local.y, 1e-9);
    }
}

// A stage with a scaled, rotated, skewed parent chain: stage > outer > inner > leaf.
struct Nested : ::testing::Test {
    StagePtr stage = Stage::create(400, 800);
    SpritePtr outer = Sprite::create();
    SpritePtr inner = Sprite::create();
    std::shared_ptr<Quad> leaf = Quad::create(10, 20);
    // The chain takes a leaf point (x, y) to (10 − y, x) in outer's space and to (120 − 2y, 100 +
    // 2x) on the stage. The leaf's far corner (10, 20) thus lands at (80, 120). The numbers in the
    // tests below follow from this.
    void SetUp() override {
        stage->addChild(outer);
        outer->addChild(inner);
        inner->addChild(leaf);
        outer->setPosition(100, 100);
        outer->setScale(2);
        inner->setRotation(std::numbers::pi / 2);
        inner->setPosition(10, 0);
    }
};

TEST_F(Nested, BoundsInAnySpace) {
    // In inner's space the leaf is its own rectangle; a quarter turn and a doubling above it.
    expectRect(leaf->getBounds(inner.get()), 0, 0, 10, 20);
    // The turn swaps the sides: x = 10 − y runs from −10 to 10 and y from 0 to 10, so 10 × 20
    // becomes 20 × 10.
    expectRect(leaf->getBounds(outer.get()), -10, 0, 20, 10);
    expectRect(leaf->getBounds(stage.get()), 80, 100, 40, 20);
    // A null target gives the same numbers as the stage, the root of this tree.
    expectRect(leaf->getBounds(nullptr), 80, 100, 40, 20);
    // Bounds of a sibling space go through the common ancestor.
    auto other = Quad::create(1, 1);
    // Only shifted by (50, 50), so the expected rectangle is the stage one moved back: 80 − 50 =
    // 30 and 100 − 50 = 50.
    other->setPosition(50, 50);
    stage->addChild(other);
    expectRect(leaf->getBounds(other.get()), 30, 50, 40, 20);
    // A container has no size of its own. Its bounds come from its contents, here just the leaf.
    expectRect(outer->getBounds(stage.get()), 80, 100, 40, 20);
    // An empty container is a point at its origin.
    auto empty = Sprite::create();
    // Outer doubles and shifts this: 100 + 2 × 7 = 114 and 100 + 2 × 8 = 116, with no width or
    // height.
    empty->setPosition(7, 8);
    outer->addChild(empty);
    expectRect(empty->getBounds(stage.get()), 114, 116, 0, 0);
}

TEST_F(Nested, SkewedParentBounds) {
    // The turn from the fixture is undone so that the skew acts alone.
    inner->setRotation(0);
    inner->setSkewX(std::numbers::pi / 4); // y leans into −x
    expectRect(leaf->getBounds(inner.get()), 0, 0, 10, 20);
    // The skew takes (x, y) to (x − y sin 45°, y cos 45°), so the box is about 24.14 wide and
    // 14.14 high, while in inner's own space the leaf keeps its 10 × 20.
    Rectangle b = leaf->getBounds(outer.get());
    EXPECT_NEAR(b.width, 10 + 20 * std::sin(std::numbers::pi / 4), 1e-9);
    EXPECT_NEAR(b.height, 20 * std::cos(std::numbers::pi / 4), 1e-9);
}

TEST_F(Nested, PointConversionRoundTrips) {
    // By the fixture's mapping (5, 5) becomes (120 − 10, 100 + 10) = (110, 110), and
    // globalToLocal() has to lead back to the same point.
    Point g = leaf->localToGlobal({5, 5});
    EXPECT_NEAR(g.x, 100 + 2 * (10 - 5), kEps);
    EXPECT_NEAR(g.y, 100 + 2 * 5, kEps);
    Point l = leaf->globalToLocal(g);
    EXPECT_NEAR(l.x, 5, kEps);
    EXPECT_NEAR(l.y, 5, kEps);
}

TEST_F(Nested, HitTestThroughTransforms) {
    // Taken back through the chain, (105, 105) is (2.5, 7.5) in the leaf, well inside 10 × 20.
    // (101, 135) comes back as (17.5, 9.5), beyond its width of 10.
    EXPECT_EQ(stage->hitTest({105, 105}), leaf.get());
    // Outside the rotated leaf but inside its unrotated footprint.
    EXPECT_EQ(stage->hitTest({101, 135}), stage.get());
    // Outside the stage nothing is hit; inside, empty space hits the stage.
    EXPECT_EQ(stage->hitTest({-1, 5}), nullptr);
    // The stage answers for its own area of 400 × 800 even where no child lies.
    EXPECT_EQ(stage->hitTest({300, 700}), stage.get());
}

TEST_F(Nested, InvisibleOrUntouchableSubtreesAreNeverHit) {
    struct Case {
        const char* what;
        // The change is held as a function so that it runs inside the loop, after the flags have
        // been restored.
        std::function<void()> change;
    };
    // The flags are set on the leaf, its parent and its grandparent in turn, because either flag
    // shuts out everything below the object that carries it.
    const Case cases[] = {
        {"leaf invisible",
         [&] {
             leaf->setVisible(false);
         }},
        {"leaf untouchable",
         [&] {
             leaf->setTouchable(false);
         }},
        {"parent invisible",
         [&] {
             inner->setVisible(false);
         }},
        {"grandparent untouchable",
         [&] {
             outer->setTouchable(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one tree, so each flag that any of them changes is switched back on
        // first. A new case that touches another property must add its reset here.
        leaf->setVisible(true);
        leaf->setTouchable(true);
        inner->setVisible(true);
        outer->setTouchable(true);
        c.change();
        // Nothing else lies under this point, so the hit falls through to the stage and does not
        // become null.
        EXPECT_EQ(stage->hitTest({105, 105}), stage.get());
    }
    // A transparent object still takes touches (invisible hit areas are a common trick).
    leaf->setVisible(true);
    outer->setTouchable(true);
    inner->setVisible(true);
    leaf->setAlpha(0);
    EXPECT_EQ(stage->hitTest({105, 105}), leaf.get());
}

TEST_F(Nested, TouchGroupReportsTheContainer) {
    // A touch group answers for whatever is hit inside it. Passing false to hitTest() ignores
    // grouping and gives the leaf itself.
    inner->setTouchGroup(true);
    EXPECT_EQ(stage->hitTest({105, 105}), inner.get());
    EXPECT_EQ(stage->hitTest({105, 105}, false), leaf.get());
}

TEST_F(Nested, WidthAndHeightScaleTheObject) {
    // Width is measured in the parent's space with the object's own scale included: the content is
    // 20 wide and outer doubles it.
    EXPECT_NEAR(outer->width(), 40, kEps);
    // Setting a width changes the scale and not the content: 2 × 80 / 40 = 4.
    outer->setWidth(80);
    EXPECT_NEAR(outer->scaleX(), 4, kEps);
    EXPECT_NEAR(outer->width(), 80, kEps);
    // At scale 0 the height is 0 and no factor could bring it to 40, hence the restart from 1: the
    // natural height of 20 then needs a scale of 2.
    leaf->setScaleY(0);
    leaf->setHeight(40); // a zero scale starts again from 1
    EXPECT_NEAR(leaf->scaleY(), 2, kEps);
}

TEST(Tree, ChildOrderAndLookup) {
    auto root = Sprite::create();
    auto a = Quad::create(1, 1), b = Quad::create(1, 1), c = Quad::create(1, 1);
    a->setName("a");
    b->setName("b");
    c->setName("c");
    root->addChild(a);
    root->addChild(b);
    // Inserted at the bottom, so the order is now c, a, b.
    root->addChildAt(c, 0);
    EXPECT_EQ(root->getChildIndex(c.get()), 0);
    EXPECT_EQ(root->getChildByName("b"), b);
    EXPECT_EQ(root->getChildByName("zz"), nullptr);
    // Now a, b, c. Index −1 counts from the end and gives the topmost child.
    root->setChildIndex(c.get(), 5); // clamped to the top
    EXPECT_EQ(root->getChildAt(-1), c);
    // Now b, c, a. The child is moved and not listed twice, so the count stays at 3.
    root->addChild(a); // adding again moves it to the top
    EXPECT_EQ(root->getChildAt(2), a);
    EXPECT_EQ(root->numChildren(), 3);
    auto other = Sprite::create();
    // An object has one parent at a time. Adding it elsewhere also takes it out of root, which
    // keeps c and a.
    other->addChild(b); // taken from its old parent
    EXPECT_EQ(b->parent(), other.get());
    EXPECT_EQ(root->numChildren(), 2);
    root->removeChildren();
    EXPECT_EQ(root->numChildren(), 0);
    // Removed children survive through the pointers held here and no longer refer to their old
    // parent.
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(Events, StageEventsReachTheWholeSubtree) {
    auto stage = Stage::create(100, 100);
    auto parent = Sprite::create();
    auto child = Quad::create(1, 1);
    // The subtree is joined before it meets the stage, so a single addChild() has to inform both
    // levels.
    parent->addChild(child);
    std::vector<std::string> log;
    // The casts give both pointers the common base type that the list needs.
    for (auto* o : {static_cast<DisplayObject*>(parent.get()), static_cast<DisplayObject*>(child.get())}) {
        std::string who = o == parent.get() ? "parent" : "child";
        // `who` is copied, since it lives only for one turn of this loop while the listeners run
        // later.
        o->addEventListener(EventType::AddedToStage, [&log, who](Event&) { log.push_back("on " + who); });
        o->addEventListener(EventType::RemovedFromStage,
                            [&log, who](Event&) { log.push_back("off " + who); });
    }
    stage->addChild(parent);
    stage->removeChild(parent);
    // The parent hears before its child, on leaving as well as on arriving.
    EXPECT_EQ(log, (std::vector<std::string>{"on parent", "on child", "off parent", "off child"}));
    // Off the stage, adding raises no stage event.
    log.clear();
    auto loose = Sprite::create();
    // The new container is not on a stage itself, so for the subtree nothing has changed.
    loose->addChild(parent);
    EXPECT_TRUE(log.empty());
}

TEST(Events, BubblingStopsWhereAskedAndListenersMayChangeDuringDispatch) {
    auto top = Sprite::create(), mid = Sprite::create();
    auto leaf = Quad::create(1, 1);
    top->addChild(mid);
    mid->addChild(leaf);
    std::vector<std::string> seen;
    // Reads the name from the event's target. That it says "leaf" shows that the target stays the
    // origin while the event climbs.
    top->addEventListener("ping", [&](Event& e) { seen.push_back("top:" + e.targetObject()->name()); });
    // Declared ahead of the first listener, which captures it by reference. The id is filled in by
    // the registration below, before anything is dispatched.
    EventDispatcher::ListenerId second = 0;
    mid->addEventListener("ping", [&](Event& e) {
        seen.push_back("mid");
        // In the second dispatch this id is already gone, so removing it again must do no harm.
        mid->removeEventListener(second); // removed while dispatching: does not run
        if (e.data() == "stop") e.stopPropagation();
    });
    second = mid->addEventListener("ping", [&](Event&) { seen.push_back("mid-second"); });
    leaf->setName("leaf");
    // The second argument switches bubbling on. The leaf has no listener of its own, so the event
    // is first heard by its parent.
    leaf->dispatchEventWith("ping", true);
    EXPECT_EQ(seen, (std::vector<std::string>{"mid", "top:leaf"}));
    seen.clear();
    leaf->dispatchEventWith("ping", true, "stop");
    EXPECT_EQ(seen, (std::vector<std::string>{"mid"}));
    seen.clear();
    // Without bubbling the event stays at the leaf, where nobody listens.
    leaf->dispatchEventWith("ping", false);
    EXPECT_TRUE(seen.empty());
}

TEST(Events, EnterFrameSkipsObjectsRemovedEarlierInTheFrame) {
    auto stage = Stage::create(100, 100);
    auto a = Quad::create(1, 1), b = Quad::create(1, 1);
    stage->addChild(a);
    stage->addChild(b);
    int bFrames = 0;
    // `a` was added first and is served first, so `b` has left the stage before its turn in this
    // same broadcast.
    a->addEventListener(EventType::EnterFrame, [&](Event&) { b->removeFromParent(); });
    b->addEventListener(EventType::EnterFrame, [&](Event&) { ++bFrames; });
    stage->broadcastEnterFrame();
    EXPECT_EQ(bFrames, 0);
}

struct Touching : ::testing::Test {
    StagePtr stage = Stage::create(400, 800);
    std::vector<std::string> log;
    // Only queues the input. Nothing is hit or heard until deliver() runs, and touches queued
    // before one deliver() belong to the same frame.
    void touch(int id, TouchPhase phase, double x, double y) { stage->touches().enqueue(id, phase, x, y); }
};

TEST_F(Touching, EventsCarryEveryTouchAndBubbleToParents) {
    auto box = Sprite::create();
    auto left = Quad::create(100, 100), right = Quad::create(100, 100);
    // Leaves a gap from 100 to 200, so x = 50 is on `left` and x = 250 on `right`.
    right->setX(200);
    box->addChild(left);
    box->addChild(right);
    stage->addChild(box);
    int boxEvents = 0;
    size_t touchesSeen = 0;
    box->on<TouchEvent>(EventType::Touch, [&](TouchEvent& e) {
        // The count also guards the checks in this listener, which would pass unnoticed if it were
        // never called.
        ++boxEvents;
        touchesSeen = e.touches().size();
        // Asking for the container finds touches on its descendants, as both fingers are on its
        // children and not on the box itself.
        EXPECT_NE(e.getTouch(box.get(), TouchPhase::Began), nullptr);
        EXPECT_EQ(e.getTouch(left.get())->id, 0);
        EXPECT_EQ(e.getTouch(right.get())->id, 1);
    });
    touch(0, TouchPhase::Began, 50, 50);
    touch(1, TouchPhase::Began, 250, 50);
    deliver(*stage);
    // Two touches through one parent: it hears the event once.
    EXPECT_EQ(boxEvents, 1);
    EXPECT_EQ(touchesSeen, 2u);
}

TEST_F(Touching, MovesKeepTheTargetAndReportThePreviousPosition) {
    auto q = Quad::create(100, 100);
    stage->addChild(q);
    std::vector<std::tuple<TouchPhase, double, double>> seen;
    q->on<TouchEvent>(EventType::Touch, [&](TouchEvent& e) {
        const Touch* t = e.getTouch(q.get());
        // Previous and current x are stored together, so each entry shows the step the finger made
        // in that frame.
        seen.emplace_back(t->phase, t->previousGlobalX, t->globalX);
    });
    touch(0, TouchPhase::Began, 10, 10);
    deliver(*stage);
    touch(0, TouchPhase::Moved, 300, 10); // far outside: still reported to q
    deliver(*stage);
    touch(0, TouchPhase::Ended, 310, 10);
    deliver(*stage);
    // ASSERT, because the next lines index into the list.
    ASSERT_EQ(seen.size(), 3u);
    // The previous position is that of the last delivered frame: 10 → 300 for the move, then 300 →
    // 310 for the end.
    EXPECT_EQ(seen[1], std::make_tuple(TouchPhase::Moved, 10.0, 300.0));
    EXPECT_EQ(seen[2], std::make_tuple(TouchPhase::Ended, 300.0, 310.0));
    // An ended touch is reported once and then dropped from the current ones.
    EXPECT_TRUE(stage->touches().currentTouches().empty());
}

TEST_F(Touching, ASecondFingerLeavesTheFirstStationary) {
    // Fills the whole stage, so both fingers land on the same target.
    auto q = Quad::create(400, 800);
    stage->addChild(q);
    std::vector<TouchPhase> phases;
    q->on<TouchEvent>(EventType::Touch, [&](TouchEvent& e) {
        // Keeps just the latest event, which is the one from the second finger's frame.
        phases.clear();
        for (const Touch& t : e.touches())
            phases.push_back(t.phase);
    });
    touch(0, TouchPhase::Began, 10, 10);
    deliver(*stage);
    touch(1, TouchPhase::Began, 20, 20);
    deliver(*stage);
    // Finger 0 had no new input in this frame but is still listed, ahead of the newcomer, and its
    // phase changes from Began to Stationary.
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Stationary, TouchPhase::Began}));
}


// A finger on something whose container is taken away and destroyed (a speech bubble removed under
// the finger): the touch keeps the thing alive, never a pointer to the dead container, and ends.
TEST_F(Touching, ATouchOnSomethingThatLeftTheStageEndsAndNeverReachesItsOldParent) {
    struct Case {
        const char* what;
        bool destroyParent;
    };
    // Both cases use the same stage, so each has to end its touches and take its objects away
    // again.
    for (const Case c : {Case{"parent removed and destroyed", true}, Case{"parent removed, still held", false}}) {
        SCOPED_TRACE(c.what);
        auto bubble = Sprite::create();
        auto word = Quad::create(100, 100);
        bubble->addChild(word);
        stage->addChild(bubble);
        int heard = 0, bubbleHeard = 0;
        word->on<TouchEvent>(EventType::Touch, [&](TouchEvent&) { ++heard; });
        bubble->on<TouchEvent>(EventType::Touch, [&](TouchEvent&) { ++bubbleHeard; });
        // Watches the container without keeping it alive.
        std::weak_ptr<Sprite> weakBubble = bubble;
        touch(0, TouchPhase::Began, 50, 50);
        deliver(*stage);
        EXPECT_EQ(heard, 1);
        // Removed while the finger is down, between two frames of the same touch.
        bubble->removeFromParent();
        if (c.destroyParent) {
            bubble.reset();
            // The test's pointer was the last one, so neither the stage nor the running touch may
            // hold on to the container.
            EXPECT_TRUE(weakBubble.expired());
            // The word outlives its container, whose destruction must clear the link back to it.
            EXPECT_EQ(word->parent(), nullptr);
        }
        touch(0, TouchPhase::Moved, 60, 60);
        deliver(*stage);
        touch(0, TouchPhase::Ended, 60, 60);
        deliver(*stage);
        // Both counts stay at the one event for Began. The move and the end reach neither the word
        // nor its former parent, even where the parent still exists.
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(bubbleHeard, 1);
        EXPECT_TRUE(stage->touches().currentTouches().empty());
        // The same finger starts again on what is there now.
        auto q = Quad::create(100, 100);
        stage->addChild(q);
        int qHeard = 0;
        q->on<TouchEvent>(EventType::Touch, [&](TouchEvent&) { ++qHeard; });
        // The id 0 is used again: a touch that ended without being heard must not block the next
        // one from the same finger.
        touch(0, TouchPhase::Began, 50, 50);
        deliver(*stage);
        EXPECT_EQ(qHeard, 1);
        // Lifts the finger and empties the stage for the next case.
        touch(0, TouchPhase::Ended, 50, 50);
        deliver(*stage);
        q->removeFromParent();
    }
}
struct ButtonTest : Touching {
    std::shared_ptr<Button> button;
    int triggered = 0;
    std::string name;
    void SetUp() override {
        // Two skins of 100 × 50. Placed at (100, 100), the button covers x from 100 to 200 and y
        // from 100 to 150, which the touch points below rely on.
        button = Button::create(Quad::create(100, 50, 0x00FF00), Quad::create(100, 50, 0x008800));
        button->setName("ok");
        button->setPosition(100, 100);
        stage->addChild(button);
        // Listening on the stage: "triggered" bubbles.
        stage->addEventListener(EventType::Triggered, [&](Event& e) {
            ++triggered;
            // The event's data carries the name of the button that was pressed, so one listener on
            // the stage can serve several buttons.
            name = e.data();
        });
    }
};

TEST_F(ButtonTest, TriggersWhenATouchThatBeganOnItEndsOverIt) {
    touch(0, TouchPhase::Began, 150, 125);
    deliver(*stage);
    EXPECT_TRUE(button->isPressed());
    touch(0, TouchPhase::Ended, 160, 130);
    // The two halves of deliver() are called separately to look between them: the touch has ended,
    // but "triggered" is still queued.
    stage->touches().advance();
    EXPECT_EQ(triggered, 0); // raised after the frame's touches
    stage->deliverQueuedEvents();
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(name, "ok");
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ButtonTest, ATouchThatLeavesBeforeEndingDoesNotTrigger) {
    touch(0, TouchPhase::Began, 150, 125);
    deliver(*stage);
    // Far outside the button, which lets go of its pressed state although the touch still belongs
    // to it.
    touch(0, TouchPhase::Moved, 350, 400);
    deliver(*stage);
    EXPECT_FALSE(button->isPressed());
    touch(0, TouchPhase::Ended, 350, 400);
    deliver(*stage);
    EXPECT_EQ(triggered, 0);
    // Coming back over it before the end triggers after all.
    touch(0, TouchPhase::Began, 150, 125);
    // All four steps are queued for a single frame and handled in order. What decides is that the
    // finger is over the button when it ends, not that it has been away.
    touch(0, TouchPhase::Moved, 350, 400);
    touch(0, TouchPhase::Moved, 150, 120);
    touch(0, TouchPhase::Ended, 150, 120);
    deliver(*stage);
    EXPECT_EQ(triggered, 1);
}

TEST_F(ButtonTest, TouchStartingElsewhereOrDisabledDoesNotTrigger) {
    // Begins on the empty stage and keeps that target, so ending over the button is no press of
    // it.
    touch(0, TouchPhase::Began, 10, 10);
    deliver(*stage);
    touch(0, TouchPhase::Moved, 150, 125);
    touch(0, TouchPhase::Ended, 150, 125);
    deliver(*stage);
    // The button is now hit from beginning to end, so only the disabled state can hold the event
    // back.
    button->setEnabled(false);
    touch(0, TouchPhase::Began, 150, 125);
    touch(0, TouchPhase::Ended, 150, 125);
    deliver(*stage);
    // One check covers both attempts, as either of them would have raised the count.
    EXPECT_EQ(triggered, 0);
}

TEST_F(ButtonTest, AButtonRemovedMidPressWorksAgainWhenBack) {
    touch(0, TouchPhase::Began, 150, 125);
    deliver(*stage);
    stage->removeChild(button);
    // Forgets the running touch without an Ended phase, so the button cannot count on a final
    // event to clear its pressed state.
    stage->touches().reset();
    stage->addChild(button);
    EXPECT_FALSE(button->isPressed());
    touch(1, TouchPhase::Began, 150, 125); // another finger than the lost one
    touch(1, TouchPhase::Ended, 150, 125);
    deliver(*stage);
    EXPECT_EQ(triggered, 1);
}

TEST_F(ButtonTest, HitsReportTheButtonAndShowTheDownSkin) {
    // The skins are children of the button, but the hit names the button itself, as with a touch
    // group.
    EXPECT_EQ(stage->hitTest({150, 125}), button.get());
    touch(0, TouchPhase::Began, 150, 125);
    deliver(*stage);
    // The first child is an inner sprite that holds the current skin. The cast gives null if that
    // layout changes, and the ASSERT then stops the test before the pointer is used.
    auto contents = std::dynamic_pointer_cast<Sprite>(button->getChildAt(0));
    ASSERT_TRUE(contents);
    // While pressed, the down skin is the first thing in that sprite. Compared as a pointer, so it
    // must be the very object and not an equal one.
    EXPECT_EQ(contents->getChildAt(0), button->downSkin());
}

} // namespace
