// Level select with the host's recommended apps: the pages after the levels, and what a tap on
// an app asks of the host.
#include "game/view/GameSelect.h"

#include "engine/app/Application.h"
#include "engine/assets/AssetStore.h"
#include "engine/display/Stage.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/WugoSDKConfig.h"
#include "host/ScriptedHostChannel.h"
#include "support/TempFolder.h"

#include "GameTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace wugo;
using game_test::headless;
using game_test::TestRoot;
using namespace engine;

namespace {

// Drives level select end to end on a headless application with the shipped assets, while a
// scripted host channel supplies the recommendation list and records what is asked of it. Tests
// raise the list first and open the screen afterwards, then turn to an app page, tap by queued
// touches and read the recorded calls. Loading and display move on frame by frame, by advancing
// the asset store and stepping the application. A derived fixture swaps the asset folder before
// the shared set-up runs, to have hundreds of icons still loading when a level starts.
class Recommendations : public ::testing::Test {
protected:
    void SetUp() override {
        Game::begin(std::make_shared<AssetStore>(assetRoot), folder.path().string());
        GameMain::queuePreload(Game::assets());
        bool loaded = false;
        // Loading is pumped by hand until the callback reports a ratio of exactly 1, because the
        // level catalogue is fetched from the loaded assets right after.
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
    // The stage is emptied while Game is still running, and the host channel is taken out last,
    // after Game and the config have ended.
    void TearDown() override {
        app.stage().removeChildren(0, -1, true);
        Game::end();
        WugoSDKConfig::end();
        HostChannel::install(nullptr);
    }
    // Pushes the screen and gives it ten rounds of loading and stepping, so that a test gets it
    // with its app list built.
    std::shared_ptr<GameSelect> open() {
        auto screen = std::static_pointer_cast<GameSelect>(Game::pushClass(screenClass<GameSelect>()));
        for (int i = 0; i < 10; ++i) {
            Game::assets().advance();
            app.step();
        }
        return screen;
    }
    // Touches the centre of the object's present bounds, so its page must already have come to
    // rest. Each phase gets a step of its own, which makes press and release arrive in separate
    // frames.
    void tap(const DisplayObjectPtr& object) {
        auto b = object->getBounds(nullptr);
        const double x = b.x + b.width / 2, y = b.y + b.height / 2;
        app.queueTouch(0, TouchPhase::Began, x, y);
        app.step();
        app.queueTouch(0, TouchPhase::Ended, x, y);
        app.step();
    }
    const ScriptedHostChannel::Call* lastCall(const std::string& name) const { return game_test::lastCall(*host, name); }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Game::assets().advance();
            app.step();
        }
    }

    // Not const, so that a derived fixture can point it at another package before SetUp() opens
    // the store.
    std::string assetRoot = WUGO_ASSET_DIR;
    Application app{headless()};
    TempFolder folder;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<ScriptedHostChannel> host = std::make_shared<ScriptedHostChannel>();
};

// A recommendation list of `count` apps with the icons icon(i): entry 0 is installed, entry 1
// may not be downloaded, the others are downloaded from https://example.org/i.
std::string appList(int count, const std::function<std::string(int)>& icon) {
    // The icon text goes in unescaped, so it must hold no quotes or backslashes. A count of 0
    // gives an empty data array.
    std::string list = R"({"data":[)";
    for (int i = 0; i < count; ++i) {
        // Entry 0 gets state 1 and flag 0, entry 1 state 0 and flag 3, and from entry 2 on both
        // are 0.
        const int state = i == 0 ? 1 : 0, flag = i == 1 ? 3 : 0;
        list += (i ? "," : "") + std::string(R"({"icon":")") + icon(i) + R"(","state":)" +
                std::to_string(state) + R"(,"projectKey":"app)" + std::to_string(i) + R"(","flag":)" +
                std::to_string(flag) + R"(,"jumpUrl":"https://example.org/)" + std::to_string(i) + R"("})";
    }
    return list + "]}";
}

TEST_F(Recommendations, AppPagesFollowTheLevelsAndATapOpensOrDownloads) {
    host->raise("recommends", appList(10, [](int i) { return "icon/" + std::to_string(i + 1) + ".png"; }));
    auto screen = open();
    ASSERT_EQ(screen->appList.size(), 10u);
    // Page indices run downwards from 0: the levels take 0 to -5, so the ten apps take -6 and -7.
    EXPECT_EQ(screen->lastPage(), -7); // six level pages, then nine apps and one app

    screen->updateIndex(-6);
    // The page turn needs time to finish before tap() measures where the icons are.
    for (int i = 0; i < 120; ++i)
        app.step();
    tap(screen->appList[0]);
    ASSERT_TRUE(lastCall("openApp"));
    // An installed app is opened by its projectKey; a download below gets the jumpUrl instead.
    EXPECT_EQ(lastCall("openApp")->args, std::vector<HostValue>{std::string("app0")});
    tap(screen->appList[1]);
    EXPECT_FALSE(lastCall("download")); // flag 3: nothing
    tap(screen->appList[3]); // the first of the second row (the package's icons are large)
    ASSERT_TRUE(lastCall("download"));
    EXPECT_EQ(lastCall("download")->args, std::vector<HostValue>{std::string("https://example.org/3")});
}

TEST_F(Recommendations, AMalformedListOrReviewModeBuildsNoAppPages) {
    // In turn: no text, broken JSON, data that is a number, an empty array, and an array where an
    // object is expected.
    for (const char* list : {"", "{", R"({"data":5})", R"({"data":[]})", R"([1,2])"}) {
        host->raise("recommends", list);
        auto screen = open();
        EXPECT_TRUE(screen->appList.empty()) << list;
        // With no apps the last page is the sixth level page, index -5.
        EXPECT_EQ(screen->lastPage(), -5) << list;
        Game::removeAll();
    }
    host->setReview(true);
    // Asked again so that the config takes up the changed review answer before the list arrives.
    // The list is well formed, so here it is review mode that keeps the pages away.
    WugoSDKConfig::getReview();
    host->raise("recommends", R"({"data":[{"icon":"icon/1.png","state":1}]})");
    EXPECT_TRUE(open()->appList.empty());
}

TEST_F(Recommendations, AFailingOpenOrDownloadIsCaughtAndTheScreenGoesOn) {
    // Four entries are just enough to reach entry 3, which can be downloaded.
    host->raise("recommends", appList(4, [](int i) { return "icon/" + std::to_string(i + 1) + ".png"; }));
    auto screen = open();
    ASSERT_EQ(screen->appList.size(), 4u);
    screen->updateIndex(-6);
    run(120);
    struct Case {
        const char* call;
        std::size_t app;
    };
    for (const Case& c : {Case{"openApp", 0}, Case{"download", 3}}) {
        SCOPED_TRACE(c.call);
        host->setFailing(c.call, true);
        EXPECT_NO_THROW(tap(screen->appList[c.app]));
        // The host records the call even though it fails, which proves that the tap got that far.
        EXPECT_TRUE(lastCall(c.call));
        EXPECT_EQ(Game::getDisplayObjectFormClass<GameSelect>(), screen);
    }
}

// Recommendations whose icons lie in a package of their own: the shipped package, linked, and
// `count` icons in apps/.
class ManyRecommendations : public Recommendations {
protected:
    static constexpr int count = 300;
    // The package must be complete and assetRoot set before the base SetUp() runs, since that
    // opens the asset store on it.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path package = package_.path();
        for (const auto& entry : fs::directory_iterator(WUGO_ASSET_DIR))
            fs::create_symlink(entry.path(), package / entry.path().filename());
        // A real folder beside the links, so the copies land in the temporary package and not in
        // the shipped one.
        fs::create_directories(package / "apps");
        for (int i = 0; i < count; ++i)
            fs::copy_file(fs::path(WUGO_ASSET_DIR) / "icon" / (std::to_string(i % 24 + 1) + ".png"),
                          package / "apps" / ("app_" + std::to_string(i) + ".png"));
        assetRoot = package.string();
        Recommendations::SetUp();
    }
    TempFolder package_;
};

TEST_F(ManyRecommendations, ALevelStartedWhileTheIconsLoadOpensAndTheIconsFollow) {
    host->raise("recommends", appList(count, [](int i) { return "apps/app_" + std::to_string(i) + ".png"; }));
    open();
    Game::startGame("GameSceneHorse");
    // The curtain counts the level's own files, from nothing up to 100.
    std::vector<int> shown;
    int frames = 0;
    // Ends as soon as the level is built, or after 300 frames if it never is; the assertion below
    // tells the two apart.
    for (; frames < count && !(Game::currentLevel() && Game::currentLevel()->isBuilt()); ++frames) {
        run(1);
        const std::string text = Game::cloud() ? Game::cloud()->text() : "";
        // Reading "42%" stops at the sign and gives 42. Only changes are kept, so a count that
        // fell back would still show up as unsorted.
        if (text.ends_with("%") && (shown.empty() || shown.back() != std::stoi(text)))
            shown.push_back(std::stoi(text));
    }
    ASSERT_TRUE(Game::currentLevel() && Game::currentLevel()->isBuilt())
        << "the level must open before the icons are in";
    ASSERT_FALSE(shown.empty());
    // Not compared with 0, because the first frame may already have loaded some of the level's
    // files.
    EXPECT_LT(shown.front(), 50);
    EXPECT_EQ(shown.back(), 100);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(Game::assets().isLoading()) << "the icons go on after the level";

    run(count + 60);
    EXPECT_FALSE(Game::assets().isLoading());
    // The texture goes by the bare file name, without folder or extension; this is the last icon,
    // app_299.
    EXPECT_TRUE(Game::assets().texture("app_" + std::to_string(count - 1)));
    Game::startClass<GameSelect>();
    std::shared_ptr<GameSelect> screen;
    // The screen is looked up anew in each frame, as it may not be there right after startClass().
    for (int i = 0; i < 2 * count && !(screen && screen->appList.size() == count); ++i) {
        run(1);
        screen = Game::getDisplayObjectFormClass<GameSelect>();
    }
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->appList.size(), std::size_t(count));
}

} // namespace
