// The desktop host: which walkthrough pages it opens (only files inside the package's raiders/
// folder), the file:// URLs it makes, what it serves through the facade (share to the
// clipboard, exit) and what it declines as an absent host does; and where the program finds
// its package.
#include "host/DesktopHostChannel.h"

#include "Config.h"
#include "PackageLocation.h"
#include "Program.h"
#include "engine/app/Application.h"
#include "game/Game.h"
#include "game/utils/GameTips.h"
#include "game/utils/WugoSDKConfig.h"
#include "support/TempFolder.h"

#include "GameTestSupport.h"

#include <gtest/gtest.h>

using namespace wugo;
namespace fs = std::filesystem;

namespace {

// A package with two pages, a file beside the walkthrough folder and ways out of it.
struct Package {
    TempFolder folder;
    Package() {
        folder.write("level.xml", "<levels/>");
        folder.write("raiders/1.html", "<p>1</p>");
        folder.write("raiders/more/2.html", "<p>2</p>");
        fs::create_directories(folder / "raiders/3.html"); // a folder, not a page
        fs::create_symlink("../level.xml", folder / "raiders/out.html");
        fs::create_symlink("1.html", folder / "raiders/alias.html");
    }
    fs::path page(const std::string& relative) const { return fs::canonical(folder / "raiders" / relative); }
};

TEST(DesktopHost, OpensOnlyExistingPagesInsideTheWalkthroughFolder) {
    Package package;
    DesktopHostChannel host(package.folder.path());
    const std::string phone = DesktopHostChannel::PHONE_RAIDERS;
    struct Case {
        std::string path;
        std::string page; // relative to raiders/, or empty when refused
    };
    const Case cases[] = {
        {phone + "1.html", "1.html"},
        {phone + "more/2.html", "more/2.html"},
        {phone + "./more/../1.html", "1.html"},
        {phone + "alias.html", "1.html"},                        // a link that stays inside
        {phone + "24.html", ""},                                 // no such page
        {phone + "../level.xml", ""},                            // beside the folder
        {phone + "more/../../level.xml", ""},
        {phone + "out.html", ""},                                // a link that leads out
        {phone + "3.html", ""},                                  // a folder
        {phone, ""},                                             // the folder itself
        {phone + "/etc/passwd", ""},                             // an absolute path
        {"file:///android_asset/raiders/1.html", ""},            // not the game's path
        {"file://" + (package.folder / "raiders/1.html").string(), ""},
        {"https://example.com/1.html", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto page = host.walkthroughPage(c.path);
        if (c.page.empty()) {
            EXPECT_FALSE(page) << c.path << " opens " << page->string();
        } else {
            ASSERT_TRUE(page) << c.path;
            EXPECT_EQ(*page, package.page(c.page)) << c.path;
        }
    }
}

TEST(DesktopHost, FileUrlsEscapeWhatIsNotPlainInAPath) {
    EXPECT_EQ(DesktopHostChannel::fileUrl("/usr/share/wugo/assets/raiders/1.html"),
              "file:///usr/share/wugo/assets/raiders/1.html");
    EXPECT_EQ(DesktopHostChannel::fileUrl("/home/乐乐/My Games/a#b?c%.html"),
              "file:///home/%E4%B9%90%E4%B9%90/My%20Games/a%23b%3Fc%25.html");
}

// The facade over the desktop host, with the system replaced by records.
class DesktopServices : public game_test::GameOnStage {
protected:
    void SetUp() override {
        GameOnStage::SetUp();
        // A web page's system keeps its own ways: its pages' URL, no quit.
        DesktopHostChannel::System system;
        if (inPage)
            system = DesktopHostChannel::browser();
        else
            system.quit = [this] { ++quits; };
        system.openUrl = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        system.copyText = [this](const std::string& text) {
            clipboard.push_back(text);
            return clipboardWorks;
        };
        system.later = [this](std::function<void()> task) { later.push_back(std::move(task)); };
        HostChannel::install(std::make_shared<DesktopHostChannel>(package.folder.path(), system));
        WugoSDKConfig::onInit();
    }
    // The frame after: host events arrive.
    void nextFrame() {
        auto tasks = std::move(later);
        later.clear();
        for (auto& task : tasks)
            task();
    }

    bool inPage = false;
    Package package;
    std::vector<std::string> opened, clipboard;
    std::vector<std::function<void()>> later;
    bool clipboardWorks = true;
    int quits = 0;
};

TEST_F(DesktopServices, RemoteSettingsAreTheGamesDefaultsAndAdsAndLinksStayOff) {
    ASSERT_NE(WugoSDKConfig::wugosdk, nullptr);
    EXPECT_EQ(WugoSDKConfig::getOnlineString("open_share", "false"), "false");
    EXPECT_EQ(WugoSDKConfig::getOnlineString("isShowLink", "true"), "true");
    EXPECT_EQ(WugoSDKConfig::getOnlineNumber("loseHz", "3"), 3);
    EXPECT_EQ(WugoSDKConfig::getOnlineNumber("video_reward", "3"), 3);
    EXPECT_TRUE(WugoSDKConfig::getReview());
    EXPECT_EQ(WugoSDKConfig::getChannel(), "tessa");
    // Declined: nothing happens now or later.
    Game::setBGVolume(0.8);
    WugoSDKConfig::showVideo();
    WugoSDKConfig::showAd();
    WugoSDKConfig::feedback();
    WugoSDKConfig::openMoreGames();
    WugoSDKConfig::showBanner();
    nextFrame();
    EXPECT_DOUBLE_EQ(Game::getBGVolume(), 0.8);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(quits, 0);
}

TEST_F(DesktopServices, TheWalkthroughButtonsPathOpensThePageInTheBrowser) {
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/1.html");
    EXPECT_EQ(opened, std::vector<std::string>{DesktopHostChannel::fileUrl(package.page("1.html"))});
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/../level.xml");
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/24.html");
    EXPECT_EQ(opened.size(), 1u);
}

// The same host in a web page.
class WebPageServices : public DesktopServices {
protected:
    void SetUp() override {
        inPage = true;
        package.folder.write("raiders/乐乐 #1.html", "<p>x</p>");
        DesktopServices::SetUp();
    }
};

TEST_F(WebPageServices, TheWalkthroughOpensFromTheCopyBesideThePageAndExitDoesNothing) {
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/1.html");
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/more/2.html");
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/alias.html");
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/乐乐 #1.html");
    // Refused as in a window: nothing outside the folder, nothing that is not there.
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/../level.xml");
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/24.html");
    EXPECT_EQ(opened, (std::vector<std::string>{"raiders/1.html", "raiders/more/2.html", "raiders/1.html",
                                                "raiders/%E4%B9%90%E4%B9%90%20%231.html"}));
    // A page cannot close its tab: quitting would leave a frozen game.
    WugoSDKConfig::wugosdk->exit();
    EXPECT_EQ(quits, 0);
}

TEST_F(DesktopServices, AShareGoesToTheClipboardAndItsResultComesTheFrameAfter) {
    const int tips = Game::getTips();
    WugoSDKConfig::share("wugo");
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], std::string(CONFIG::SHARE_TITLE) + "\n" + CONFIG::SHARE_CONTENT + "\n" + CONFIG::SHARE_URL);
    EXPECT_EQ(toast(), "");
    nextFrame();
    EXPECT_EQ(toast(), "分享成功");
    EXPECT_EQ(Game::getTips(), tips + 1);

    // One toast at a time: the first one goes before the next share.
    for (int i = 0; i < 600 && Game::toast()->parent(); ++i)
        app.step();
    clipboardWorks = false;
    WugoSDKConfig::share("wugo");
    nextFrame();
    EXPECT_EQ(toast(), "分享失败");
    EXPECT_EQ(Game::getTips(), tips + 1);
}

TEST_F(DesktopServices, ExitClosesTheProgram) {
    WugoSDKConfig::wugosdk->exit();
    EXPECT_EQ(quits, 1);
}

TEST(PackageLocation, BesideTheProgramThenWhereItIsInstalled) {
    struct Case {
        const char* what;
        bool beside, installed;
        const char* found; // "beside", "installed" or nothing
    };
    const Case cases[] = {
        {"both", true, true, "beside"},
        {"installed only", false, true, "installed"},
        {"neither", false, false, nullptr},
    };
    for (const Case& c : cases) {
        TempFolder prefix;
        const fs::path bin = prefix / "bin";
        fs::create_directories(bin);
        auto candidates = assetPackageCandidates(bin);
        ASSERT_GE(candidates.size(), 2u);
        // An installed copy never looks in the tree it was built in.
        EXPECT_EQ(candidates.size(), 2u) << c.what;
        const fs::path beside = candidates[0], installed = candidates[1];
        EXPECT_EQ(installed, (bin / ".." / "share" / "wugo" / "assets").lexically_normal());
        if (c.beside) prefix.write(fs::relative(beside / "level.xml", prefix.path()).string(), "<levels/>");
        if (c.installed) prefix.write(fs::relative(installed / "level.xml", prefix.path()).string(), "<levels/>");
        // A folder without a catalogue is no package.
        fs::create_directories(beside);
        auto found = findAssetPackage(bin);
        if (!c.found) {
            EXPECT_FALSE(found) << c.what;
        } else {
            ASSERT_TRUE(found) << c.what;
            EXPECT_EQ(*found, std::string(c.found) == "beside" ? beside : installed) << c.what;
        }
    }
}

TEST(PackageLocation, TheProgramInItsBuildTreeTakesThePackageItsBuildMadeFirst) {
    const auto candidates = assetPackageCandidates(WUGO_PROGRAM_DIR);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates.front(), fs::path(WUGO_ASSET_DIR)) << "not a stale folder beside it";
}

TEST(ProgramSetup, AWindowGetsTheDesktopHostAndHeadlessRunsNoneUnlessScripted) {
    struct Case {
        std::vector<std::string> args;
        const char* host; // "desktop", "scripted", "none", or "error"
    };
    const Case cases[] = {
        {{}, "desktop"},
        {{"--host", "none"}, "none"},
        {{"--host", "scripted"}, "scripted"},
        {{"--headless"}, "none"},
        {{"--headless", "--host", "scripted"}, "scripted"},
        {{"--headless", "--host", "desktop"}, "error"}, // nothing to open a page or a clipboard in
        {{"--host", "phone"}, "error"},
    };
    for (const Case& c : cases) {
        TempFolder data;
        std::vector<std::string> words = {"wugo", "--assets", WUGO_ASSET_DIR, "--data", data.path().string()};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        std::string error, shown;
        for (const auto& a : c.args)
            shown += a + " ";
        auto options = engine::AppOptions::parse(static_cast<int>(argv.size()), argv.data(), error);
        ASSERT_TRUE(options) << error;
        Program program;
        error = program.configure(*options);
        if (std::string(c.host) == "error") {
            EXPECT_NE(error.find("--host"), std::string::npos) << shown;
            continue;
        }
        ASSERT_EQ(error, "") << shown;
        const auto& host = program.host();
        const std::string kind = c.host;
        if (kind == "none") {
            EXPECT_EQ(host, nullptr) << shown;
        } else if (kind == "desktop") {
            EXPECT_TRUE(std::dynamic_pointer_cast<DesktopHostChannel>(host)) << shown;
        } else if (kind == "scripted") {
            EXPECT_TRUE(std::dynamic_pointer_cast<ScriptedHostChannel>(host)) << shown;
        }
        // The window's title and icon, and the kept placement beside the save.
        EXPECT_EQ(options->title, CONFIG::TITLE);
        EXPECT_TRUE(fs::exists(options->iconFile)) << options->iconFile;
        EXPECT_EQ(options->windowStateFile, (data.path() / "window.json").string());
    }
}

} // namespace
