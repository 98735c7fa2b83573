#pragma once
// The game's end of the host bridge: one method per host function, each sending one call, and
// the status events of the host turned into WugoSDKEvents.
//
// The extension context (the installed HostChannel) is opened once per run, by the first
// WugoSDK constructed, and its status events are delivered through that first object. Without
// a channel the constructor throws, and a method of an object whose context is gone sends
// nothing and returns the "no host" value of its call.
#include "engine/display/EventDispatcher.h"
#include "host/HostChannel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wugo {

// Thrown by the constructor when no host extension exists.
struct HostUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WugoSDK : public engine::EventDispatcher, public std::enable_shared_from_this<WugoSDK> {
public:
    static constexpr const char* EXTENSION_ID = "com.tessaloom.ane.WugoSDKAne";

    // Opens the context on first use; throws HostUnavailable without a host.
    static std::shared_ptr<WugoSDK> create();
    // Forgets the run's context (a new program run starts, as after a restart).
    static void closeContext();

    void init();
    void showAd();
    void showVideoAd();
    void moreGame();
    void feedback();
    void review(bool isTips = false);
    void log(const std::string& message);
    void concern();
    void share(const std::string& title, const std::string& conntext, const std::string& image,
               const std::string& sharePath, const std::string& wxPkg = {});
    // The host's value, with a null or empty reply replaced by the default; nothing without a
    // context.
    std::optional<std::string> getOnlineString(const std::string& key,
                                               std::optional<std::string> defaultValue = std::nullopt);
    bool isReview();
    void showBannerFromTop();
    void showBannerFromBottom();
    void closeBanner();
    void openApp(const std::string& project);
    void exit();
    void pause();
    void gameWin(const std::string& level);
    void gameOver(const std::string& level);
    void setVideoButtonUse(bool use);
    void download(const std::string& path);
    bool cheakApp(const std::string& pkg);
    void openWebPage(const std::string& path);
    void showAirText(const std::string& str);
    std::string getChannel();
    // "extendsFunc" with 2 to 7 arguments; any other count sends nothing.
    void doExtendsFunc(const std::vector<std::string>& args);

    // Turns one status event of the host into what the game sees.
    void onStatus(const std::string& code, const std::string& level);

private:
    WugoSDK() = default;
};

using WugoSDKPtr = std::shared_ptr<WugoSDK>;

} // namespace wugo
