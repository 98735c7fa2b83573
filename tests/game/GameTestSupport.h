#pragma once
// What the game's tests share: a root screen to stand in for GameMain, a headless application's
// options, the shipped catalogue, and the scripted host's last call of a name.
#include "engine/app/AppOptions.h"
#include "engine/app/Application.h"
#include "game/Game.h"
#include "game/ToolsRef.h"
#include "game/utils/GameTips.h"
#include "game/utils/WugoSDKConfig.h"
#include "host/ScriptedHostChannel.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace game_test {

class TestRoot : public wugo::ToolsRef {
public:
    std::string className() const override { return "TestRoot"; }
};

inline engine::AppOptions headless() {
    engine::AppOptions o;
    o.headless = true;
    return o;
}

// assets/data/level.xml; null when it cannot be read.
inline std::shared_ptr<pugi::xml_document> shippedCatalogue() {
    auto doc = std::make_shared<pugi::xml_document>();
    return doc->load_file((std::string(WUGO_DATA_DIR) + "/level.xml").c_str()) ? doc : nullptr;
}

// The last call of that name the host received, or null.
inline const wugo::ScriptedHostChannel::Call* lastCall(const wugo::ScriptedHostChannel& host, const std::string& name) {
    const wugo::ScriptedHostChannel::Call* found = nullptr;
    for (const auto& call : host.calls())
        if (call.name == name) found = &call;
    return found;
}

// The game's services on a headless application: the build's package, a fresh save folder, the
// shipped catalogue and a stand-in root on the stage. At the end the host is forgotten too.
class GameOnStage : public ::testing::Test {
protected:
    void SetUp() override {
        wugo::Game::begin(std::make_shared<engine::AssetStore>(WUGO_ASSET_DIR), folder.path().string());
        auto catalogue = shippedCatalogue();
        ASSERT_TRUE(catalogue);
        wugo::Game::initLevelConfig(catalogue);
        root = std::make_shared<TestRoot>();
        wugo::Game::setRoot(root);
        app.stage().addChild(root);
    }
    void TearDown() override {
        app.stage().removeChildren(0, -1, true);
        wugo::Game::end();
        wugo::WugoSDKConfig::end();
        wugo::HostChannel::install(nullptr);
    }
    // The toast's text while it shows, else empty.
    std::string toast() const {
        const auto& tips = wugo::Game::toast();
        return tips && tips->parent() ? tips->text() : "";
    }

    engine::Application app{headless()};
    TempFolder folder;
    std::shared_ptr<TestRoot> root;
};

} // namespace game_test
