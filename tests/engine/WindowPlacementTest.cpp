// What a desktop window keeps between runs, and tasks that wait for the next frame.
#include "engine/app/Application.h"
#include "engine/app/WindowPlacement.h"
#include "engine/display/TouchEvent.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Placements go through a real file in a temporary folder, and the frame test drives a headless
// Application by hand with step(). A refused load and an absent file both come back empty, so only
// the captured log tells them apart. The capture therefore has to exist before the call it
// watches.
TEST(WindowPlacement, AKeptPlacementComesBackAsItWasSaved) {
    TempFolder folder;
    const std::string file = (folder / "nested" / "window.json").string();
    // A negative position is valid and must survive the round trip, while a negative size is
    // refused below.
    WindowPlacement p{.x = -20, .y = 35, .width = 600, .height = 900, .fullscreen = true};
    ASSERT_TRUE(p.save(file));
    auto back = WindowPlacement::load(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, -20);
    EXPECT_EQ(back->y, 35);
    EXPECT_EQ(back->width, 600);
    EXPECT_EQ(back->height, 900);
    EXPECT_TRUE(back->fullscreen);
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}

TEST(WindowPlacement, ABadFileIsReportedAndGivesTheDefaultWindow) {
    struct Case {
        const char* what;
        const char* content;
    };
    // From the third case on, one field is spoiled and the others stay usable: width 10 fails
    // beside height 900, which the round trip above accepts.
    const Case cases[] = {
        {"not JSON", "{x: 1"},
        {"not an object", "[1, 2, 3, 4]"},
        {"a field missing", R"({"x": 1, "y": 2, "width": 600})"},
        {"a field of the wrong kind", R"({"x": "left", "y": 2, "width": 600, "height": 900})"},
        {"too small to use", R"({"x": 1, "y": 2, "width": 10, "height": 900})"},
        {"larger than any window", R"({"x": 1, "y": 2, "width": 600, "height": 90000})"},
        {"a negative size", R"({"x": 1, "y": 2, "width": -600, "height": 900})"},
    };
    for (const Case& c : cases) {
        // A new folder and log for each case keep an earlier case's line from satisfying this one.
        TempFolder folder;
        LogCapture log;
        EXPECT_FALSE(WindowPlacement::load(folder.write("window.json", c.content).string())) << c.what;
        EXPECT_TRUE(log.mentions("window.json")) << c.what;
    }
    // The first run has no file yet: nothing to report.
    TempFolder folder;
    LogCapture log;
    EXPECT_FALSE(WindowPlacement::load((folder / "window.json").string()));
    EXPECT_TRUE(log.lines.empty());
}

TEST(WindowPlacement, AFileThatCannotBeWrittenIsReported) {
    TempFolder folder;
    // With a plain file in the folder's place, the save fails whatever the user's permissions.
    folder.write("taken", "a file where the folder should be");
    LogCapture log;
    WindowPlacement p{.x = 0, .y = 0, .width = 540, .height = 960};
    EXPECT_FALSE(p.save((folder / "taken" / "window.json").string()));
    EXPECT_TRUE(log.mentions("window"));
}

TEST(ApplicationTest, TasksForLaterRunAtTheStartOfTheNextFrameInOrder) {
    AppOptions o;
    o.headless = true;
    Application app(o);
    std::vector<std::string> seen;
    app.stage().on<TouchEvent>(EventType::Touch, [&](TouchEvent&) { seen.push_back("touch"); });
    app.callLater([&] {
        seen.push_back("first");
        // Queued while the queue runs: it waits for the frame after.
        app.callLater([&] { seen.push_back("third"); });
    });
    app.callLater([&] { seen.push_back("second"); });
    // Queued after both tasks and delivered in the same step, the touch shows that tasks run
    // before input.
    app.queueTouch(0, TouchPhase::Began, 10, 10);
    EXPECT_TRUE(seen.empty());
    app.step();
    // Comparing the whole list also proves that "third" did not slip into this frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "touch"}));
    app.step();
    EXPECT_EQ(seen.back(), "third");
}

} // namespace
