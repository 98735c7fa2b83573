#include "game/level/GameSceneKillFish.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"

#include <cmath>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1, and where they fall in the clips (from 0). The whale lands on
// 乐乐 at 69 (in "shangan"), lies dead at 103 (in "die") and has turned tail at 140 (in
// "haipa"); 乐乐 starts his run at 113 (in "lasi") and has gone under at 199 (in "yansi"); the
// dropping has landed and steams at 54 (in "normal").
constexpr int kWhaleLands = 69;
constexpr int kWhaleDead = 103;
constexpr int kWhaleTurns = 140;
constexpr int kLeleRuns = 113;
constexpr int kLeleUnder = 199;
constexpr int kDroppingSteams = 54;

// The beaching comes this long after the start; the whale's entrance takes the first part of it.
constexpr double kBeachingDelay = 7;
constexpr double kEntrance = 3;

// The sea band, from the stage's middle: touches that begin strictly inside it start a swipe.
constexpr double kBandTop = 100 * 0.7;
constexpr double kBandBottom = 280 * 0.7;
// A swipe is a stroke of more than this many units up or down.
constexpr double kSwipe = 10;

// 乐乐's head is where a player feeds him the shell; the sand pile is tapped on its heap; the
// whale's eye and the sun are places a shell dropped away from 乐乐 may land.
const SymbolRequirements kGameSceneKillFishNeeds("GameSceneKillFish", {
    {.symbol = "spr_game", .children = {"lele", "jingyu", "shi", "shadui", "beike", "haishui", "sun"}},
    {.symbol = "mc_hero", .labels = {"normal", "chibeike", "lasi", "yansi", "cry"}, .minFrames = kLeleUnder,
     .frames = {kLeleRuns - 1, kLeleRuns, kLeleUnder - 1}, .children = {"head", "face"}},
    {.symbol = "mc_whale", .labels = {"normal", "shangan", "die", "haipa"}, .minFrames = kWhaleTurns,
     .frames = {kWhaleLands - 1, kWhaleDead - 1, kWhaleTurns - 1}, .children = {"eye"}},
    {.symbol = "mc_shi", .labels = {"nor", "normal"}, .minFrames = kDroppingSteams, .frames = {kDroppingSteams - 1}},
    {.symbol = "mc_shadui", .children = {"heap"}},
    {.symbol = "mc_beike", .children = {"shell"}},
    {.symbol = "mc_haishui", .labels = {"normal", "big", "small"}},
});

} // namespace

GameSceneKillFish::GameSceneKillFish()
    : LevelRef(CLASS_NAME, {"GameSceneKillFish/tips.xml", "GameSceneKillFish/sound.xml",
                            "GameSceneKillFish/sound/tuichao.mp3", "GameSceneKillFish/sound/tantiao.mp3",
                            "GameSceneKillFish/sound/jingya.mp3", "GameSceneKillFish/sound/hailang.mp3",
                            "GameSceneKillFish/sound/chidongxi.mp3", "GameSceneKillFish/GameSceneKillFish.xml",
                            "GameSceneKillFish/GameSceneKillFish.bytes", "GameSceneKillFish/GameSceneKillFish.atf"}) {}

void GameSceneKillFish::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    centrePivot(*_game);
    align(*_game, none, none, none, none, 0, 100 * 0.7);

    lele = _game->getChild<MovieClip>("lele");
    jingyu = _game->getChild<MovieClip>("jingyu");
    shi = _game->getChild<MovieClip>("shi");
    shadui = _game->getChild<MovieClip>("shadui");
    beike = _game->getChild<MovieClip>("beike");
    haishui = _game->getChild<MovieClip>("haishui");
    if (!lele || !jingyu || !shi || !shadui || !beike || !haishui) {
        log("GameSceneKillFish: spr_game lacks one of lele, jingyu, shi, shadui, beike, haishui; nothing reacts");
        _game = nullptr;
        return;
    }
    // The pile and the shell answer as one thing wherever they are touched.
    shadui->setTouchGroup(true);
    beike->setTouchGroup(true);

    lele->gotoAndPlay("normal");
    jingyu->gotoAndPlay("normal");
    haishui->gotoAndPlay("normal");
    shi->gotoAndStop("nor");
    beike->setVisible(false);
    shi->setVisible(false);
    bkPointX = static_cast<int>(beike->x());
    bkPointY = static_cast<int>(beike->y());

    // The whale comes in from far out, growing as it nears the beach.
    const double homeX = std::trunc(jingyu->x());
    const double homeY = std::trunc(jingyu->y());
    jingyu->setX(homeX - 30);
    jingyu->setY(homeY - 100);
    jingyu->setScale(0.5);
    isOver = true;
    animate(jingyu, kEntrance, {{"scale", 1}, {"x", homeX}, {"y", homeY}})->onComplete([this] {
        if (!hasLeft()) isOver = false;
    });

    _game->setChildIndex(shadui.get(), _game->getChildIndex(haishui.get()));

    setTimeout(kBeachingDelay, [this] { beach(); });
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouchEnd(e); });
    setDragEvent(beike, [this](DisplayObject&) { dropShell(); });
}

void GameSceneKillFish::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Began);
    if (!t || isOver || !_game) return;
    const double middle = stageHeight() / 2;
    if (t->globalY > middle + kBandTop && t->globalY < middle + kBandBottom) {
        tx = static_cast<int>(t->globalX);
        ty = static_cast<int>(t->globalY);
        isMove = true;
    }
    if (touchedName(*t) == "shadui") {
        moveBy(shadui, 0.2, -70 * 0.7, 0);
        _game->setChildIndex(beike.get(), _game->getChildIndex(shadui.get()));
        _game->setChildIndex(beike.get(), _game->getChildIndex(jingyu.get()));
        beike->setVisible(true);
        shadui->setTouchable(false);
    }
}

void GameSceneKillFish::onTouchEnd(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Ended);
    if (!t || !isMove || isOver || !_game) return;
    if (t->globalY - ty > kSwipe) {
        surge();
    } else if (ty - t->globalY > kSwipe) {
        ebb();
    }
}

void GameSceneKillFish::dropShell() {
    if (isOver || !_game) return;
    if (overlaps(*beike, *lele, *_game)) {
        eatShell();
    } else {
        animate(beike, 0.3, {{"x", bkPointX}, {"y", bkPointY}});
    }
}

// Waited too long: the whale throws itself onto the beach and crushes 乐乐.
void GameSceneKillFish::beach() {
    if (isOver) return;
    isOver = true;
    beike->setTouchable(false);
    jingyu->setLoop(false);
    moveBy(jingyu, 0.2, 10 * 0.7, 70 * 0.7);
    addScript(jingyu, kWhaleLands, [this] {
        fallingHero();
        setTimeout(0.2, [this] {
            jingyu->setX(jingyu->x() + 150 * 0.7);
            jingyu->setY(jingyu->y() + 180 * 0.7);
            jingyu->gotoAndPlay("die");
        });
    });
    setTimeout(0.3, [this] {
        playEffect(5);
        jingyu->gotoAndPlay("shangan");
    });
}

// The picture belongs to the level, above the whole scene. Its place is 乐乐's point in the
// scene, converted to the level's coordinates, so that it falls where he stood on every screen
// shape.
void GameSceneKillFish::fallingHero() {
    lele->setVisible(false);
    auto hero = createCommonImg("manDie");
    playEffect(9);
    if (!hero) {
        setTimeout(2.1, [this] { gameOver("大哥，我可是无辜的！"); });
        return;
    }
    addChild(hero);
    hero->setScale(0.6);
    placeAt(*hero, *_game, {lele->x() - 100 * 0.7, lele->y()});
    animate(hero, 0.3, {{"scale", 1}, {"y", hero->y() - 40 * 0.7}})->onComplete([this, hero] {
        if (hasLeft()) return;
        moveBy(hero, 1.8, 0, 60, [this] { gameOver("大哥，我可是无辜的！"); });
    });
}

// A swipe down: the tide surges over the beach and 乐乐 drowns.
void GameSceneKillFish::surge() {
    isOver = true;
    _game->setChildIndex(haishui.get(), _game->getChildIndex(beike.get()));
    _game->setChildIndex(haishui.get(), _game->getChildIndex(shadui.get()));
    beike->setVisible(false);
    shadui->setVisible(false);
    haishui->setLoop(false);
    haishui->gotoAndPlay("big");
    playEffect(2);
    _game->setChildIndex(lele.get(), _game->getChildIndex(haishui.get()));
    lele->setLoop(false);
    lele->gotoAndPlay("yansi");
    playEffect(6);
    addScript(lele, kLeleUnder, [this] {
        lele->setVisible(false);
        setTimeout(0.3, [this] { gameOver("如果有来世我想当条鱼！"); });
    });
}

// A swipe up: the tide goes out, the whale dies on the sand and 乐乐 cries.
void GameSceneKillFish::ebb() {
    isOver = true;
    haishui->setLoop(false);
    haishui->gotoAndPlay("small");
    playEffect(4);
    jingyu->setLoop(false);
    jingyu->gotoAndPlay("die");
    addScript(jingyu, kWhaleDead, [this] {
        lele->gotoAndPlay("cry");
        playEffect(6);
        setTimeout(0.3, [this] { gameOver("愿天堂再无手贱！"); });
    });
}

// The shell fed to 乐乐: he eats it and gets diarrhoea.
void GameSceneKillFish::eatShell() {
    isOver = true;
    beike->setVisible(false);
    lele->gotoAndPlay("chibeike");
    playEffect(1);
    setTimeout(0.8, [this] {
        playEffect(7);
        lele->gotoAndPlay("lasi");
        addScript(lele, kLeleRuns, [this] { runOff(); });
    });
}

// 乐乐 runs off behind the rocks; what he leaves there steams, and the stench drives the whale out
// to sea.
void GameSceneKillFish::runOff() {
    if (isRun) return;
    isRun = true;
    moveBy(lele, 0.8, 100 * 0.7, 0, [this] {
        lele->setVisible(false);
        lele->setLoop(false);
        setTimeout(0.8, [this] {
            lele->gotoAndStop(kLeleRuns);
            shi->setVisible(true);
            playEffect(3);
            shi->setLoop(false);
            shi->gotoAndPlay("normal");
            addScript(shi, kDroppingSteams, [this] {
                jingyu->setLoop(false);
                jingyu->gotoAndPlay("haipa");
                playEffect(8);
                addScript(jingyu, kWhaleTurns, [this] {
                    animate(jingyu, 1, {{"scale", 0.6}, {"y", jingyu->y() - 70 * 0.7}})->onComplete([this] {
                        if (hasLeft()) return;
                        animate(jingyu, 0.6, {{"scale", 0.3}, {"x", jingyu->x() - 70 * 0.7}})
                            ->onComplete([this] {
                                if (hasLeft()) return;
                                jingyu->setVisible(false);
                                gameWin("妈呀，这酸爽，想死的心都没了！");
                            });
                    });
                });
            });
        });
    });
}

} // namespace wugo
