#pragma once
// The only door from game code to the native host. Every host call is guarded, so a missing or
// failing host never interrupts the game; remote settings are read with a default at every
// read; host events become toasts, hint rewards and volume changes.
#include "host/WugoSDK.h"

#include <optional>
#include <string>

namespace wugo {

class WugoSDKConfig {
public:
    // The newest bridge object, or null without a host.
    static inline WugoSDKPtr wugosdk;

    static void onInit();
    static void showAd();
    static void showVideo();
    // The host's value for the key, or the default when the reply is empty; nothing when the
    // host is missing or the call fails.
    static std::optional<std::string> getOnlineString(const std::string& key, const std::string& defaultData);
    // A remote setting read as a number: a text that is not a number gives NaN, no value 0.
    static double getOnlineNumber(const std::string& key, const std::string& defaultData);
    // Whether `count` is a whole multiple of the remote setting `key` (NaN and 0 never are).
    static bool isMultipleOf(const std::string& key, const std::string& defaultData, int count);
    static bool getReview();
    static std::optional<std::string> getRecommendData();
    static std::string getChannel();
    static void share(const std::string& shareState);
    static void openMoreGames();
    static void feedback();
    static void goComment(bool isTips = true);
    static void showBanner(const std::string& pos = "Bottom");
    static void gameWin(const std::string& level);
    static void gameOver(const std::string& level);
    static void pause();
    static void openRaiders(const std::string& path);
    static void download(const std::string& path);
    static void openApp(const std::string& project);

    // Forgets the run's host state (a new run starts).
    static void end();

    static bool isReviewFlag() { return _isReview; }

private:
    // The bridge object; throws HostError without a host (every caller is guarded).
    static WugoSDK& bridge();
    static void onRecommends(const std::string& data);
    static void restoreVolumes();

    static inline bool _isReview = true;
    static inline std::optional<std::string> _recommandData;
    // The volumes from before the running video advertisement; nothing when none is running.
    struct SavedVolumes {
        double bg, effect;
    };
    static inline std::optional<SavedVolumes> _savedVolumes;
};

} // namespace wugo
