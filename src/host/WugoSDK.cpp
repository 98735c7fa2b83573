/*
 * Wraps the host channel in typed calls and turns its status events into dispatched events or
 * volume changes. The first successful create opens one context shared by all objects: every call
 * goes out through its channel, and incoming status goes to the first object alone. Before that,
 * and again after closeContext, calls without an answer are dropped and the others return fixed
 * fallbacks. A host that answers with the wrong kind of value causes a HostError.
 */
#include "host/WugoSDK.h"

#include "engine/audio/AudioSystem.h"
#include "host/WugoSDKEvent.h"

namespace wugo {

namespace {

// The extension context of the run: the channel, opened by the first WugoSDK, which also
// receives every status event.
struct Context {
    std::shared_ptr<HostChannel> channel;
    // Held strongly, so the object that receives events lives on even if its creator lets go of
    // it, until closeContext.
    std::shared_ptr<WugoSDK> first;
};

Context& context() {
    static Context c;
    return c;
}

// The channel of the open context, or null without one.
HostChannel* channel() { return context().channel.get(); }

// Sends a call whose answer, if any, is not used.
void send(const std::string& name, std::vector<HostValue> args = {}) {
    // Silence covers only a missing context; a HostError thrown by the channel still reaches the
    // caller.
    if (HostChannel* c = channel()) c->call(name, args);
}

const char* kindOf(const HostValue& v) {
    if (std::holds_alternative<std::string>(v)) return "a string";
    if (std::holds_alternative<bool>(v)) return "a boolean";
    return "nothing";
}

// Never returns, which is why the functions ending in this call need no return value after it.
[[noreturn]] void wrongKind(const std::string& name, const char* expected, const HostValue& got) {
    throw HostError(std::string("host call \"") + name + "\" answered " + kindOf(got) + ", expected " +
                    expected);
}

bool expectBool(const std::string& name, const HostValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    wrongKind(name, "a boolean", v);
}

} // namespace

// Only the call that finds no open context looks up the installed channel; later objects share it,
// and a channel installed meanwhile is not picked up until closeContext has run.
std::shared_ptr<WugoSDK> WugoSDK::create() {
    Context& c = context();
    std::shared_ptr<WugoSDK> sdk(new WugoSDK());
    if (!c.channel) {
        std::shared_ptr<HostChannel> installed = HostChannel::installed();
        if (!installed) {
            // Thrown before the context is changed, so create can be tried again once a channel is
            // installed.
            throw HostUnavailable(std::string("no host extension \"") + EXTENSION_ID + "\" is available");
        }
        c.channel = std::move(installed);
        c.first = sdk;
        // The installed channel can outlive this context, so its handler holds the object weakly
        // and does not keep it alive.
        std::weak_ptr<WugoSDK> first = sdk;
        c.channel->setStatusHandler([first](const std::string& code, const std::string& level) {
            if (auto target = first.lock()) target->onStatus(code, level);
        });
    }
    return sdk;
}

void WugoSDK::closeContext() {
    Context& c = context();
    // The handler is removed while the channel is still at hand; the channel may stay installed
    // and go on raising events, which are then dropped.
    if (c.channel) c.channel->setStatusHandler({});
    c.channel.reset();
    c.first.reset();
}

void WugoSDK::init() { send("init"); }
void WugoSDK::showAd() { send("showInterstitial"); }
void WugoSDK::showVideoAd() { send("showVideoAd"); }
void WugoSDK::moreGame() { send("moreGame"); }
void WugoSDK::feedback() { send("feedback"); }
void WugoSDK::review(bool isTips) { send(isTips ? "reviewFromTips" : "review"); }
void WugoSDK::log(const std::string& message) { send("sendLog", {message}); }
void WugoSDK::concern() { send("concern"); }

void WugoSDK::share(const std::string& title, const std::string& conntext, const std::string& image,
                    const std::string& sharePath, const std::string& wxPkg) {
    send("share", {title, conntext, image, sharePath, wxPkg});
}

// A missing context gives nullopt even when a default was passed. With a context, no answer or an
// empty one gives the default, and a boolean is an error. With default "false", the answer ""
// yields "false" and "true" yields "true".
std::optional<std::string> WugoSDK::getOnlineString(const std::string& key,
                                                    std::optional<std::string> defaultValue) {
    HostChannel* c = channel();
    if (!c) return std::nullopt;
    const std::string name = "getOnlineString";
    HostValue v = c->call(name, {key});
    if (std::holds_alternative<std::monostate>(v)) return defaultValue;
    const auto* s = std::get_if<std::string>(&v);
    if (!s) wrongKind(name, "a string or nothing", v);
    if (s->empty()) return defaultValue;
    return *s;
}

// True is the fallback only without a context. An open channel has to answer with a boolean, and
// even an empty answer throws.
bool WugoSDK::isReview() {
    HostChannel* c = channel();
    if (!c) return true;
    return expectBool("isReview", c->call("isReview", {}));
}

void WugoSDK::showBannerFromTop() { send("showBanner", {std::string("top")}); }
void WugoSDK::showBannerFromBottom() { send("showBanner", {std::string("bottom")}); }
void WugoSDK::closeBanner() { send("closeBanner"); }
void WugoSDK::openApp(const std::string& project) { send("openApp", {project}); }
void WugoSDK::exit() { send("exit"); }
void WugoSDK::pause() { send("pause"); }
void WugoSDK::gameWin(const std::string& level) { send("gameWin", {level}); }
void WugoSDK::gameOver(const std::string& level) { send("gameOver", {level}); }
void WugoSDK::setVideoButtonUse(bool use) { send("hideVideoButton", {use}); }
void WugoSDK::download(const std::string& path) { send("download", {path}); }

bool WugoSDK::cheakApp(const std::string& pkg) {
    HostChannel* c = channel();
    if (!c) return false;
    return expectBool("cheakApp", c->call("cheakApp", {pkg}));
}

void WugoSDK::openWebPage(const std::string& path) { send("openWebPage", {path}); }
void WugoSDK::showAirText(const std::string& str) { send("showAirText", {str}); }

std::string WugoSDK::getChannel() {
    HostChannel* c = channel();
    if (!c) return "tessa";
    const std::string name = "getChannel";
    HostValue v = c->call(name, {});
    // v is local and not read again, so its string can be moved out instead of copied.
    if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
    wrongKind(name, "a string", v);
}

void WugoSDK::doExtendsFunc(const std::vector<std::string>& args) {
    // Takes two to seven arguments; a list of one or of eight is dropped without a call.
    if (args.size() < 2 || args.size() > 7) return;
    // The range constructor wraps each string in a HostValue.
    send("extendsFunc", std::vector<HostValue>(args.begin(), args.end()));
}

// Called by the handler set in create, on the first object only, so listeners for these events
// belong on that object. An unknown code is ignored.
void WugoSDK::onStatus(const std::string& code, const std::string& level) {
    if (code == "recommends") {
        WugoSDKEvent e(WugoSDKEvent::RECOMMENDS, level);
        dispatchEvent(e);
    } else if (code == "showVideoAd") {
        // Any level other than "success" and "error" is reported as the start of the video.
        const char* type = level == "success" ? WugoSDKEvent::VIDEO_REWARD
                           : level == "error" ? WugoSDKEvent::VIDEO_ERROR
                                              : WugoSDKEvent::VIDEO_START;
        WugoSDKEvent e(type);
        dispatchEvent(e);
    } else if (code == "share") {
        // Everything but "success" counts as a failed share.
        WugoSDKEvent e(level == "success" ? WugoSDKEvent::SHARE_SUCCESS : WugoSDKEvent::SHARE_ERROR);
        dispatchEvent(e);
    } else if (code == "ad") {
        // Here the level itself is the event type, so listeners register for the very string the
        // host sends.
        WugoSDKEvent e(level);
        dispatchEvent(e);
    } else if (code == "sound") {
        // Acts directly on the master volume and dispatches no event; a level that is neither of
        // the two leaves the volume as it was.
        if (level == WugoSDKEvent::SOUND_CLOSE) {
            engine::AudioSystem::setMasterVolume(0);
        } else if (level == WugoSDKEvent::SOUND_PLAY) {
            engine::AudioSystem::setMasterVolume(1);
        }
    }
}

} // namespace wugo
