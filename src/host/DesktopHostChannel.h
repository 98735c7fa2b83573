#pragma once
// The host of a desktop window or a web page. It serves what a desktop can: the walkthrough page
// of a level in the system browser (a new tab of the page's browser), the share text on the
// clipboard, exit as closing the window. Everything
// else (advertisements, videos, remote settings, feedback, other apps) it declines as an absent
// host does, so the game falls back on its own defaults.
#include "host/HostChannel.h"

#include <filesystem>
#include <optional>

namespace wugo {

class DesktopHostChannel : public HostChannel {
public:
    // What the channel does to the desktop; the defaults reach the real system, tests replace
    // them so that nothing opens.
    struct System {
        // Opens a URL in the user's browser; false when it could not.
        std::function<bool(const std::string& url)> openUrl;
        // Puts text on the clipboard; false when it could not.
        std::function<bool(const std::string& text)> copyText;
        // Ends the program as closing its window does.
        std::function<void()> quit;
        // Runs a task between frames (status events never arrive inside the call that caused them).
        std::function<void(std::function<void()>)> later;
        // Where the opener finds the walkthrough folder: empty for the folder itself (file://
        // URLs); a web page serves a copy of it at this URL, relative to the page.
        std::string pagesUrl;
    };
    // SDL's browser opener and clipboard, and the running application's quit and frame queue.
    static System desktop();
    // The same in a web page: a walkthrough page opens in a new tab from the copy the page's
    // server has beside the game, and exit does nothing (a page cannot close its tab).
    static System browser();

    // `package` is the asset package whose raiders/ folder holds the walkthrough pages.
    DesktopHostChannel(std::filesystem::path package, System system = desktop());

    HostValue call(const std::string& name, const std::vector<HostValue>& args) override;

    // The page a phone path of the game ("file:///android_asset/Raiders/1.html") names in the
    // package's walkthrough folder: an existing file inside that folder, else nothing.
    std::optional<std::filesystem::path> walkthroughPage(const std::string& phonePath) const;
    // A file:// URL of an absolute path, with every byte that is not plain in a path escaped.
    static std::string fileUrl(const std::filesystem::path& absolute);
    // The URL the opener gets for a page walkthroughPage found.
    std::string pageUrl(const std::filesystem::path& page) const;

    // Where the game's phone build keeps its walkthrough pages.
    static constexpr const char* PHONE_RAIDERS = "file:///android_asset/Raiders/";

private:
    // The path's bytes with every one that is not plain in a URL path escaped.
    static std::string escapedPath(const std::filesystem::path& path);
    void openWebPage(const std::string& path);
    void share(const std::vector<HostValue>& args);
    void raiseLater(const std::string& code, const std::string& level);

    std::filesystem::path _raiders;
    System _system;
    // Events queued for the next frame are dropped once the channel is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace wugo
