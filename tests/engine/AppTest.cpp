// The runtime and the headless driver: canvas size, frame order, lifecycle events, input
// mapping, redraw skipping and the driver's commands and errors.
#include "engine/app/Application.h"
#include "engine/app/HeadlessDriver.h"
#include "engine/display/Button.h"
#include "engine/display/Quad.h"
#include "engine/display/TouchEvent.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace engine;

namespace {

TEST(Viewport, CanvasWidthFollowsTheStartScreenTruncated) {
    struct Case {
        int w, h, canvas;
    };
    // The width is 795 × w ÷ h with the fraction dropped. The tall phone shows that it is not
    // rounded: 795 × 1080 ÷ 2340 is 366.92, and 366 is expected.
    const Case cases[] = {
        {720, 1280, 447},                 // 9:16 phone
        {768, 1024, 596},                 // 3:4 tablet
        {1280, 720, 1413},                // 16:9 landscape: int(795 × 16 ÷ 9)
        {1024, 768, 1060},                // 4:3 landscape
        {1080, 2340, 366},                // a tall phone
        {795, 795, 795},   {0, 960, 447}, // a size of 0 falls back to the portrait default
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Viewport::canvasWidthFor(c.w, c.h), c.canvas) << c.w << "x" << c.h;
    }
}

// The scale is the smaller of the two ratios of output to canvas, and the space left over is split
// evenly between the two sides. Each fit() replaces the result of the one before, so one Viewport
// serves all the cases.
TEST(Viewport, AResizedOutputKeepsTheCanvasUndistortedAndMapsBack) {
    Viewport v;
    v.canvasWidth = 447;
    v.fit(1000, 795); // wider than the canvas: bars left and right
    EXPECT_DOUBLE_EQ(v.scale, 1.0);
    EXPECT_DOUBLE_EQ(v.offsetX, (1000 - 447) / 2.0);
    EXPECT_DOUBLE_EQ(v.offsetY, 0);
    v.fit(447, 1590); // taller: bars above and below
    EXPECT_DOUBLE_EQ(v.scale, 1.0);
    EXPECT_DOUBLE_EQ(v.offsetY, 397.5);
    // Here the width decides: 894 ÷ 447 gives a scale of 2, and the 1590 pixels left over in
    // height make an offset of 795. Point (100, 200) goes to (200, 1195), and toCanvas() has to
    // undo both steps.
    v.fit(894, 3180);
    Point p = v.toCanvas(v.projection().transform(100, 200).x, v.projection().transform(100, 200).y);
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 200, 1e-9);
    // What the canvas covers, partly covered pixels included: nothing beyond it is drawn.
    v.fit(1000, 795);
    // The left edge is rounded down to 276 and the right edge up to 724, hence a width of 448 for
    // a canvas of 447.
    SDL_Rect r = v.outputRect();
    EXPECT_EQ(r.x, 276);
    EXPECT_EQ(r.w, 448); // 276.5 to 723.5
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.h, 795);
}

// The default screen gives the 447 × 795 canvas; a test that needs one pixel per canvas unit
// passes that size itself.
AppOptions headless(int w = 720, int h = 1280) {
    AppOptions o;
    o.headless = true;
    o.screenWidth = w;
    o.screenHeight = h;
    return o;
}

TEST(ApplicationTest, AFrameRunsTouchesThenTriggeredThenEnterFrameThenTheScheduler) {
    Application app(headless());
    std::vector<std::string> order;
    auto button = Button::create(Quad::create(100, 100));
    button->setName("b");
    app.stage().addChild(button);
    button->addEventListener(EventType::Touch, [&](Event&) { order.push_back("touch"); });
    button->addEventListener(EventType::Triggered, [&](Event&) { order.push_back("triggered"); });
    button->addEventListener(EventType::EnterFrame, [&](Event&) {
        if (order.size() < 8) order.push_back("frame");
    });
    // The delay is shorter than one frame, so the call falls due within the single step below and
    // its place in the order can be seen.
    app.scheduler().delayCall(0.001, [&] { order.push_back("scheduler"); });
    // Both phases are queued before the step, and the expected list has two touches: a press and
    // release within one frame are delivered one after the other, not merged.
    app.queueTouch(0, TouchPhase::Began, 50, 50);
    app.queueTouch(0, TouchPhase::Ended, 50, 50);
    app.step();
    EXPECT_EQ(order, (std::vector<std::string>{"touch", "touch", "triggered", "frame", "scheduler"}));
}

TEST(ApplicationTest, AStoppedDisplayListNeitherAdvancesNorDraws) {
    Application app(headless());
    int frames = 0;
    app.stage().addEventListener(EventType::EnterFrame, [&](Event&) { ++frames; });
    app.stop();
    app.step();
    // The colour change gives render() something new to draw, so its false comes from the stop and
    // not from an unchanged picture.
    app.stage().setColor(0x123456);
    EXPECT_FALSE(app.render());
    app.start();
    app.step();
    // Exactly one: the step taken while stopped is not made up for after start().
    EXPECT_EQ(frames, 1);
}

TEST(ApplicationTest, UnchangedFramesAreNotRedrawn) {
    Application app(headless());
    auto q = Quad::create(10, 10);
    app.stage().addChild(q);
    app.step();
    // render() returns whether it drew. The first call draws because nothing has been shown yet,
    // the second finds no change since then.
    EXPECT_TRUE(app.render());
    EXPECT_FALSE(app.render());
    q->setX(5);
    EXPECT_TRUE(app.render());
    EXPECT_FALSE(app.render());
    q->setX(5); // the same value is no change
    EXPECT_FALSE(app.render());
}

TEST(ApplicationTest, LifecycleEvents) {
    Application app(headless());
    std::vector<std::string> seen;
    for (const char* type : {EventType::Activate, EventType::Deactivate, EventType::ContextCreated,
                             EventType::TexturesRestored}) {
        // The type is captured by value because the loop variable is gone by the time the events
        // arrive; the list outlives the calls and is captured by reference.
        app.events().addEventListener(type, [&seen, type](Event&) { seen.push_back(type); });
    }
    app.step(); // the context of the start
    app.setActive(false);
    app.setActive(false); // no change, no event
    app.setActive(true);
    app.simulateContextLoss();
    app.step();
    // A second step after the loss adds nothing to the list, so one loss is announced once.
    app.step();
    EXPECT_EQ(seen, (std::vector<std::string>{"contextCreated", "deactivate", "activate", "contextCreated",
                                              "texturesRestored"}));
}

TEST(ApplicationTest, BackKeyCanBeKeptFromClosingTheProgram) {
    Application app(headless());
    int code = 0;
    // The listener's id is kept so that it can be removed halfway. The same press then runs
    // without preventDefault() and asks the program to quit.
    auto id = app.events().on<KeyboardEvent>(EventType::KeyDown, [&](KeyboardEvent& e) {
        code = e.keyCode();
        e.preventDefault();
    });
    app.pressBack();
    EXPECT_EQ(code, 16777238);
    EXPECT_FALSE(app.quitRequested());
    app.events().removeEventListener(id);
    app.pressBack();
    EXPECT_TRUE(app.quitRequested());
}

TEST(ApplicationTest, TexturesUploadAgainAfterTheContextIsLost) {
    Application app(headless());
    auto texture = Texture::solid(4, 4, 0xFF00FF00);
    ASSERT_NE(texture->page()->texture(), nullptr);
    // Gets the start's own context event out of the way before the loss is simulated.
    app.step();
    bool restored = false;
    app.events().addEventListener(EventType::TexturesRestored, [&](Event&) {
        // By now every page is uploaded again, before anything draws.
        restored = true;
    });
    app.simulateContextLoss();
    app.step();
    EXPECT_TRUE(restored);
    EXPECT_NE(texture->page()->texture(), nullptr);
}

TEST(ApplicationTest, CtrlDragMirrorsASecondFingerAroundTheStart) {
    // At this size mouse pixels and canvas units are the same numbers, so the expected positions
    // can be read straight from the calls below.
    Application app(headless(447, 795)); // one pixel per canvas unit
    std::vector<Touch> last;
    // Copies the touches out of the event, so they can still be examined after the step that
    // delivered them.
    app.stage().on<TouchEvent>(EventType::Touch, [&](TouchEvent& e) { last = e.touches(); });
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        app.handleEvent(e);
        app.step();
    };
    SDL_SetModState(KMOD_LCTRL);
    mouse(SDL_MOUSEBUTTONDOWN, 200, 300);
    mouse(SDL_MOUSEMOTION, 230, 340);
    // Ctrl is let go before the mouse button, and the release must still end both fingers, or the
    // second would stay down for good. It also clears SDL's global modifier state for the tests
    // that follow.
    SDL_SetModState(KMOD_NONE);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].id, 0);
    EXPECT_NEAR(last[0].globalX, 230, 1e-9);
    EXPECT_EQ(last[1].id, 1);
    // The mouse moved by (30, 40) from (200, 300), so the mirrored finger is at (200 − 30, 300 −
    // 40), that is (170, 260).
    EXPECT_NEAR(last[1].globalX, 170, 1e-9);
    EXPECT_NEAR(last[1].globalY, 260, 1e-9);
    mouse(SDL_MOUSEBUTTONUP, 230, 340);
    EXPECT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].phase, TouchPhase::Ended);
    EXPECT_TRUE(app.stage().touches().currentTouches().empty());
}

// ---- the headless driver ----

struct DriverRun {
    std::ostringstream out;
    // Neither 0 nor 1, the two results the tests expect, so a value left unset cannot pass for
    // either.
    int status = -1;
    // Runs the whole script during construction, so a test only looks at the status and the
    // printed lines afterwards.
    explicit DriverRun(const std::string& script) {
        HeadlessDriver driver(
            [] {
                auto app = std::make_unique<Application>(headless());
                auto cover = Quad::create(100, 100, 0x0000FF);
                cover->setName("cover");
                auto target = Quad::create(50, 50, 0xFF0000);
                target->setName("target");
                auto hidden = Quad::create(10, 10);
                hidden->setName("hidden");
                hidden->setVisible(false);
                // The order of adding decides what lies on top. Both quads start at the origin, so
                // the 100 × 100 cover hides all of the 50 × 50 target, which the failure cases
                // depend on.
                app->stage().addChild(target);
                app->stage().addChild(cover);
                app->stage().addChild(hidden);
                return app;
            },
            out);
        // A null field and a caption with a space in it let the scripts check that "expect" can
        // match null and takes the rest of the line as its value.
        driver.setStateProvider([] {
            return HeadlessDriver::Json{{"level", nullptr}, {"caption", "乐乐 赢了"}};
        });
        std::istringstream in(script);
        status = driver.run(in);
    }
    std::vector<nlohmann::json> lines() const {
        std::vector<nlohmann::json> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);)
            v.push_back(nlohmann::json::parse(l));
        return v;
    }
};

TEST(Driver, FailuresPrintOneErrorLineAndExitWithOne) {
    struct Case {
        const char* script;
        const char* why;
    };
    const Case cases[] = {
        {"bogus 1", "unknown command bogus"},
        {"frames x", "not a number: x"},
        {"tap target", "target is not reached by a touch at its centre (cover is hit)"},
        // A finger takes hold of what it touches: a covered thing cannot be dragged from under the cover.
        {"drag target 10 0", "target is not reached by a touch at its centre (cover is hit)"},
        {"dragto target cover", "target is not reached by a touch at its centre (cover is hit)"},
        {"tap nobody", "no visible object named nobody"},
        {"point nobody", "no visible object named nobody"},
        {"tap hidden", "no visible object named hidden"},
        {"reach target", "target shows nowhere on the screen"},
        {"until visible=nobody max 5", "visible=nobody did not hold within 5 frames"},
        // The cover's middle lies on the target's right edge, which is not between its edges.
        {"until over=cover:target max 2", "over=cover:target did not hold within 2 frames"},
        {"until over=cover max 1", "over=A:B"},
        {"expect caption 乐乐 输了", "caption is \"乐乐 赢了\", not \"乐乐 输了\""},
        {"expect gold 1", "state has no field gold"},
        {"key menu", "the only key is back"},
        {"touch pressed 1 1", "touch phase is began, moved or ended, not pressed"},
    };
    for (const Case& c : cases) {
        // The command stands between two valid ones. A single line of output then proves that the
        // run ended at the error, since a finished script would also print its "end" line.
        DriverRun run(std::string("frames 1\n") + c.script + "\nframes 1\n");
        EXPECT_EQ(run.status, 1) << c.script;
        auto lines = run.lines();
        ASSERT_EQ(lines.size(), 1u) << c.script;
        EXPECT_EQ(lines[0]["ev"], "error");
        // The error repeats the command as it was written, arguments included.
        EXPECT_EQ(lines[0]["cmd"], c.script);
        EXPECT_EQ(lines[0]["why"], c.why);
    }
}

TEST(Driver, CommandsCountFramesAndEndWithTheTotal) {
    // Comments, blank lines, "reach" and "expect" take no frames, while an "until" that already
    // holds still takes one. Target over cover holds, unlike the reverse among the failures,
    // because the target's middle (25, 25) is well inside the cover.
    DriverRun run("# a comment\n\nframes 3\nseconds 0.5\ntapat 10 10\ntapover target\nreach cover\ndrag cover 10 0 4\n"
                  "pinch cover 10 20 2\nexpect level null\nexpect caption 乐乐 赢了\nuntil visible=cover\n"
                  "until over=target:cover\n");
    EXPECT_EQ(run.status, 0);
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 1u);
    // 3 + 30 + 2 (tap) + 2 (tapover) + 6 (drag: began, 4 moves, ended) + 4 (pinch) + 1 + 1 (until)
    EXPECT_EQ(lines[0], (nlohmann::json{{"ev", "end"}, {"frames", 49}}));
}

TEST(Driver, PointGivesWhereAFingerTakesHoldOnTheCanvasAndInTheWindow) {
    // Asking for the point of a covered object is no failure, unlike tapping it: the line is
    // printed with "reached" false and the script goes on to its end.
    DriverRun run("point cover\npoint target\n");
    EXPECT_EQ(run.status, 0);
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 3u);
    // 720 × 1280 pixels show the 447 × 795 canvas at 1280 / 795 pixels a unit, centred.
    const double scale = 1280.0 / 795, left = (720 - 447 * scale) / 2;
    EXPECT_EQ(lines[0]["ev"], "point");
    EXPECT_EQ(lines[0]["name"], "cover");
    EXPECT_EQ(lines[0]["x"], 50);
    EXPECT_EQ(lines[0]["y"], 50);
    // The scale is about 1.61 and the bar on the left about 0.15 pixels, so canvas x 50 lands near
    // 80.65 in the window, and y 50, without a bar, near 80.50.
    EXPECT_NEAR(lines[0]["windowX"].get<double>(), left + 50 * scale, 0.01);
    EXPECT_NEAR(lines[0]["windowY"].get<double>(), 50 * scale, 0.01);
    EXPECT_EQ(lines[0]["reached"], true);
    EXPECT_EQ(lines[1]["reached"], false) << "the cover lies over the target";
}

TEST(Driver, TreeDescribesNodesAndQuitStops) {
    // "tree" also describes an invisible object, which "tap" refuses to find. The unknown command
    // after "quit" would turn the status to 1 if it were still read.
    DriverRun run("tree cover\ntree hidden\nquit\nbogus\n");
    EXPECT_EQ(run.status, 0);
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["ev"], "tree");
    EXPECT_EQ(lines[0]["kind"], "Quad");
    EXPECT_EQ(lines[0]["bounds"], (nlohmann::json{{"x", 0}, {"y", 0}, {"width", 100}, {"height", 100}}));
    EXPECT_EQ(lines[1]["visible"], false);
    EXPECT_EQ(lines[2]["ev"], "end");
}

} // namespace
