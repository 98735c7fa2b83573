#pragma once
// The game's services on a headless application with the real package, a scripted host and a
// root screen, without the boot sequence: what a test of the level framework or of one level
// stands on.
#include "GameTestSupport.h"
#include "Log.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "engine/display/Geometry.h"
#include "engine/display/Touch.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/WugoSDKConfig.h"
#include "host/ScriptedHostChannel.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace game_test {

class LevelFixture : public GameOnStage {
protected:
    void SetUp() override {
        wugo::setLogListener([this](const std::string& line) { logged.push_back(line); });
        GameOnStage::SetUp();
        if (HasFatalFailure()) return;
        wugo::HostChannel::install(host);
        wugo::WugoSDKConfig::onInit();
        wugo::LevelRef::pauseTimes = 0;
        wugo::LevelRef::loseTimes = 0;
    }
    void TearDown() override {
        engine::AudioSystem::setPlayObserver(nullptr);
        GameOnStage::TearDown();
        wugo::setLogListener(nullptr);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            wugo::Game::assets().advance();
            app.step();
        }
    }
    // One touch of the first finger at a stage point, and the frame that takes it.
    void touch(engine::TouchPhase phase, engine::Point p) {
        app.queueTouch(0, phase, p.x, p.y);
        run(1);
    }
    // A tap on the middle of what an object covers on the stage.
    void tap(const engine::DisplayObjectPtr& o) { tapAt(on(o).center()); }
    // A finger down for one frame and up again at the same stage point.
    void tapAt(engine::Point p) {
        app.queueTouch(0, engine::TouchPhase::Began, p.x, p.y);
        run(1);
        app.queueTouch(0, engine::TouchPhase::Ended, p.x, p.y);
        run(1);
    }
    // A finger down at `from`, one move to `to`, and up there: a frame each.
    void drag(engine::Point from, engine::Point to) {
        app.queueTouch(0, engine::TouchPhase::Began, from.x, from.y);
        run(1);
        app.queueTouch(0, engine::TouchPhase::Moved, to.x, to.y);
        run(1);
        app.queueTouch(0, engine::TouchPhase::Ended, to.x, to.y);
        run(1);
    }
    // A tap where the finger lifts where it went down, a drag otherwise.
    void stroke(engine::Point from, engine::Point to) {
        if (from.x == to.x && from.y == to.y)
            tapAt(from);
        else
            drag(from, to);
    }
    // Pushes the level and runs frames until it has loaded and built its scene.
    template <class Level> std::shared_ptr<Level> start(std::shared_ptr<Level> level) {
        wugo::Game::pushObject(level);
        wugo::Game::setCurrentLevel(level);
        for (int i = 0; i < 600 && !level->isBuilt(); ++i)
            run(1);
        EXPECT_TRUE(level->isBuilt());
        return level;
    }
    int hostCalls(const std::string& name) const {
        int n = 0;
        for (const auto& call : host->calls())
            n += call.name == name;
        return n;
    }
    // Loads the common library of the levels' shared pictures and clips, as the game does at boot.
    void loadLevelCommons() {
        const std::string common = "LevelCommonMenu";
        wugo::Game::assets().enqueueLibrary(
            common, {common + "/" + common + ".xml", common + "/" + common + ".png", common + "/" + common + ".bytes"},
            60);
        bool loaded = false;
        wugo::Game::assets().loadQueue([&](double ratio) { loaded = ratio >= 1; });
        for (int i = 0; i < 100 && !loaded; ++i)
            run(1);
        ASSERT_TRUE(loaded);
    }
    // An object's bounds on the stage, where touches land.
    engine::Rectangle on(const engine::DisplayObjectPtr& o) { return o->getBounds(&app.stage()); }
    // The first object named `name` in o's subtree, o included.
    static engine::DisplayObjectPtr findNamed(const engine::DisplayObjectPtr& o, const std::string& name) {
        if (!o) return nullptr;
        if (o->name() == name) return o;
        if (auto s = std::dynamic_pointer_cast<engine::Sprite>(o)) {
            for (const auto& child : s->children())
                if (auto hit = findNamed(child, name)) return hit;
        }
        return nullptr;
    }
    bool loggedLine(const std::string& text) const {
        for (const auto& line : logged)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<wugo::ScriptedHostChannel> host = std::make_shared<wugo::ScriptedHostChannel>();
    std::vector<std::string> logged;
};

} // namespace game_test
