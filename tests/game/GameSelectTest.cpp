// Level select with the host's recommended apps: the pages after the levels, and what a tap on
// an app asks of the host.
#include "game/view/GameSelect.h"

#include "engine/app/Application.h"
#include "engine/assets/AssetStore.h"
#include "engine/display/Stage.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/utils/WugoSDKConfig.h"
#include "host/ScriptedHostChannel.h"
#include "support/TempFolder.h"

#include "GameTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace wugo;
using game_test::headless;
using game_test::TestRoot;
using namespace engine;

namespace {

class Recommendations : public ::testing::Test {
protected:
    void SetUp() override {
        Game::begin(std::make_shared<AssetStore>(WUGO_ASSET_DIR), folder.path().string());
        GameMain::queuePreload(Game::assets());
        bool loaded = false;
        Game::assets().loadQueue([&](double ratio) { loaded = ratio == 1; });
        while (!loaded)
            Game::assets().advance();
        Game::initLevelConfig(Game::assets().xml("level"));
        root = std::make_shared<TestRoot>();
        Game::setRoot(root);
        app.stage().addChild(root);
        host->setOnline("isPushGames", "true");
        HostChannel::install(host);
        WugoSDKConfig::onInit();
        WugoSDKConfig::getReview(); // not in review: the list may be kept
    }
    void TearDown() override {
        app.stage().removeChildren(0, -1, true);
        Game::end();
        WugoSDKConfig::end();
        HostChannel::install(nullptr);
    }
    std::shared_ptr<GameSelect> open() {
        auto screen = std::static_pointer_cast<GameSelect>(Game::pushClass(screenClass<GameSelect>()));
        for (int i = 0; i < 10; ++i) {
            Game::assets().advance();
            app.step();
        }
        return screen;
    }
    void tap(const DisplayObjectPtr& object) {
        auto b = object->getBounds(nullptr);
        const double x = b.x + b.width / 2, y = b.y + b.height / 2;
        app.queueTouch(0, TouchPhase::Began, x, y);
        app.step();
        app.queueTouch(0, TouchPhase::Ended, x, y);
        app.step();
    }
    const ScriptedHostChannel::Call* lastCall(const std::string& name) const { return game_test::lastCall(*host, name); }

    Application app{headless()};
    TempFolder folder;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<ScriptedHostChannel> host = std::make_shared<ScriptedHostChannel>();
};

TEST_F(Recommendations, AppPagesFollowTheLevelsAndATapOpensOrDownloads) {
    std::string list = R"({"data":[)";
    for (int i = 0; i < 10; ++i) {
        // Entry 0 is installed; entry 1 may not be downloaded; the others are downloaded.
        const int state = i == 0 ? 1 : 0, flag = i == 1 ? 3 : 0;
        list += (i ? "," : "") + std::string(R"({"icon":"icon/)") + std::to_string(i + 1) + R"(.png","state":)" +
                std::to_string(state) + R"(,"projectKey":"app)" + std::to_string(i) + R"(","flag":)" +
                std::to_string(flag) + R"(,"jumpUrl":"https://example.org/)" + std::to_string(i) + R"("})";
    }
    list += "]}";
    host->raise("recommends", list);
    auto screen = open();
    ASSERT_EQ(screen->appList.size(), 10u);
    EXPECT_EQ(screen->lastPage(), -7); // six level pages, then nine apps and one app

    screen->updateIndex(-6);
    for (int i = 0; i < 120; ++i)
        app.step();
    tap(screen->appList[0]);
    ASSERT_TRUE(lastCall("openApp"));
    EXPECT_EQ(lastCall("openApp")->args, std::vector<HostValue>{std::string("app0")});
    tap(screen->appList[1]);
    EXPECT_FALSE(lastCall("download")); // flag 3: nothing
    tap(screen->appList[3]); // the first of the second row (the package's icons are large)
    ASSERT_TRUE(lastCall("download"));
    EXPECT_EQ(lastCall("download")->args, std::vector<HostValue>{std::string("https://example.org/3")});
}

TEST_F(Recommendations, AMalformedListOrReviewModeBuildsNoAppPages) {
    for (const char* list : {"", "{", R"({"data":5})", R"({"data":[]})", R"([1,2])"}) {
        host->raise("recommends", list);
        auto screen = open();
        EXPECT_TRUE(screen->appList.empty()) << list;
        EXPECT_EQ(screen->lastPage(), -5) << list;
        Game::removeAll();
    }
    host->setReview(true);
    WugoSDKConfig::getReview();
    host->raise("recommends", R"({"data":[{"icon":"icon/1.png","state":1}]})");
    EXPECT_TRUE(open()->appList.empty());
}

} // namespace
