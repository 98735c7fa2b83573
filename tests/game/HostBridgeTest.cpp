// The host bridge: WugoSDK's calls, its "no host" answers, and the status events it raises, on
// the scripted host.
#include "engine/audio/AudioSystem.h"
#include "host/ScriptedHostChannel.h"
#include "host/WugoSDK.h"
#include "host/WugoSDKEvent.h"

#include <gtest/gtest.h>

using namespace wugo;

namespace {

// A host that answers every call with one fixed value.
class FixedHostChannel : public HostChannel {
public:
    // The answer ignores the call's name and arguments, so one channel can give WugoSDK's typed
    // queries a value of the wrong kind.
    explicit FixedHostChannel(HostValue answer) : _answer(std::move(answer)) {}
    HostValue call(const std::string&, const std::vector<HostValue>&) override { return _answer; }

private:
    HostValue _answer;
};

// The SDK context, the installed channel and the master volume are global and outlive the WugoSDK
// objects, so the fixture resets them around each test.
class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An open context keeps the channel it was opened with. Without this close, create() would
        // go on using an earlier host and the new one would receive nothing.
        WugoSDK::closeContext();
        host = std::make_shared<ScriptedHostChannel>();
        HostChannel::install(host);
    }
    void TearDown() override {
        WugoSDK::closeContext();
        HostChannel::install(nullptr);
        // The sound status events change the engine's global volume, which would leave later tests
        // muted.
        engine::AudioSystem::setMasterVolume(1);
    }

    // Every event type (and payload) the object raises, as "type" or "type:data".
    void record(WugoSDK& sdk) {
        // The listeners share ownership of the list, so it stays valid for as long as the SDK
        // object can call them.
        auto seen = std::make_shared<std::vector<std::string>>();
        // An event type outside this list would go unnoticed. The two sound types are listed so
        // that a wrongly raised one shows up in the rows that expect nothing.
        for (const char* type : {"video_reward", "video_error", "video_start", "share_success", "share_error",
                                 "recommends", "ad_show", "ad_close", "ad_error", "sound_close", "sound_play",
                                 "whatever"}) {
            sdk.on<WugoSDKEvent>(type, [seen](WugoSDKEvent& e) {
                seen->push_back(e.targetData().empty() ? std::string(e.type()) : std::string(e.type()) + ":" + e.targetData());
            });
        }
        _seen = seen;
    }
    // Needs record() first; until then the pointer is null.
    const std::vector<std::string>& seen() const { return *_seen; }

    std::shared_ptr<ScriptedHostChannel> host;

private:
    std::shared_ptr<std::vector<std::string>> _seen;
};

TEST_F(HostBridgeTest, StatusEventsMapToGameEvents) {
    struct Row {
        std::string code, level;
        std::vector<std::string> raised;
    };
    // For a video, "success" and "error" have their own events and the other levels tried, even an
    // empty one, count as a start. For a share, "cancel" becomes an error. An "ad" level is itself
    // the event type, so "whatever" passes through, while sound levels and unknown codes raise
    // nothing.
    const std::vector<Row> table = {
        {"recommends", "7", {"recommends:7"}},
        {"recommends", "", {"recommends"}},
        {"showVideoAd", "success", {"video_reward"}},
        {"showVideoAd", "error", {"video_error"}},
        {"showVideoAd", "", {"video_start"}},
        {"showVideoAd", "start", {"video_start"}},
        {"share", "success", {"share_success"}},
        {"share", "cancel", {"share_error"}},
        {"ad", "ad_close", {"ad_close"}},
        {"ad", "ad_show", {"ad_show"}},
        {"ad", "whatever", {"whatever"}},
        {"sound", "sound_close", {}},
        {"sound", "sound_play", {}},
        {"sound", "loud", {}},
        {"unknown", "success", {}},
    };
    auto sdk = WugoSDK::create();
    record(*sdk);
    for (const Row& row : table) {
        // The list grows over the whole table, so each row compares just its own tail. Row one
        // starts at 0 and finds "recommends:7"; row two starts at 1 and finds "recommends".
        size_t before = seen().size();
        host->raise(row.code, row.level);
        std::vector<std::string> raised(seen().begin() + static_cast<std::ptrdiff_t>(before), seen().end());
        EXPECT_EQ(raised, row.raised) << row.code << "/" << row.level;
    }
    // Status events travel from host to game; neither create() nor handling them calls the host
    // back.
    EXPECT_TRUE(host->calls().empty());
}

TEST_F(HostBridgeTest, SoundStatusSetsTheGlobalVolume) {
    auto sdk = WugoSDK::create();
    host->raise("sound", "sound_close");
    EXPECT_EQ(engine::AudioSystem::masterVolume(), 0.0);
    // Sent while muted, so treating an unknown level as "sound_play" would show as a volume of 1.
    host->raise("sound", "other");
    EXPECT_EQ(engine::AudioSystem::masterVolume(), 0.0);
    host->raise("sound", "sound_play");
    EXPECT_EQ(engine::AudioSystem::masterVolume(), 1.0);
}

TEST_F(HostBridgeTest, CallsSendTheirNameAndArguments) {
    using Args = std::vector<HostValue>;
    // The explicit std::string keeps a literal, which is a pointer, from converting to the bool
    // kind that hideVideoButton takes.
    auto s = [](const char* v) { return HostValue(std::string(v)); };
    struct Row {
        std::function<void(WugoSDK&)> invoke;
        std::string name;
        Args args;
    };
    // Some host names differ from the method's: showAd() sends "showInterstitial", and
    // review(true) sends "reviewFromTips" instead of passing a flag. share() sends five arguments,
    // the last one empty when omitted, and setVideoButtonUse() passes its flag on without
    // inverting it.
    const std::vector<Row> table = {
        {[](WugoSDK& x) { x.init(); }, "init", {}},
        {[](WugoSDK& x) { x.showAd(); }, "showInterstitial", {}},
        {[](WugoSDK& x) { x.showVideoAd(); }, "showVideoAd", {}},
        {[](WugoSDK& x) { x.moreGame(); }, "moreGame", {}},
        {[](WugoSDK& x) { x.feedback(); }, "feedback", {}},
        {[](WugoSDK& x) { x.review(); }, "review", {}},
        {[](WugoSDK& x) { x.review(true); }, "reviewFromTips", {}},
        {[](WugoSDK& x) { x.log("hi"); }, "sendLog", {s("hi")}},
        {[](WugoSDK& x) { x.concern(); }, "concern", {}},
        {[](WugoSDK& x) { x.share("t", "c", "i", "p"); }, "share", {s("t"), s("c"), s("i"), s("p"), s("")}},
        {[](WugoSDK& x) { x.share("t", "c", "i", "p", "w"); }, "share", {s("t"), s("c"), s("i"), s("p"), s("w")}},
        {[](WugoSDK& x) { x.isReview(); }, "isReview", {}},
        {[](WugoSDK& x) { x.showBannerFromTop(); }, "showBanner", {s("top")}},
        {[](WugoSDK& x) { x.showBannerFromBottom(); }, "showBanner", {s("bottom")}},
        {[](WugoSDK& x) { x.closeBanner(); }, "closeBanner", {}},
        {[](WugoSDK& x) { x.openApp("p"); }, "openApp", {s("p")}},
        {[](WugoSDK& x) { x.exit(); }, "exit", {}},
        {[](WugoSDK& x) { x.pause(); }, "pause", {}},
        {[](WugoSDK& x) { x.gameWin("3"); }, "gameWin", {s("3")}},
        {[](WugoSDK& x) { x.gameOver("4"); }, "gameOver", {s("4")}},
        {[](WugoSDK& x) { x.setVideoButtonUse(true); }, "hideVideoButton", {HostValue(true)}},
        {[](WugoSDK& x) { x.setVideoButtonUse(false); }, "hideVideoButton", {HostValue(false)}},
        {[](WugoSDK& x) { x.download("d"); }, "download", {s("d")}},
        {[](WugoSDK& x) { x.cheakApp("pkg"); }, "cheakApp", {s("pkg")}},
        {[](WugoSDK& x) { x.openWebPage("u"); }, "openWebPage", {s("u")}},
        {[](WugoSDK& x) { x.showAirText("a"); }, "showAirText", {s("a")}},
        {[](WugoSDK& x) { x.getChannel(); }, "getChannel", {}},
        {[](WugoSDK& x) { x.getOnlineString("k"); }, "getOnlineString", {s("k")}},
    };
    auto sdk = WugoSDK::create();
    for (const Row& row : table) {
        size_t before = host->calls().size();
        row.invoke(*sdk);
        // A fatal check, because back() on an empty list would be undefined.
        ASSERT_EQ(host->calls().size(), before + 1) << row.name;
        EXPECT_EQ(host->calls().back().name, row.name);
        EXPECT_EQ(host->calls().back().args, row.args) << row.name;
    }
}

TEST_F(HostBridgeTest, ExtendsFuncTakesTwoToSevenArguments) {
    auto sdk = WugoSDK::create();
    // Both edges of the range from each side: 2 sends {"a0", "a1"} and 7 sends a0 to a6, while 1
    // and 8 are out.
    for (size_t n : {1u, 2u, 7u, 8u}) {
        std::vector<std::string> args;
        for (size_t i = 0; i < n; ++i) args.push_back("a" + std::to_string(i));
        size_t before = host->calls().size();
        sdk->doExtendsFunc(args);
        // A wrong count is dropped silently: no call is recorded and nothing is thrown.
        if (n < 2 || n > 7) {
            EXPECT_EQ(host->calls().size(), before) << n;
            continue;
        }
        ASSERT_EQ(host->calls().size(), before + 1) << n;
        EXPECT_EQ(host->calls().back().name, "extendsFunc");
        EXPECT_EQ(host->calls().back().args, std::vector<HostValue>(args.begin(), args.end()));
    }
}

TEST_F(HostBridgeTest, AnswersOfTheHost) {
    auto sdk = WugoSDK::create();
    EXPECT_EQ(sdk->getOnlineString("k"), std::nullopt);
    EXPECT_EQ(sdk->getOnlineString("k", "def"), "def");
    // An empty setting counts as missing, so the caller's default applies, or nullopt when there
    // is none.
    host->setOnline("k", "");
    EXPECT_EQ(sdk->getOnlineString("k", "def"), "def");
    EXPECT_EQ(sdk->getOnlineString("k"), std::nullopt);
    host->setOnline("k", "v");
    EXPECT_EQ(sdk->getOnlineString("k", "def"), "v");
    EXPECT_FALSE(sdk->isReview());
    host->setReview(true);
    EXPECT_TRUE(sdk->isReview());
    EXPECT_EQ(sdk->getChannel(), "tessa");
    host->setChannel("store");
    EXPECT_EQ(sdk->getChannel(), "store");
    EXPECT_FALSE(sdk->cheakApp("pkg"));
}

TEST_F(HostBridgeTest, WithoutContextNothingIsSentAndDefaultsAreReturned) {
    auto sdk = WugoSDK::create();
    // These values differ from the answers given without a context, so a query that still reached
    // the host would fail the checks below.
    host->setReview(false);
    host->setChannel("store");
    host->setOnline("k", "v");
    WugoSDK::closeContext();
    // The caller's default is ignored here, unlike for a missing key on a live host, which gives
    // "def".
    EXPECT_EQ(sdk->getOnlineString("k", "def"), std::nullopt);
    EXPECT_TRUE(sdk->isReview());
    EXPECT_FALSE(sdk->cheakApp("pkg"));
    EXPECT_EQ(sdk->getChannel(), "tessa");
    sdk->init();
    sdk->share("t", "c", "i", "p");
    sdk->doExtendsFunc({"a", "b"});
    EXPECT_TRUE(host->calls().empty());
    EXPECT_FALSE(host->hasStatusHandler());
}

TEST_F(HostBridgeTest, CreateThrowsWithoutAHost) {
    // Enough to make create() fail because SetUp left no context open; with one open, the
    // installed channel is not consulted.
    HostChannel::install(nullptr);
    EXPECT_THROW(WugoSDK::create(), HostUnavailable);
    try {
        // EXPECT_THROW discards the exception, so a second attempt is needed to read its message.
        WugoSDK::create();
    } catch (const HostUnavailable& e) {
        EXPECT_NE(std::string(e.what()).find("no host extension"), std::string::npos) << e.what();
    }
}

TEST_F(HostBridgeTest, StatusEventsReachTheFirstObjectOnly) {
    auto first = WugoSDK::create();
    EXPECT_TRUE(host->hasStatusHandler());
    HostChannel::install(nullptr); // an open context no longer needs the installed channel
    auto second = WugoSDK::create();
    EXPECT_NE(first, second);
    int onFirst = 0, onSecond = 0;
    first->addEventListener(WugoSDKEvent::VIDEO_REWARD, [&](engine::Event&) { ++onFirst; });
    second->addEventListener(WugoSDKEvent::VIDEO_REWARD, [&](engine::Event&) { ++onSecond; });
    host->raise("showVideoAd", "success");
    EXPECT_EQ(onFirst, 1);
    EXPECT_EQ(onSecond, 0);
    // The second object gets no status events, but its calls still go out through the shared
    // context.
    second->init();
    ASSERT_EQ(host->calls().size(), 1u);

    // A new run: the next create opens a new context and becomes the receiver.
    WugoSDK::closeContext();
    // Closing the context also detached the first object, so this event reaches nobody and its
    // count stays at 1.
    host->raise("showVideoAd", "success");
    EXPECT_EQ(onFirst, 1);
    // The channel was uninstalled above and the context is closed, so create() would throw without
    // this.
    HostChannel::install(host);
    auto third = WugoSDK::create();
    int onThird = 0;
    third->addEventListener(WugoSDKEvent::VIDEO_REWARD, [&](engine::Event&) { ++onThird; });
    host->raise("showVideoAd", "success");
    EXPECT_EQ(onFirst, 1);
    EXPECT_EQ(onThird, 1);
}

TEST_F(HostBridgeTest, AnswersOfTheWrongKindThrow) {
    // The message must contain the name of the failing call. An exception of another type is not
    // caught here and fails the test.
    auto expectHostError = [](const std::function<void()>& f, const std::string& callName) {
        try {
            f();
            ADD_FAILURE() << callName << " did not throw";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(callName), std::string::npos) << e.what();
        }
    };
    // First round, a text answer: the two yes/no queries reject it, while getOnlineString accepts
    // it.
    HostChannel::install(std::make_shared<FixedHostChannel>(std::string("yes")));
    auto sdk = WugoSDK::create();
    expectHostError([&] { sdk->isReview(); }, "isReview");
    expectHostError([&] { sdk->cheakApp("p"); }, "cheakApp");
    EXPECT_EQ(sdk->getOnlineString("k"), "yes");

    // The context must be closed before the channel is swapped, or create() would keep the text
    // host.
    WugoSDK::closeContext();
    HostChannel::install(std::make_shared<FixedHostChannel>(true));
    sdk = WugoSDK::create();
    expectHostError([&] { sdk->getChannel(); }, "getChannel");
    // A default stands in for a missing setting, not for an answer of the wrong kind.
    expectHostError([&] { sdk->getOnlineString("k", "d"); }, "getOnlineString");

    WugoSDK::closeContext();
    // A default-built value is neither text nor bool, so both kinds of query reject it.
    HostChannel::install(std::make_shared<FixedHostChannel>(HostValue{}));
    sdk = WugoSDK::create();
    expectHostError([&] { sdk->getChannel(); }, "getChannel");
    expectHostError([&] { sdk->isReview(); }, "isReview");
}

TEST_F(HostBridgeTest, AFailingCallPropagatesAndIsRecorded) {
    auto sdk = WugoSDK::create();
    std::vector<std::string> observed;
    // The count in each entry shows the order: "isReview@1" means the call was already recorded
    // when the observer ran.
    host->setCallObserver([&](const std::string& name, const std::vector<HostValue>&) {
        observed.push_back(name + "@" + std::to_string(host->calls().size()));
    });
    host->setFailing("isReview", true);
    // Unlike the wrong-kind answers, this error comes from the host itself; the call still counts,
    // hence two records at the end.
    EXPECT_THROW(sdk->isReview(), HostError);
    host->setFailing("isReview", false);
    EXPECT_FALSE(sdk->isReview());
    EXPECT_EQ(observed, (std::vector<std::string>{"isReview@1", "isReview@2"}));
    EXPECT_EQ(host->calls().size(), 2u);
}

} // namespace
