// The level framework as levels use it: frame scripts and their firing rule, sound effects by
// table row, hints, outcomes with progression, and the advertisement frequencies.
#include "game/LevelRef.h"

#include "Log.h"
#include "engine/app/Application.h"
#include "engine/assets/SymbolLibrary.h"
#include "engine/audio/AudioSystem.h"
#include "engine/display/Quad.h"
#include "game/Game.h"
#include "game/utils/WugoSDKConfig.h"
#include "game/view/GameOverLayer.h"
#include "host/ScriptedHostChannel.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <deque>
#include "GameTestSupport.h"
#include "LevelFixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace wugo;
using game_test::headless;
using game_test::LevelFixture;
using game_test::TestRoot;
using namespace engine;

namespace {

// A level that only counts what the base asks of it.
class ProbeLevel : public LevelRef {
public:
    explicit ProbeLevel(std::string tag = "GameSceneTest", std::vector<std::string> assets = {})
        : LevelRef(std::move(tag), std::move(assets)) {}
    void onInit() override { ++built; }
    void onStop() override { ++stops; }
    int built = 0, stops = 0;
};

// ---------------------------------------------------------------- frame scripts

class FrameScripts : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<ProbeLevel>());
        library = SymbolLibrary::loadFolder(WUGO_TEST_ASSET_DIR, "Fixture", 60);
        clip = library->createMovieClip("mc_walk"); // 40 frames, looping
        ASSERT_TRUE(clip);
        level->addChild(clip);
    }
    // Registers a script that records the clip's frame each time it fires, in a list of its own.
    std::vector<int>& record(int n) {
        auto& fired = firings.emplace_back();
        level->addScript(clip, n, [this, &fired] { fired.push_back(clip->currentFrame()); });
        return fired;
    }
    std::shared_ptr<ProbeLevel> level;
    std::shared_ptr<SymbolLibrary> library;
    MovieClipPtr clip;
    std::deque<std::vector<int>> firings; // stable addresses
};

TEST_F(FrameScripts, AWalkShowsTheWalkLabelWhileMovingAndStandsOnArrival) {
    int framesOnArrival = -1;
    level->walk(clip, clip, 0.5, {{"x", 100}}, [&] { framesOnArrival = clip->currentFrame(); });
    run(10);
    EXPECT_EQ(clip->currentLabel(), "walk");
    EXPECT_GT(clip->x(), 0);
    EXPECT_EQ(framesOnArrival, -1);
    run(30);
    EXPECT_EQ(framesOnArrival, 0) << "he stands before the arrival runs";
    EXPECT_DOUBLE_EQ(clip->x(), 100);
}

TEST_F(FrameScripts, AWalkCutShortByLeavingTheLevelNeverArrives) {
    bool arrived = false;
    level->walk(clip, clip, 0.5, {{"x", 100}}, [&] { arrived = true; });
    Game::removeAll();
    run(40);
    EXPECT_FALSE(arrived);
}

TEST_F(FrameScripts, AScriptFiresOnceOnItsFrameCountedFromOne) {
    clip->gotoAndPlay(0);
    auto& fired = record(31);
    run(39);
    EXPECT_EQ(fired, std::vector<int>{30});
}

TEST_F(FrameScripts, ALoopingClipFiresOncePerLoopAndAJumpedFrameNeverFires) {
    clip->gotoAndPlay(0);
    auto& everyLoop = record(5);
    run(40 * 3);
    EXPECT_EQ(everyLoop.size(), 3u);

    clip->gotoAndStop(0);
    auto& jumped = record(7); // index 6, which the clip skips
    for (int f = 0; f < 30; f += 2) {
        clip->gotoAndStop(f + (f == 6 ? 1 : 0));
        run(1);
    }
    EXPECT_TRUE(jumped.empty());
}

TEST_F(FrameScripts, AClipStoppedOnAScriptedFrameFiresOnceAndTheNextScriptOnTheFollowingStep) {
    // Frame 14 stops the clip at index 14, which is frame 15 of the timeline.
    std::vector<std::uint64_t> steps;
    clip->gotoAndPlay(0);
    level->addScript(clip, 14, [this, &steps] {
        clip->gotoAndStop(14);
        steps.push_back(app.frameCount());
    });
    level->addScript(clip, 15, [this, &steps] { steps.push_back(app.frameCount()); });
    run(60);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], steps[0] + 1);
}

TEST_F(FrameScripts, RegisteringOnTheShownFrameFiresOnlyForANewRecord) {
    clip->gotoAndStop(0);
    auto& fresh = record(1); // creates the record on the shown frame
    run(3);
    EXPECT_EQ(fresh.size(), 1u);
    auto& second = record(1); // the same frame again: the earlier entry wins
    auto& other = record(2);  // record exists and has seen frame 0
    run(3);
    EXPECT_TRUE(second.empty());
    clip->gotoAndStop(1);
    run(1);
    EXPECT_EQ(other.size(), 1u);
    clip->gotoAndStop(0);
    run(1);
    EXPECT_EQ(fresh.size(), 2u);
    EXPECT_TRUE(second.empty());
}

TEST_F(FrameScripts, RemovedScriptsDoNotFireAndARecordStartsAfreshAfterwards) {
    clip->gotoAndStop(3);
    auto& fired = record(4);
    run(1);
    EXPECT_EQ(fired.size(), 1u);
    level->removeScript(clip, 4); // the last entry: the record goes
    run(2);
    level->addScript(clip, 4, [&fired] { fired.push_back(-1); }); // new record, ifFrame −1
    run(1);
    EXPECT_EQ(fired, (std::vector<int>{3, -1}));
    level->removeScript(clip); // all of the clip's
    clip->gotoAndStop(0);
    run(1);
    clip->gotoAndStop(3);
    run(1);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(FrameScripts, AScriptThatMovesItsClipToAnotherScriptedFrameChainsOnTheNextStep) {
    std::vector<std::uint64_t> steps;
    clip->gotoAndStop(2);
    level->addScript(clip, 3, [&] {
        steps.push_back(app.frameCount());
        clip->gotoAndStop(7);
    });
    level->addScript(clip, 8, [&] { steps.push_back(app.frameCount()); });
    run(3);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], steps[0] + 1);
}

// A pour into a jug starts on the frame where a lower content stops the jug: a plain start
// there runs that stop at once, playOnFrom plays on to the next scripted frame.
TEST_F(FrameScripts, PlayingOnFromAScriptedFrameRunsOnToTheNextOne) {
    clip->gotoAndStop(0);
    auto& lower = record(10);
    auto& next = record(20);
    run(1);
    clip->gotoAndPlay(9);
    run(1);
    EXPECT_EQ(lower, std::vector<int>{9});
    clip->gotoAndStop(0);
    run(1);
    level->playOnFrom(clip, 9);
    run(15);
    EXPECT_EQ(lower.size(), 1u);
    EXPECT_EQ(next, std::vector<int>{19});
}

TEST_F(FrameScripts, NothingFiresWhileTimeStandsStill) {
    clip->gotoAndStop(5);
    auto& fired = record(6);
    app.scheduler().setTimeScale(0);
    run(5);
    EXPECT_TRUE(fired.empty());
    app.scheduler().setTimeScale(1);
    run(1);
    EXPECT_EQ(fired.size(), 1u);
}

// ---------------------------------------------------------------- effects and hints

class Effects : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        AudioSystem::setPlayObserver([this](const std::string& name) { played.push_back(name); });
        level = start(std::make_shared<ProbeLevel>(
            "GameSceneTest", std::vector<std::string>{"GameSceneTest/sound.xml", "GameSceneTest/tips.xml",
                                                      "GameSceneTest/sound/ding.mp3", "GameSceneTest/sound/whoosh.mp3"}));
        played.clear();
    }
    std::shared_ptr<ProbeLevel> level;
    std::vector<std::string> played;
};

TEST_F(Effects, RowsPlayByIdWithIdsFromTwoAndCommonReferencesResolved) {
    EXPECT_EQ(level->playEffect(1), 2);
    EXPECT_EQ(level->playEffect(2), 3); // "common/2"
    EXPECT_EQ(level->playEffect(99), -1);
    EXPECT_TRUE(loggedLine("警告：sound.xml未配置id为99的音效"));
    EXPECT_EQ(played, (std::vector<std::string>{"ding", "common_sound_1"}));
    const int whoosh = level->playEffect(5); // loop 2, start 0.05 s
    ASSERT_TRUE(level->getSoundChannel(whoosh));
    EXPECT_NEAR(level->getSoundChannel(whoosh)->position(), 0.05, 0.001);
}

TEST_F(Effects, ADelayedEffectStartsLaterAndCanBeCancelledBeforeIt) {
    const int id = level->playEffect(3); // "commom/34", delay 0.2 s
    EXPECT_GE(id, 2);
    EXPECT_FALSE(level->getSoundChannel(id));
    run(11);
    EXPECT_TRUE(played.empty());
    run(2);
    EXPECT_EQ(played, std::vector<std::string>{"common_sound_33"});

    played.clear();
    const int cancelled = level->playEffect(3);
    level->removeSoundFormID(cancelled);
    run(30);
    EXPECT_TRUE(played.empty());
}

TEST_F(Effects, ARowVolumeReplacesTheEffectVolumeButNeverUnmutes) {
    Game::setEffectVolume(1);
    EXPECT_DOUBLE_EQ(level->getSoundChannel(level->playEffect(4))->volume(), 0.8);
    Game::setEffectVolume(0);
    EXPECT_DOUBLE_EQ(level->getSoundChannel(level->playEffect(4))->volume(), 0);
    // A change of the effect volume reaches the effects that play.
    auto channel = level->getSoundChannel(level->playEffect(1));
    Game::setEffectVolume(0.5);
    EXPECT_DOUBLE_EQ(channel->volume(), 0.5);
}

TEST_F(Effects, HintsComeFromTheTableWithFallbackTexts) {
    level->tips = "tips1";
    EXPECT_EQ(level->tipsString(), "先看看星星，点一下试试。");
    EXPECT_FALSE(level->tipsIsRight());
    level->tips = "tips3";
    EXPECT_TRUE(level->tipsIsRight());
    level->tips = "tips9";
    EXPECT_EQ(level->tipsString(), "这是个无效的提示ID[tips9]，我没办法给你提示。");
    EXPECT_FALSE(level->tipsIsRight());
}

TEST_F(LevelFixture, WithoutTablesEffectsAndHintsFallBack) {
    auto level = start(std::make_shared<ProbeLevel>());
    EXPECT_EQ(level->built, 1); // an empty asset list builds at once
    EXPECT_EQ(level->playEffect(1), -1);
    EXPECT_TRUE(loggedLine("警告：未配置sound.xml文件"));
    EXPECT_EQ(level->tipsString(), "亲，你没有配置tips.xml文件喔");
    Game::removeAll();
    EXPECT_EQ(level->playEffect(1), -1); // a level that left plays nothing
}

// The knocked-down picture is missing from the package: the ending that waits for it still ends.
TEST_F(LevelFixture, AKnockDownWithoutItsPictureStillCallsBackOnItsTiming) {
    auto level = start(std::make_shared<ProbeLevel>());
    bool down = false, failed = false;
    EXPECT_EQ(level->hitManDie(nullptr, 0, 0, false, [&] { failed = true; }, 0, 0, true, [&] { down = true; }), nullptr);
    run(15); // 0.25 s
    EXPECT_TRUE(!down && !failed);
    run(10); // 0.42 s
    EXPECT_TRUE(down && !failed);
    run(90); // 1.92 s
    EXPECT_FALSE(failed);
    run(15); // 2.17 s
    EXPECT_TRUE(failed);
}

// ---------------------------------------------------------------- outcomes

TEST_F(LevelFixture, TheFirstOutcomeWinsAndItsPanelOpensOnTheNextUnpausedStep) {
    auto level = start(std::make_shared<ProbeLevel>());
    level->gameOver("输了");
    level->gameWin("赢了");
    EXPECT_EQ(level->gameState(), "gameOver");
    EXPECT_EQ(hostCalls("gameOver"), 1);
    EXPECT_EQ(hostCalls("gameWin"), 0);
    run(1);
    EXPECT_EQ(level->gameState(), "ed");
    auto panel = Game::getDisplayObjectFormClass<GameOverLayer>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->tag(), "gameOver");

    auto paused = start(std::make_shared<ProbeLevel>());
    paused->pause();
    EXPECT_EQ(paused->stops, 1);
    paused->gameWin("赢了");
    run(3);
    EXPECT_EQ(paused->gameState(), "gameWin");
    paused->resume();
    run(1);
    EXPECT_EQ(paused->gameState(), "ed");
}

TEST_F(LevelFixture, AFirstWinOpensTheNextLevelAndPaysTenCoinsOnce) {
    struct Case {
        const char* tag;
        int goldAfter;
        const char* opened;
    };
    const Case cases[] = {
        {"GameSceneHorse", 110, "GameScenePrecog"},
        {"GameSceneHorse", 110, "GameScenePrecog"}, // again: nothing more
        {"GameSceneMermaid", 110, nullptr},         // the last level opens nothing
        {"GameSceneTest", 110, nullptr},            // not in the catalogue
    };
    Game::save("gold", 100);
    for (const Case& c : cases) {
        auto level = start(std::make_shared<ProbeLevel>(c.tag));
        level->gameWin();
        EXPECT_EQ(level->caption(), "请填写GameWin胜利文案");
        EXPECT_EQ(Game::readInt("gold"), c.goldAfter) << c.tag;
        if (c.opened) {
            EXPECT_TRUE(Game::isUnlock(c.opened)) << c.tag;
        }
        Game::removeAll();
    }
    EXPECT_EQ(Game::readInt("reLevelTag"), 0);
    EXPECT_FALSE(Game::isUnlock("GameSceneRainBow"));
}

TEST_F(LevelFixture, ALevelsTimersNeverFireAfterItLeft) {
    auto level = start(std::make_shared<ProbeLevel>());
    bool fired = false;
    level->setTimeout(0.2, [&] { fired = true; });
    Game::removeAll();
    run(30);
    EXPECT_FALSE(fired);
    EXPECT_EQ(Game::currentLevel(), nullptr);
}

// Shutting down in the other order: the game's services end while a level is still on the stage,
// and the level leaves afterwards without anything left to tidy in the store.
TEST_F(LevelFixture, ALevelLeavingTheStageAfterTheGameEndedLeavesQuietly) {
    auto level = start(std::make_shared<ProbeLevel>());
    level->setTimeout(0.2, [] {});
    Game::end();
    ASSERT_FALSE(Game::hasAssets());
    app.stage().removeChildren(0, -1, true);
    EXPECT_EQ(level->parent(), nullptr);
}

TEST_F(LevelFixture, ASceneOnItsBottomCentreStandsCentredOnTheCanvasBottom) {
    auto level = start(std::make_shared<ProbeLevel>());
    auto scene = std::make_shared<Sprite>();
    auto ground = std::make_shared<Quad>(300, 120);
    ground->setX(-40);
    ground->setY(25);
    scene->addChild(ground);
    level->addChild(scene);
    ToolsRef::bottomCentrePivot(*scene);
    level->align(*scene, ToolsRef::none, ToolsRef::none, ToolsRef::none, 0.0, 0.0, ToolsRef::none);
    const Rectangle drawn = ground->getBounds(&app.stage());
    EXPECT_DOUBLE_EQ(drawn.center().x, ToolsRef::stageWidth() / 2);
    EXPECT_DOUBLE_EQ(drawn.bottom(), ToolsRef::stageHeight());
}

// The scene clip of the levels drawn 860 units wide: the middle of its drawing width stands on the
// middle of the canvas, its top on the canvas's top, on top of what the level has, and its parts
// take touches themselves.
TEST_F(LevelFixture, TheSceneClipStandsCentredAcrossTheCanvasFromItsTop) {
    const std::string tag = "GameSceneStatue";
    auto level = start(std::make_shared<ProbeLevel>(
        tag, std::vector<std::string>{tag + "/" + tag + ".xml", tag + "/" + tag + ".bytes", tag + "/" + tag + ".atf"}));
    level->addChild(Quad::create(10, 10));
    auto bg = level->addSceneBg();
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->parent(), level.get());
    EXPECT_EQ(level->getChildIndex(bg.get()), level->numChildren() - 1);
    const Point middleTop = bg->localToGlobal({LevelRef::sceneWidth / 2, 0});
    EXPECT_DOUBLE_EQ(middleTop.x, ToolsRef::stageWidth() / 2);
    EXPECT_DOUBLE_EQ(middleTop.y, 0);
    EXPECT_FALSE(bg->isTouchGroup());
    EXPECT_FALSE(loggedLine("the scene stays empty"));
}

// A library without the scene's symbol: nothing is added and one line names the level and the
// symbol, for each kind of scene.
TEST_F(LevelFixture, AMissingSceneSymbolLeavesTheLevelEmptyWithOneLogLine) {
    auto level = start(std::make_shared<ProbeLevel>());
    const int before = level->numChildren();
    EXPECT_FALSE(level->addSceneBg());
    EXPECT_FALSE(level->addScene<Sprite>("spr_game"));
    EXPECT_FALSE(level->addScene<MovieClip>("mc_gameScene"));
    EXPECT_EQ(level->numChildren(), before);
    for (const std::string symbol : {"mc_bg", "spr_game", "mc_gameScene"}) {
        const std::string line = "GameSceneTest: no " + symbol + ", the scene stays empty";
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [&](const std::string& l) { return l.find(line) != std::string::npos; }),
                  1)
            << line;
    }
}

// A picture the level puts over its scene at a point of the scene shows on that point, however
// the scene and the level are moved and scaled.
TEST_F(LevelFixture, APicturePlacedAtAScenePointShowsOnIt) {
    auto level = start(std::make_shared<ProbeLevel>());
    level->setX(30);
    auto scene = Sprite::create();
    scene->setX(100);
    scene->setY(-20);
    scene->setScale(0.5);
    level->addChild(scene);
    auto picture = Quad::create(10, 10);
    level->addChild(picture);
    const Point at{80, 60};
    level->placeAt(*picture, *scene, at);
    const Point shown = picture->localToGlobal({0, 0}), wanted = scene->localToGlobal(at);
    EXPECT_DOUBLE_EQ(shown.x, wanted.x);
    EXPECT_DOUBLE_EQ(shown.y, wanted.y);
}

// ---------------------------------------------------------------- advertisement frequencies

TEST_F(LevelFixture, LossesRequestAnInterstitialAtTheLoseFrequency) {
    struct Case {
        const char* loseHz; // null: not set
        std::vector<int> adsAfterLoss;
    };
    const Case cases[] = {{nullptr, {3, 6}}, {"0", {3, 6}}, {"1", {1, 2, 3, 4, 5, 6}}, {"abc", {}}, {"2", {2, 4, 6}}};
    for (const Case& c : cases) {
        if (c.loseHz) host->setOnline("loseHz", c.loseHz);
        LevelRef::loseTimes = 0;
        std::vector<int> ads;
        for (int loss = 1; loss <= 6; ++loss) {
            const int before = hostCalls("showInterstitial");
            start(std::make_shared<ProbeLevel>())->gameOver();
            if (hostCalls("showInterstitial") > before) ads.push_back(loss);
            Game::removeAll();
        }
        EXPECT_EQ(ads, c.adsAfterLoss) << (c.loseHz ? c.loseHz : "unset");
    }
}

TEST_F(LevelFixture, PausesRequestAnInterstitialOnWholeMultiplesOfThePauseFrequency) {
    struct Case {
        const char* pauseHz;
        std::vector<int> adsAtPause;
    };
    const Case cases[] = {{nullptr, {1, 2, 3, 4}}, {"2", {2, 4}}, {"0", {}}, {"x", {}}};
    auto level = start(std::make_shared<ProbeLevel>());
    for (const Case& c : cases) {
        if (c.pauseHz) host->setOnline("pauseHz", c.pauseHz);
        LevelRef::pauseTimes = 0;
        std::vector<int> ads;
        for (int pause = 1; pause <= 4; ++pause) {
            const int before = hostCalls("showInterstitial");
            level->pause();
            level->resume();
            if (hostCalls("showInterstitial") > before) ads.push_back(pause);
        }
        EXPECT_EQ(ads, c.adsAtPause) << (c.pauseHz ? c.pauseHz : "unset");
    }
}

TEST(RemoteNumbers, WholeMultiplesNeverFireForNaNOrZeroOrWithoutAHost) {
    auto host = std::make_shared<ScriptedHostChannel>();
    HostChannel::install(host);
    WugoSDKConfig::onInit();
    struct Case {
        const char* value;
        int count;
        bool fires;
    };
    const Case cases[] = {{"3", 3, true}, {"3", 4, false}, {"3", 6, true}, {"1", 1, true},
                          {"0", 3, false}, {"", 3, true} /* empty: the default "1" */,  {"x3", 3, false}, {" 2 ", 4, true}};
    for (const Case& c : cases) {
        host->setOnline("backToSelectHz", c.value);
        EXPECT_EQ(WugoSDKConfig::isMultipleOf("backToSelectHz", "1", c.count), c.fires)
            << "\"" << c.value << "\" at " << c.count;
    }
    WugoSDKConfig::end();
    HostChannel::install(nullptr);
    EXPECT_FALSE(WugoSDKConfig::isMultipleOf("backToSelectHz", "1", 1)); // no host reads as 0
}

} // namespace

// A scene stood on the bottom of the canvas: its pivot is the middle of its bounds' bottom edge,
// wherever its pictures begin, so its drawing rests on the point it is placed at.
TEST(BottomCentrePivot, TheDrawingRestsCentredOnThePlacedPoint) {
    auto scene = Sprite::create();
    auto ground = Quad::create(100, 50);
    ground->setX(10);
    ground->setY(20);
    scene->addChild(ground);
    ToolsRef::bottomCentrePivot(*scene);
    scene->setX(300);
    scene->setY(795);
    auto holder = Sprite::create();
    holder->addChild(scene);
    const Rectangle drawn = scene->getBounds(holder.get());
    EXPECT_DOUBLE_EQ(drawn.x + drawn.width / 2, 300);
    EXPECT_DOUBLE_EQ(drawn.bottom(), 795);
}

// A prop inside a moved group meets a target by where both show in the scene, not by the
// coordinates of their own parents.
TEST(Overlaps, BoundsAreComparedWhereBothShowInTheSpace) {
    auto scene = Sprite::create();
    auto group = Sprite::create();
    group->setX(200);
    scene->addChild(group);
    auto prop = Quad::create(50, 50); // shows from 200 to 250 across
    group->addChild(prop);
    auto target = Quad::create(50, 50);
    target->setX(220);
    scene->addChild(target);
    auto aside = Quad::create(50, 50); // where the prop would be in its group's own coordinates
    aside->setX(10);
    scene->addChild(aside);
    EXPECT_TRUE(ToolsRef::overlaps(*prop, *target, *scene));
    EXPECT_FALSE(ToolsRef::overlaps(*prop, *aside, *scene));
}

// A prop taken up, raised over everything and moved goes back to its place and its depth.
TEST(Home, AMovedAndRaisedPropGoesBackToItsPlaceAndDepth) {
    auto scene = Sprite::create();
    auto under = Quad::create(10, 10), prop = Quad::create(10, 10), over = Quad::create(10, 10);
    for (const auto& o : {under, prop, over})
        scene->addChild(o);
    prop->setX(40);
    prop->setY(25);
    const ToolsRef::Home home = ToolsRef::homeOf(*prop);
    scene->setChildIndex(prop.get(), scene->numChildren() - 1);
    prop->setX(300);
    prop->setY(-7);
    ToolsRef::sendHome(*prop, home);
    EXPECT_EQ(prop->x(), 40);
    EXPECT_EQ(prop->y(), 25);
    EXPECT_EQ(scene->getChildIndex(prop.get()), 1);
    EXPECT_EQ(scene->getChildIndex(over.get()), 2);
}
