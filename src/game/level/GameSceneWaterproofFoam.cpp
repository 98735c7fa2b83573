#include "game/level/GameSceneWaterproofFoam.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"

#include <cmath>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts of 乐乐, counted from 1: at the crab's hole 122 (the end of "swim"), the crab
// shows 179 and pinches 201 (the end of "zhaodongxi"); at the pearl 310 (the end of "swim2"), the
// shell strains 347, he has the pearl or the shell has him 384 (the end of "get"), the air forms
// 432 and he laughs 477 (the end of "getSuccess"). The octopus has him 99 (the end of "move").
constexpr int kAtHole = 122;
constexpr int kCrabShows = 179;
constexpr int kPinch = 201;
constexpr int kAtPearl = 310;
constexpr int kShellStrains = 347;
constexpr int kGotIt = 384;
constexpr int kAirForms = 432;
constexpr int kDry = 477;
constexpr int kClamp = 99;

// A lifted stone sinks back 150 units in 0.7 s.
constexpr double kSinkSeconds = 0.7;
constexpr double kSinkPer = 150;

// Where a player aims: the octopus's head, the shell's lid and bowl; the hole, the pearl and the
// stone are pictures of their own.
const SymbolRequirements kGameSceneWaterproofFoamNeeds("GameSceneWaterproofFoam", {
    {.symbol = "spr_game", .children = {"man", "zhangyu", "beike", "pangxie", "zhu", "stone", "dong"}},
    {.symbol = "mc_man",
     .labels = {"normal", "swim", "zhaodongxi", "beijia", "swim2", "get", "getSuccess", "jiazhu", "laught"},
     .minFrames = kDry + 1,
     .frames = {kAtHole - 1, kCrabShows - 1, kPinch - 1, kAtPearl - 1, kShellStrains - 1, kGotIt - 1,
                kAirForms - 1, kDry - 1}},
    {.symbol = "mc_zhangyu", .labels = {"normal", "move", "attck"}, .frames = {kClamp - 1}, .children = {"head"}},
    {.symbol = "mc_beike", .labels = {"normal", "open", "setStone", "close"}, .children = {"lid", "bowl"}},
});

} // namespace

GameSceneWaterproofFoam::GameSceneWaterproofFoam()
    : LevelRef(CLASS_NAME, {"GameSceneWaterproofFoam/tips.xml", "GameSceneWaterproofFoam/sound.xml",
                            "GameSceneWaterproofFoam/sound/xifu.mp3", "GameSceneWaterproofFoam/sound/px_jia.mp3",
                            "GameSceneWaterproofFoam/sound/paopao.mp3", "GameSceneWaterproofFoam/sound/jiazhu.mp3",
                            "GameSceneWaterproofFoam/GameSceneWaterproofFoam.xml",
                            "GameSceneWaterproofFoam/GameSceneWaterproofFoam.bytes",
                            "GameSceneWaterproofFoam/GameSceneWaterproofFoam.atf"}) {}

void GameSceneWaterproofFoam::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    bottomCentrePivot(*_game);
    align(*_game, none, none, none, 0.0, 0.0, none);

    man = _game->getChild<MovieClip>("man");
    zhangyu = _game->getChild<MovieClip>("zhangyu");
    beike = _game->getChild<MovieClip>("beike");
    pangxie = _game->getChildByName("pangxie");
    zhu = _game->getChildByName("zhu");
    stone = _game->getChildByName("stone");
    if (!man || !zhangyu || !beike || !pangxie || !zhu || !stone) {
        log("GameSceneWaterproofFoam: spr_game lacks one of man, zhangyu, beike, pangxie, zhu, stone; nothing reacts");
        _game = nullptr;
        return;
    }
    man->gotoAndPlay("normal");
    zhangyu->gotoAndPlay("normal");
    beike->gotoAndPlay("normal");
    zhu->setVisible(false);
    pangxie->setVisible(false);
    stoneY = stone->y();
    // A touch anywhere on the octopus or the shell reaches the clip, whose name the taps go by.
    zhangyu->setTouchGroup(true);
    beike->setTouchGroup(true);

    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    setDragEvent(stone, [this](DisplayObject&) { dropStone(); }, {}, [this] { moveStone(); });
}

void GameSceneWaterproofFoam::onTouch(TouchEvent& e) {
    if (isOver || !_game) return;
    const Touch* t = e.getTouch(this, TouchPhase::Began);
    if (!t) return;
    const std::string name = touchedName(*t);
    if (name == "dong")
        gropeInHole();
    else if (name == "zhangyu")
        provokeOctopus();
    else if (name == "beike")
        openShell();
    else if (name == "zhu")
        takePearl();
}

void GameSceneWaterproofFoam::moveStone() {
    // Lifted and slid about, never pushed into the sand.
    if (stone->y() > stoneY) stone->setY(stoneY);
}

void GameSceneWaterproofFoam::dropStone() {
    if (isOpenShell && overlaps(*stone, *zhu, *_game)) {
        removeDragEvent(stone);
        stone->setVisible(false);
        beike->gotoAndStop("setStone");
        isSetStone = true;
    } else if (stone->y() != stoneY) {
        stone->setTouchable(false);
        const double seconds = std::abs((stoneY - stone->y()) / kSinkPer * kSinkSeconds);
        animate(stone, seconds, {{"y", stoneY}}, "easeOut")->onComplete([this] { stone->setTouchable(true); });
    }
}

void GameSceneWaterproofFoam::openShell() {
    if (isOpenShell) return;
    isOpenShell = true;
    beike->gotoAndStop("open");
    zhu->setVisible(true);
}

void GameSceneWaterproofFoam::gropeInHole() {
    isOver = true;
    man->setLoop(false);
    man->gotoAndPlay("swim");
    addScript(man, kAtHole, [this] { man->gotoAndPlay("zhaodongxi"); });
    addScript(man, kCrabShows, [this] {
        pangxie->setVisible(true);
        pangxie->setAlpha(0);
        animate(pangxie, 0.2, {{"alpha", 1}});
    });
    addScript(man, kPinch, [this] {
        pangxie->setVisible(false);
        man->setLoop(true);
        man->gotoAndPlay("beijia");
        playEffect(5);
        setTimeout(0.2, [this] { playEffect(3); });
        setTimeout(2.4, [this] { gameOver(gameOverString1); });
    });
}

void GameSceneWaterproofFoam::provokeOctopus() {
    isOver = true;
    zhangyu->setLoop(false);
    zhangyu->gotoAndPlay("move");
    addScript(zhangyu, kClamp, [this] {
        zhangyu->setLoop(true);
        zhangyu->gotoAndPlay("attck");
        playEffect(2);
        setTimeout(2, [this] { gameOver(gameOverString2); });
    });
}

void GameSceneWaterproofFoam::takePearl() {
    isOver = true;
    removeDragEvent(stone);
    man->gotoAndPlay("swim2");
    addScript(man, kAtPearl, [this] { man->gotoAndPlay("get"); });
    if (isSetStone) {
        addScript(man, kShellStrains, [this] { beike->gotoAndPlay("setStone"); });
        addScript(man, kGotIt, [this] {
            zhu->setVisible(false);
            man->gotoAndPlay("getSuccess");
        });
        addScript(man, kAirForms, [this] { playEffect(1); });
        addScript(man, kDry, [this] {
            man->gotoAndPlay("laught");
            playEffect(6);
            setTimeout(3, [this] { gameWin(gameWinString); });
        });
    } else {
        addScript(man, kGotIt, [this] {
            zhu->setVisible(false);
            playEffect(4);
            beike->gotoAndStop("close");
            // The shell comes over him.
            _game->setChildIndex(beike.get(), _game->getChildIndex(man.get()) + 1);
            man->gotoAndPlay("jiazhu");
            setTimeout(0.4, [this] { playEffect(3); });
            setTimeout(3, [this] { gameOver(gameOverString3); });
        });
    }
}

} // namespace wugo
