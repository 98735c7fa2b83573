// The host facade: guarded calls, remote settings with their defaults, share composition and the
// host events' toasts, hint rewards and volumes; and the game without any host.
#include "game/utils/WugoSDKConfig.h"

#include "Config.h"
#include "Log.h"
#include "debug/Try.h"
#include "engine/app/Application.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameTips.h"
#include "host/ScriptedHostChannel.h"
#include "support/TempFolder.h"

#include "GameTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace wugo;
using game_test::headless;
using game_test::TestRoot;

namespace {

// The host exists from the start but is not installed until withHost(), so a test can also run the
// game without one. The base fixture's TearDown ends the configuration and uninstalls the channel.
class HostServices : public game_test::GameOnStage {
protected:
    void withHost() {
        // Must precede onInit(), which cannot set up its SDK object without an installed channel.
        HostChannel::install(host);
        WugoSDKConfig::onInit();
    }
    // Null when the name was not called. Look it up again after further calls, as the result
    // points into the host's record.
    const ScriptedHostChannel::Call* lastCall(const std::string& name) const { return game_test::lastCall(*host, name); }

    std::shared_ptr<ScriptedHostChannel> host = std::make_shared<ScriptedHostChannel>();
};

TEST_F(HostServices, WithoutAHostEveryCallDoesNothingAndReadsFallBack) {
    WugoSDKConfig::onInit(); // fails inside its guard
    EXPECT_EQ(WugoSDKConfig::wugosdk, nullptr);
    // Without a host the defaults are not used: the text is nullopt rather than "false", and the
    // number is 0 rather than 3.
    EXPECT_EQ(WugoSDKConfig::getOnlineString("open_share", "false"), std::nullopt);
    EXPECT_EQ(WugoSDKConfig::getOnlineNumber("loseHz", "3"), 0);
    EXPECT_TRUE(WugoSDKConfig::getReview());
    EXPECT_EQ(WugoSDKConfig::getChannel(), "tessa");
    // The exception among these reads: its failure reaches the caller instead of being swallowed.
    EXPECT_THROW(WugoSDKConfig::getRecommendData(), std::exception);
    // Nothing to compare from here on; the test fails if one of these calls lets an exception out.
    WugoSDKConfig::showAd();
    WugoSDKConfig::share("wugo");
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/1.html");
    log("没有宿主也能写日志");
}

TEST_F(HostServices, BootSetsTheHostUpTwiceAndEventsReachEachHandlerOnce) {
    withHost();
    // The second setup, after the one in withHost().
    WugoSDKConfig::onInit();
    int inits = 0, hides = 0;
    for (const auto& call : host->calls()) {
        inits += call.name == "init";
        if (call.name == "hideVideoButton") {
            ++hides;
            EXPECT_EQ(call.args, std::vector<HostValue>{false});
        }
    }
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(hides, 2);
    // A share pays one hint on top of the initial 3. Handlers registered twice would make it 5.
    host->raise("share", "success");
    EXPECT_EQ(toast(), "分享成功");
    EXPECT_EQ(Game::getTips(), 4); // one hint, not two
}

TEST_F(HostServices, SharesCarryTheTextFirstAndTheTitleSecond) {
    withHost();
    struct Case {
        const char* state;
        const char* level; // the current level, if any
        std::string text, title;
    };
    // value() throws if the catalogue lacks the text, so a missing entry cannot pass as an empty
    // one.
    const std::string help = Game::getLevelData("GameSceneMermaid", "help").value();
    const std::string boast = Game::getLevelData("GameSceneHorse", "winShowOff").value();
    // Level shares take their text from the catalogue and leave the title empty. An unknown state
    // still sends a share, with both empty.
    const Case cases[] = {
        {"help", "GameSceneMermaid", help, ""},
        {"win", "GameSceneHorse", boast, ""},
        {"wugo", nullptr, CONFIG::SHARE_CONTENT, CONFIG::SHARE_TITLE},
        {"other", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        // Set before sharing, because "help" and "win" look up their text by the current level.
        Game::setCurrentLevel(c.level ? std::make_shared<LevelRef>(c.level) : nullptr);
        WugoSDKConfig::share(c.state);
        const auto* call = lastCall("share");
        ASSERT_TRUE(call) << c.state;
        const std::vector<HostValue> want = {c.text, c.title, std::string(CONFIG::SHARE_ICON_URL),
                                             std::string(CONFIG::SHARE_URL), std::string(CONFIG::PKG)};
        EXPECT_EQ(call->args, want) << c.state;
        // Each share also calls the extension, even when the share itself is skipped for want of a
        // level.
        const std::vector<HostValue> extension = {std::string("com.tessaloom.libfbshare.SDKFBShare"),
                                                  std::string("fbShare")};
        ASSERT_TRUE(lastCall("extendsFunc"));
        EXPECT_EQ(lastCall("extendsFunc")->args, extension);
    }
    // A level share without a level sends nothing.
    Game::setCurrentLevel(nullptr);
    const auto before = host->calls().size();
    WugoSDKConfig::share("win");
    EXPECT_EQ(host->calls().size(), before + 1); // the extension call only
    EXPECT_EQ(host->calls().back().name, "extendsFunc");
    // Remote settings replace the defaults.
    host->setOnline("shareContext", "来玩！");
    host->setOnline("sharePath", "https://example.org/");
    WugoSDKConfig::share("wugo");
    EXPECT_EQ(std::get<std::string>(lastCall("share")->args[0]), "来玩！");
    EXPECT_EQ(std::get<std::string>(lastCall("share")->args[3]), "https://example.org/");
}

TEST_F(HostServices, AVideoMutesWhileItPlaysAndPaysHintsWhenWatched) {
    withHost();
    // Two different volumes, so that restoring one into the other would be noticed.
    Game::setBGVolume(1);
    Game::setEffectVolume(0.5);
    host->raise("showVideoAd", "");
    EXPECT_EQ(Game::getBGVolume(), 0);
    EXPECT_EQ(Game::getEffectVolume(), 0);
    host->raise("showVideoAd", "success");
    EXPECT_EQ(Game::getBGVolume(), 1);
    EXPECT_EQ(Game::getEffectVolume(), 0.5);
    // The initial 3 hints plus a default reward of 3.
    EXPECT_EQ(Game::getTips(), 6);
    // The reward is cut to a whole number: 2.9 pays 2, taking 6 to 8.
    host->setOnline("video_reward", "2.9");
    host->raise("showVideoAd", "start");
    host->raise("showVideoAd", "success");
    EXPECT_EQ(Game::getTips(), 8);
    host->raise("showVideoAd", "start");
    // A failed video gives the volumes back but pays nothing.
    host->raise("showVideoAd", "error");
    EXPECT_EQ(toast(), "未完整观看视频");
    EXPECT_EQ(Game::getTips(), 8);
    EXPECT_EQ(Game::getBGVolume(), 1);
}

TEST_F(HostServices, AVideoOutcomeWithoutAStartLeavesTheVolumesAlone) {
    withHost();
    Game::setBGVolume(0.4);
    Game::setEffectVolume(0.6);
    host->raise("showVideoAd", "error"); // nothing started
    EXPECT_EQ(toast(), "未完整观看视频");
    EXPECT_EQ(Game::getBGVolume(), 0.4);
    EXPECT_EQ(Game::getEffectVolume(), 0.6);
    // A start reported twice still brings back the volumes from before it.
    host->raise("showVideoAd", "start");
    // "playing" also counts as a start. Saving the volumes again here would store the muted zeros
    // and lose 0.4 and 0.6.
    host->raise("showVideoAd", "playing");
    host->raise("showVideoAd", "success");
    EXPECT_EQ(Game::getBGVolume(), 0.4);
    EXPECT_EQ(Game::getEffectVolume(), 0.6);
    // After that video the player turns the music down; a late error does not undo it.
    Game::setBGVolume(0.1);
    // The outcome above used up the saved volumes, so there is nothing left to restore over 0.1.
    host->raise("showVideoAd", "error");
    EXPECT_EQ(Game::getBGVolume(), 0.1);
    EXPECT_EQ(Game::getEffectVolume(), 0.6);
}

TEST_F(HostServices, NumbersFromSettingsIgnoreWhiteSpaceOfEveryKindAround) {
    withHost();
    struct Case {
        const char* text;
        double number; // NaN: not a number
    };
    const double nan = std::nan("");
    // Space is trimmed around the number but not accepted inside it, so "2 3" is NaN. An empty
    // setting takes the default 1, whereas one of white space alone is present and reads as 0.
    const Case cases[] = {
        {"2", 2},       {"2\t", 2},
        {"3\r\n", 3},   {" \t 4 \n", 4},
        {"\v5\f", 5},   {"\u30006\u3000", 6},
        {"\uFEFF7", 7}, {"8\u00A0", 8},
        {"1.5 ", 1.5},  {"", 1} /* the default */,
        {" \t\r\n", 0}, {"\u3000", 0},
        {"2x", nan},    {"2 3", nan},
        {"abc", nan},   {"\t-\t", nan},
    };
    for (const Case& c : cases) {
        host->setOnline("some_hz", c.text);
        const double got = WugoSDKConfig::getOnlineNumber("some_hz", "1");
        // NaN is unequal to itself, so EXPECT_EQ could not check it.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(got)) << "\"" << c.text << "\" gave " << got;
        else
            EXPECT_EQ(got, c.number) << "\"" << c.text << "\"";
    }
    // So a frequency written with a tab still fires.
    host->setOnline("pauseHz", "2\t");
    // The default of 1 would accept 3, so this refusal shows that the setting was read as 2.
    EXPECT_FALSE(WugoSDKConfig::isMultipleOf("pauseHz", "1", 3));
    EXPECT_TRUE(WugoSDKConfig::isMultipleOf("pauseHz", "1", 4));
}

TEST_F(HostServices, RecommendationsAreKeptOnlyWhenPushedOutsideReview) {
    withHost();
    // One of two conditions; the other is a stored review flag of false.
    host->setOnline("isPushGames", "true");
    host->raise("recommends", R"({"data":[]})");
    EXPECT_EQ(WugoSDKConfig::getRecommendData(), ""); // review not read yet: still true
    host->setReview(false);
    // Changing the host's answer is not enough: getReview() has to fetch it into the stored flag
    // that the event handler goes by.
    EXPECT_FALSE(WugoSDKConfig::getReview());
    host->raise("recommends", R"({"data":[]})");
    EXPECT_EQ(WugoSDKConfig::getRecommendData(), R"({"data":[]})");
    host->setReview(true);
    WugoSDKConfig::getReview();
    host->raise("recommends", R"({"data":[1]})");
    // The list kept before does not survive a push during review; it reads as empty.
    EXPECT_EQ(WugoSDKConfig::getRecommendData(), "");
}

TEST_F(HostServices, AFailingHostEndsEachCallSilentlyAndKeepsTheLastReviewFlag) {
    withHost();
    host->setReview(false);
    // Stores false, which differs from the initial true, so the check after the failure can tell a
    // kept flag from a reset one.
    EXPECT_FALSE(WugoSDKConfig::getReview());
    for (const char* call : {"isReview", "getOnlineString", "getChannel", "showInterstitial", "share"})
        host->setFailing(call, true);
    EXPECT_FALSE(WugoSDKConfig::getReview()); // the stored value
    // A failed read gives nullopt, not the caller's default, just as without a host.
    EXPECT_EQ(WugoSDKConfig::getOnlineString("open_share", "false"), std::nullopt);
    EXPECT_EQ(WugoSDKConfig::getChannel(), "tessa");
    WugoSDKConfig::showAd();
    WugoSDKConfig::share("wugo");
}

TEST(Logging, LinesAreTheValuesEachFollowedByASpaceAndTryKeepsGoing) {
    std::vector<std::string> lines;
    // The listener refers to a local list, so it is removed below before the test ends.
    setLogListener([&](const std::string& line) { lines.push_back(line); });
    log();
    log("启动");
    // Numbers and flags are written as text, and the last value gets its space too.
    log("启动", 3, true, std::string("x"));
    setLogListener(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "启动 ", "启动 3 true x "}));
    bool after = false;
    // If the exception escaped, the next line would not run and the test would fail.
    Try::doFunc("test", [] { throw std::runtime_error("boom"); });
    after = true;
    EXPECT_TRUE(after);
}

} // namespace
