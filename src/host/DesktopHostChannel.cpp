/*
 * Answers the game's host calls with desktop means. call picks the few names it serves; a
 * walkthrough path is checked against the package folder and turned into a URL before the opener
 * sees it, while shared text is joined for the clipboard and its outcome returned as a status
 * event. All effects go through the functions in _system, and a member left null switches that
 * effect off. Queued events depend on _alive, so they do not outlive the channel.
 */
#include "host/DesktopHostChannel.h"

#include "Log.h"
#include "engine/app/Application.h"

#include <SDL.h>

namespace wugo {

namespace fs = std::filesystem;

namespace {

// A missing argument and one of another kind both read as an empty string, so callers need no
// checks of their own.
std::string textAt(const std::vector<HostValue>& args, std::size_t i) {
    if (i >= args.size()) return {};
    if (const auto* s = std::get_if<std::string>(&args[i])) return *s;
    return {};
}

// Whether `path` lies strictly below `folder`; both already canonical.
bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        // Whole components are compared, not characters, so /a/raiders2/1.html is not taken to be
        // inside /a/raiders.
        if (p == path.end() || *p != *f) return false;
    }
    // Something must remain after the folder's own components; the folder itself does not count.
    return p != path.end();
}

} // namespace

DesktopHostChannel::System DesktopHostChannel::desktop() {
    System s;
    s.openUrl = [](const std::string& url) {
        // SDL_OpenURL returns 0 on success.
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        log("打不开浏览器：" + std::string(SDL_GetError()));
        return false;
    };
    s.copyText = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };
    s.quit = [] {
        if (auto* app = engine::Application::current()) app->requestQuit();
    };
    s.later = [](std::function<void()> task) {
        if (auto* app = engine::Application::current()) {
            app->callLater(std::move(task));
        } else {
            // With no running application there is no frame to wait for, so the task runs at once.
            task();
        }
    };
    return s;
}

DesktopHostChannel::System DesktopHostChannel::browser() {
    System s = desktop();
    // call() tests quit before using it, so null makes "exit" do nothing.
    s.quit = nullptr;
    // tools/web/Page.cmake puts the package's raiders/ beside the page.
    s.pagesUrl = "raiders/";
    return s;
}

DesktopHostChannel::DesktopHostChannel(fs::path package, System system)
    : _raiders(std::move(package) / "raiders"), _system(std::move(system)) {}

HostValue DesktopHostChannel::call(const std::string& name, const std::vector<HostValue>& args) {
    if (name == "openWebPage") {
        openWebPage(textAt(args, 0));
    } else if (name == "share") {
        share(args);
    } else if (name == "exit") {
        if (_system.quit) _system.quit();
    } else if (name == "isReview") {
        return true; // as without a host: no outward links
    } else if (name == "getChannel") {
        return std::string("tessa");
    } else if (name == "cheakApp") {
        return false;
    }
    // Everything else is declined without a word: no remote settings (the game's defaults hold),
    // no advertisements or videos (no video button, no reward), no feedback form, no other apps.
    return std::monostate{};
}

std::optional<fs::path> DesktopHostChannel::walkthroughPage(const std::string& phonePath) const {
    const std::string prefix = PHONE_RAIDERS;
    if (phonePath.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const fs::path relative = fs::path(phonePath.substr(prefix.size()));
    // An absolute remainder has to go, since joining it with operator/ would replace the folder
    // altogether.
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    std::error_code error;
    // canonical needs an existing path, so a package without the folder ends here. The folder is
    // resolved too, because isInside compares two canonical paths.
    const fs::path folder = fs::canonical(_raiders, error);
    if (error) return std::nullopt;
    // Resolved as the system would open it: ".." and links that lead outside do not count.
    const fs::path page = fs::canonical(folder / relative, error);
    // A directory inside the folder passes isInside, hence the test for a regular file.
    if (error || !isInside(page, folder) || !fs::is_regular_file(page, error)) return std::nullopt;
    return page;
}

std::string DesktopHostChannel::fileUrl(const fs::path& absolute) { return "file://" + escapedPath(absolute); }

std::string DesktopHostChannel::pageUrl(const fs::path& page) const {
    if (_system.pagesUrl.empty()) return fileUrl(page);
    std::error_code error;
    // The page is already canonical, so the folder is made canonical again to get a plain relative
    // path: <folder>/1.html with pagesUrl "raiders/" becomes raiders/1.html.
    return _system.pagesUrl + escapedPath(page.lexically_relative(fs::canonical(_raiders, error)));
}

std::string DesktopHostChannel::escapedPath(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url;
    // Works on bytes, so a UTF-8 character gives several escapes. They are read as unsigned
    // because a negative char would make c >> 4 a negative index.
    for (unsigned char c : path.generic_string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High half first, then low: a space, 0x20, becomes %20, and the byte 0xE6 becomes
            // %E6.
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

void DesktopHostChannel::openWebPage(const std::string& path) {
    auto page = walkthroughPage(path);
    if (!page) {
        log("攻略页面不存在或不在攻略目录里，不打开：" + path);
        return;
    }
    const std::string url = pageUrl(*page);
    log("打开攻略 " + url);
    if (_system.openUrl) _system.openUrl(url);
}

void DesktopHostChannel::share(const std::vector<HostValue>& args) {
    // The game sends the text first, then the title; the link is the fourth value.
    const std::string text = textAt(args, 0), title = textAt(args, 1), link = textAt(args, 3);
    std::string clip;
    // Title, text and link go on lines of their own. Empty parts leave no blank line: a title and
    // a link without text give two lines.
    for (const std::string* part : {&title, &text, &link}) {
        if (part->empty()) continue;
        if (!clip.empty()) clip += '\n';
        clip += *part;
    }
    // Nothing to copy, no clipboard function and a failed copy all count as not copied.
    bool copied = !clip.empty() && _system.copyText && _system.copyText(clip);
    if (!copied) log("分享的文字没能放进剪贴板");
    // WugoSDK::onStatus turns this into its share success or share error event.
    raiseLater("share", copied ? "success" : "error");
}

void DesktopHostChannel::raiseLater(const std::string& code, const std::string& level) {
    // Without a queue the event is raised inside the call that caused it.
    if (!_system.later) return raiseStatus(code, level);
    // The task holds a bare this, so it also carries a weak reference to _alive. Once the channel
    // is destroyed the lock fails and this is not touched. The strings are captured as copies
    // because the references may be gone by then.
    std::weak_ptr<bool> alive = _alive;
    _system.later([this, alive, code, level] {
        if (alive.lock()) raiseStatus(code, level);
    });
}

} // namespace wugo
