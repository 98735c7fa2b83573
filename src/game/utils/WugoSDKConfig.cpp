/*
 * Connects the game to the host SDK: game code calls the static functions here, which pass the
 * request to the stored SDK object, while SDK events come back through the listeners set in
 * onInit. Shared static state carries the review flag, the recommendation data and the volumes
 * saved during a video. onInit must run before the calls that need the SDK, and end() drops both
 * the SDK and that state.
 */
#include "game/utils/WugoSDKConfig.h"

#include "Config.h"
#include "Log.h"
#include "debug/Try.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "host/WugoSDKEvent.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace wugo {

void WugoSDKConfig::onInit() {
    Try::doFunc("SDK Init", [] {
        log("初始化");
        auto sdk = WugoSDK::create();
        wugosdk = sdk;
        sdk->init();
        sdk->addEventListener(WugoSDKEvent::RECOMMENDS, [](engine::Event& e) { onRecommends(e.data()); });
        sdk->addEventListener(WugoSDKEvent::SHARE_ERROR, [](engine::Event&) { Game::showMessage("分享失败"); });
        sdk->addEventListener(WugoSDKEvent::SHARE_SUCCESS, [](engine::Event&) {
            Game::showMessage("分享成功");
            Game::addTips(1);
        });
        sdk->addEventListener(WugoSDKEvent::VIDEO_START, [](engine::Event&) {
            // A second start of the same video must not save its own silence as the volumes.
            if (!_savedVolumes) _savedVolumes = SavedVolumes{Game::getBGVolume(), Game::getEffectVolume()};
            Game::setBGVolume(0);
            Game::setEffectVolume(0);
        });
        sdk->addEventListener(WugoSDKEvent::VIDEO_ERROR, [](engine::Event&) {
            Game::showMessage("未完整观看视频");
            restoreVolumes();
        });
        sdk->addEventListener(WugoSDKEvent::VIDEO_REWARD, [](engine::Event&) {
            // The online value sets the number of tips, with "3" as the default. Fractions are cut
            // toward zero, so "2.9" adds 2; text that is not a number gives NaN and adds none, but
            // the volumes still come back.
            double reward = getOnlineNumber("video_reward", "3");
            if (std::isfinite(reward)) Game::addTips(static_cast<int>(std::trunc(reward)));
            restoreVolumes();
        });
        sdk->setVideoButtonUse(false);
    });
}

// The one way to the SDK for calls that need it: with none stored it throws HostError instead of
// dereferencing null.
WugoSDK& WugoSDKConfig::bridge() {
    if (!wugosdk) throw HostError("no host");
    return *wugosdk;
}

void WugoSDKConfig::end() {
    wugosdk.reset();
    WugoSDK::closeContext();
    // Back to true, so recommendations are held back until getReview() stores a fresh answer.
    _isReview = true;
    _recommandData.reset();
    _savedVolumes.reset();
}

void WugoSDKConfig::restoreVolumes() {
    // An outcome with no start before it finds nothing saved and leaves the volumes alone.
    if (!_savedVolumes) return;
    Game::setBGVolume(_savedVolumes->bg);
    Game::setEffectVolume(_savedVolumes->effect);
    // Cleared so that the next video saves the volumes of its own moment; left in place, old
    // values would block that save.
    _savedVolumes.reset();
}

void WugoSDKConfig::onRecommends(const std::string& data) {
    auto push = getOnlineString("isPushGames", "false");
    // Data that may not be shown is stored as an empty string, which differs from the unset state
    // left by end(). An unset online value does not equal "true" and so counts as no.
    _recommandData = push == "true" && !_isReview ? data : std::string();
}

void WugoSDKConfig::showAd() {
    Try::doFunc("show ad", [] { bridge().showAd(); });
}

void WugoSDKConfig::showVideo() {
    Try::doFunc("show video", [] { bridge().showVideoAd(); });
}

std::optional<std::string> WugoSDKConfig::getOnlineString(const std::string& key, const std::string& defaultData) {
    std::optional<std::string> value;
    Try::doFunc("get online string", [&] {
        value = bridge().getOnlineString(key, defaultData);
    });
    return value;
}

namespace {
// White space of every kind, ASCII and Unicode (in UTF-8).
constexpr std::string_view kWhiteSpace[] = {
    " ",      "\t",     "\n",     "\r",     "\v",     "\f",     "\u00A0", "\u1680", "\u2000",
    "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
    "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF",
};

// The text without the white space around it. (A UTF-8 sequence found at either end is a whole
// character: no character ends or starts inside another.)
std::string_view trimmed(std::string_view text) {
    // Passes repeat until one cuts nothing, because the table is tried in a fixed order. For " \t
    // 5" the first pass cuts the space and the tab, the second cuts the space behind them, and the
    // third ends the loop.
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view space : kWhiteSpace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                cut = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                cut = true;
            }
        }
    }
    return text;
}
} // namespace

// The result may be NaN or infinite, since strtod also reads words such as "inf", so callers test
// it with isfinite before use.
double WugoSDKConfig::getOnlineNumber(const std::string& key, const std::string& defaultData) {
    auto text = getOnlineString(key, defaultData);
    if (!text) return 0; // no value reads as 0
    // The whole text, white space around it aside, must be a number; blank reads as 0, anything
    // else is NaN.
    const std::string number(trimmed(*text));
    if (number.empty()) return 0;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // strtod stops at the first character it cannot use: "12px" ends after the 2, short of the
    // end, and gives NaN, while "12" is read whole.
    if (end != number.c_str() + number.size()) return std::nan("");
    return value;
}

// With an online value of 3, count 6 leaves 0 and gives true, and 7 leaves 1 and gives false. A
// count of 0 is a multiple of any usable value; an online value of 0 or blank turns the check off.
bool WugoSDKConfig::isMultipleOf(const std::string& key, const std::string& defaultData, int count) {
    double hz = getOnlineNumber(key, defaultData);
    if (!std::isfinite(hz) || hz == 0) return false;
    return std::fmod(static_cast<double>(count), hz) == 0;
}

// Stores the answer as well as returning it, and onRecommends() reads the stored flag. Data
// already received is not filtered again when the flag changes.
bool WugoSDKConfig::getReview() {
    Try::doFunc("get review", [] {
        _isReview = bridge().isReview();
    });
    return _isReview;
}

std::optional<std::string> WugoSDKConfig::getRecommendData() {
    // bridge() runs outside Try::doFunc here, so without an SDK its HostError goes to the caller.
    bridge().log("推荐墙数据 " + _recommandData.value_or("null"));
    return _recommandData;
}

std::string WugoSDKConfig::getChannel() {
    try {
        if (wugosdk) return wugosdk->getChannel();
    } catch (...) {
    }
    // Reached both with no SDK and when the SDK throws, so the caller gets a string either way.
    return "tessa";
}

void WugoSDKConfig::share(const std::string& shareState) {
    Try::doFunc("share", [&] {
        Try::doFunc("share fb", [] { bridge().doExtendsFunc({"com.tessaloom.libfbshare.SDKFBShare", "fbShare"}); });
        std::string text, title;
        // With no current level this throws, which leaves the share block before bridge().share is
        // reached. An attribute the level lacks becomes an empty string. Only "win" and "help" use
        // it, so "wugo" can be shared outside a level.
        auto levelData = [](const std::string& attribute) {
            auto level = Game::currentLevel();
            if (!level) throw std::runtime_error("no current level");
            return Game::getLevelData(level->levelTag(), attribute).value_or(std::string());
        };
        if (shareState == "win") {
            text = levelData("winShowOff");
            title = levelData("winTitle");
        } else if (shareState == "help") {
            text = levelData("help");
            title = levelData("helpTitle");
        } else if (shareState == "wugo") {
            text = getOnlineString("shareContext", CONFIG::SHARE_CONTENT).value_or(std::string());
            title = getOnlineString("shareTitle", CONFIG::SHARE_TITLE).value_or(std::string());
        }
        // Common to every state; a state not named above gets here with empty text and title.
        std::string link = getOnlineString("sharePath", CONFIG::SHARE_URL).value_or(std::string());
        bridge().share(text, title, CONFIG::SHARE_ICON_URL, link, CONFIG::PKG);
    });
}

void WugoSDKConfig::openMoreGames() {
    Try::doFunc("open more games", [] { bridge().moreGame(); });
}

void WugoSDKConfig::feedback() {
    Try::doFunc("feedback", [] { bridge().feedback(); });
}

void WugoSDKConfig::goComment(bool) {}

void WugoSDKConfig::showBanner(const std::string& pos) {
    Try::doFunc("show banner", [&] {
        // The match is exact, case included, and any other position shows no banner.
        if (pos == "Bottom") bridge().showBannerFromBottom();
        else if (pos == "Top") bridge().showBannerFromTop();
    });
}

void WugoSDKConfig::gameWin(const std::string& level) {
    Try::doFunc("game win", [&] { bridge().gameWin(level); });
}

void WugoSDKConfig::gameOver(const std::string& level) {
    Try::doFunc("game over", [&] { bridge().gameOver(level); });
}

void WugoSDKConfig::pause() {
    Try::doFunc("game pause", [] { bridge().pause(); });
}

void WugoSDKConfig::openRaiders(const std::string& path) {
    Try::doFunc("openRaiders", [&] {
        bridge().log("我要打开攻略好吗");
        bridge().openWebPage(path);
    });
}

void WugoSDKConfig::download(const std::string& path) {
    Try::doFunc("download", [&] { bridge().download(path); });
}

void WugoSDKConfig::openApp(const std::string& project) {
    Try::doFunc("open app", [&] { bridge().openApp(project); });
}

} // namespace wugo
