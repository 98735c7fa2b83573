// A steady frame of a level allocates nothing on the heap: every allocation of this program is
// counted (which is why these tests have a binary of their own), and a level that has settled is
// run frame by frame, stepped and drawn as a device's frame is, with its bar and with the pause
// panel over it.
#include "WugoGame.h"
#include "engine/app/Application.h"
#include "engine/render/FontLibrary.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/Screens.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/view/GamePauseLayer.h"
#include "game/view/GameReady.h"
#include "support/AllocationCounter.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>

using namespace engine;
using namespace wugo;

namespace {

engine::AppOptions headless() {
    engine::AppOptions o;
    o.headless = true;
    o.screenWidth = 720;
    o.screenHeight = 1280;
    return o;
}

bool curtainIdle() { return Game::cloud() && Game::cloud()->state() == "idle"; }

// One frame as the runtime makes it: the step, then the draw list (headless: not rasterised).
void frame(Application& app) {
    app.step();
    app.render();
}

bool stepUntil(Application& app, const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit && !done(); ++i)
        frame(app);
    return done();
}

// The most allocations one frame made over `frames` frames.
std::size_t mostPerFrame(Application& app, int frames) {
    std::size_t most = 0;
    for (int i = 0; i < frames; ++i) {
        const std::size_t before = allocationsSoFar();
        frame(app);
        most = std::max(most, allocationsSoFar() - before);
    }
    return most;
}

class SteadyFrame : public ::testing::Test {
protected:
    void SetUp() override {
        game = WugoGame::boot(app, {WUGO_DEFAULT_ASSET_DIR, folder.path().string()});
        ASSERT_TRUE(stepUntil(app, [] {
            auto root = Game::root();
            return root && root->numChildren() && root->getChildAt(0)->className() == "GameStart" &&
                   curtainIdle();
        }));
    }
    void TearDown() override {
        // Screens leave the stage while the game's services still stand.
        app.stage().removeChildren(0, -1, true);
        game.reset();
        WugoGame::shutdown();
        FontLibrary::shutdown();
    }

    // From the level's intro card to the level, run until its opening has settled.
    void playLevel(const std::string& tag) {
        Game::startClass(screenNamed("GameReady"), ScreenArgs{std::any(tag)});
        const auto introShows = [] { return Game::getDisplayObjectFormClass<GameReady>() && curtainIdle(); };
        ASSERT_TRUE(stepUntil(app, introShows));
        Game::startGame(GameReady::levelTag);
        const auto levelRuns = [] { return Game::currentLevel() && Game::currentLevel()->gameTimeMath > 0; };
        ASSERT_TRUE(stepUntil(app, levelRuns));
        ASSERT_TRUE(stepUntil(app, curtainIdle));
        // The opening settles: buffers grow to what the scene needs, and clips make the objects
        // their keyframes bring in (a symbol swapped in on a keyframe is a new object).
        stepUntil(app, [] { return false; }, 120);
    }

    TempFolder folder;
    Application app{headless()};
    std::shared_ptr<WugoGame> game;
};

TEST_F(SteadyFrame, LevelsAndTheirPausePanelAllocateNothingFrameByFrame) {
    for (const char* tag : {"GameSceneHorse", "GameScenePrecog", "GameSceneMosquitoes", "GameSceneTheSmile",
                            "GameSceneMermaid"}) {
        SCOPED_TRACE(tag);
        playLevel(tag);
        EXPECT_EQ(mostPerFrame(app, 300), 0u) << "the level with its bar";
        Game::pushClass<GamePauseLayer>();
        stepUntil(app, [] { return false; }, 60);
        EXPECT_EQ(mostPerFrame(app, 300), 0u) << "with the pause panel over it";
    }
}

} // namespace
