#include "game/level/GameSceneFlyBroom.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts (counted from 1) and where they fall in the clips (from 0): 乐乐 slips at the end
// of his run 92 and lies on the ground 105 (in "shuai"), held on index 105; the thief is out of
// sight 85 ("run"); the passer-by lets go of the blade 84 ("fazhao"), held on index 84; the blade
// starts to whirl 15 ("fry") and strikes 乐乐 71 ("frying").
constexpr int kSlips = 92;
constexpr int kLies = 105;
constexpr int kThiefGone = 85;
constexpr int kBladeThrown = 84;
constexpr int kWhirls = 15;
constexpr int kStrikes = 71;

// Every thing the player taps or drops the hair on has a named part where a player aims: 乐乐's
// head, the passer-by's body (his head lies under the hair), the knot in the stick.
const SymbolRequirements kGameSceneFlyBroomNeeds("GameSceneFlyBroom", {
    {.symbol = "spr_game", .children = {"lele", "meinv", "xiaotou", "yellowMan", "toufa", "feibiao", "mugun", "cloud"}},
    {.symbol = "mc_hero", .labels = {"normal", "run", "shuai", "die", "qifei", "frygo", "fryback"},
     .minFrames = kLies + 1, .frames = {kSlips - 1, kLies - 1, kLies}, .children = {"head"}},
    {.symbol = "mc_meinv", .labels = {"cry", "happy"}},
    {.symbol = "mc_xiaotou", .labels = {"normal", "run"}, .minFrames = kThiefGone, .frames = {kThiefGone - 1}},
    {.symbol = "mc_yellowMan", .labels = {"normal", "guangtou", "fazhao"}, .minFrames = kBladeThrown + 1,
     .frames = {kBladeThrown - 1, kBladeThrown}, .children = {"body", "head"}},
    {.symbol = "mc_feibiao", .labels = {"fry", "frying"}, .minFrames = kStrikes,
     .frames = {kWhirls - 1, kStrikes - 1}},
    {.symbol = "mc_mugun", .labels = {"normal", "faguang"}, .children = {"knot"}},
});

} // namespace

GameSceneFlyBroom::GameSceneFlyBroom()
    : LevelRef(CLASS_NAME, {"GameSceneFlyBroom/tips.xml", "GameSceneFlyBroom/sound.xml",
                            "GameSceneFlyBroom/sound/zhaidao.mp3", "GameSceneFlyBroom/sound/shoushang.mp3",
                            "GameSceneFlyBroom/sound/huixuan.mp3", "GameSceneFlyBroom/sound/huadao.mp3",
                            "GameSceneFlyBroom/GameSceneFlyBroom.xml", "GameSceneFlyBroom/GameSceneFlyBroom.bytes",
                            "GameSceneFlyBroom/GameSceneFlyBroom.atf"}) {}

void GameSceneFlyBroom::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    centrePivot(*_game);
    align(*_game, none, none, none, none, 0, -130 * 0.7);

    lele = _game->getChild<MovieClip>("lele");
    meinv = _game->getChild<MovieClip>("meinv");
    xiaotou = _game->getChild<MovieClip>("xiaotou");
    yellowMan = _game->getChild<MovieClip>("yellowMan");
    toufa = _game->getChild<MovieClip>("toufa");
    feibiao = _game->getChild<MovieClip>("feibiao");
    mugun = _game->getChild<MovieClip>("mugun");
    if (!lele || !meinv || !xiaotou || !yellowMan || !toufa || !feibiao || !mugun) {
        log("GameSceneFlyBroom: spr_game lacks a part of the scene; nothing reacts");
        return;
    }
    // 乐乐, the passer-by and the stick answer as one thing wherever they are touched.
    lele->setTouchGroup(true);
    yellowMan->setTouchGroup(true);
    mugun->setTouchGroup(true);

    lele->gotoAndPlay("normal");
    meinv->gotoAndPlay("cry");
    xiaotou->gotoAndPlay("normal");
    yellowMan->gotoAndPlay("normal");
    mugun->gotoAndPlay("normal");
    feibiao->setVisible(false);
    // Invisible, but a touch on the passer-by's head takes hold of it.
    toufa->setAlpha(0);
    tfPoint = {toufa->x(), toufa->y()};

    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    setDragEvent(
        toufa, [this](DisplayObject&) { onHairDrop(); }, {}, [this] { onHairMove(); });
}

void GameSceneFlyBroom::onHairMove() {
    if (toufa->x() == tfPoint.x && toufa->y() == tfPoint.y) return;
    isMove = true;
    toufa->setAlpha(1);
    yellowMan->gotoAndPlay("guangtou");
}

void GameSceneFlyBroom::onHairDrop() {
    if (isOver || !isMove) return;
    if (overlaps(*toufa, *mugun, *_game)) {
        broom();
        return;
    }
    animate(toufa, 0.3, {{"x", tfPoint.x}, {"y", tfPoint.y}});
    setTimeout(0.3, [this] {
        yellowMan->gotoAndPlay("normal");
        toufa->setAlpha(0);
    });
}

void GameSceneFlyBroom::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Began);
    if (isOver || !t || !t->target || !lele) return;
    std::string name = t->target->name();
    if (name.empty() && t->target->parent()) name = t->target->parent()->name();
    if (name == "lele") {
        touchLele();
    } else if (name == "yellowMan") {
        touchYellowMan();
    } else if (name == "mugun") {
        touchMugun();
    }
}

// The hair on the stick makes a flying broom: 乐乐 flies after the thief and brings the loot back.
void GameSceneFlyBroom::broom() {
    isOver = true;
    toufa->setVisible(false);
    playEffect(5);
    mugun->gotoAndPlay("faguang");
    setTimeout(1.2, [this] {
        playEffect(1);
        mugun->setVisible(false);
        xiaotou->gotoAndPlay("run");
        lele->gotoAndPlay("frygo");
        lele->setY(lele->y() - 100);
        addScript(xiaotou, kThiefGone, [this] { xiaotou->setVisible(false); });
        _game->setChildIndex(lele.get(), _game->getChildIndex(xiaotou.get()));
        animate(lele, 1, {{"x", 700 * 0.7}, {"y", lele->y() + 20 * 0.7}});
        setTimeout(2.5, [this] {
            lele->setY(lele->y() + 100);
            lele->gotoAndPlay("fryback");
            playEffect(1);
            _game->setChildIndex(lele.get(), _game->getChildIndex(yellowMan.get()));
            animate(lele, 1.2, {{"x", 90 * 0.7}})->onComplete([this] {
                if (hasLeft()) return;
                setTimeout(0.3, [this] {
                    meinv->gotoAndPlay("happy");
                    playEffect(8);
                    setTimeout(0.3, [this] { gameWin("小毛贼，哪里跑！"); });
                });
            });
        });
    });
}

// 乐乐 runs after the thief, slips and falls.
void GameSceneFlyBroom::touchLele() {
    isOver = true;
    toufa->setVisible(false);
    lele->gotoAndPlay("run");
    addScript(lele, kSlips, [this] {
        lele->setX(lele->x() + 50);
        lele->setY(lele->y() - 50);
        playEffect(2);
        // Played without restarting nested clips; 乐乐's clip has none, so a plain play does it.
        lele->gotoAndPlay("shuai");
        addScript(lele, kLies, [this] {
            lele->gotoAndStop(kLies);
            _game->setChildIndex(lele.get(), _game->getChildIndex(xiaotou.get()));
            animate(lele, 0.3, {{"x", lele->x() + 100}})->onComplete([this] {
                if (hasLeft()) return;
                lele->setX(lele->x() - 70);
                lele->gotoAndPlay("die");
                setTimeout(0.3, [this] { gameOver("少年，看你有点虚啊！"); });
            });
        });
    });
}

// The passer-by throws a whirling blade that fells 乐乐.
void GameSceneFlyBroom::touchYellowMan() {
    isOver = true;
    toufa->setVisible(false);
    yellowMan->gotoAndPlay("fazhao");
    addScript(yellowMan, kBladeThrown, [this] {
        yellowMan->gotoAndStop(kBladeThrown);
        feibiao->setVisible(true);
        playEffect(3);
        feibiao->setLoop(false);
        feibiao->gotoAndPlay("fry");
        addScript(feibiao, kWhirls, [this] { feibiao->gotoAndPlay("frying"); });
        addScript(feibiao, kStrikes, [this] {
            feibiao->setVisible(false);
            lele->setX(-100 * 0.7);
            playEffect(6);
            lele->gotoAndStop("die");
            playEffect(9);
            setTimeout(0.3, [this] { gameOver("英雄也有失手的时候！"); });
        });
    });
}

// 乐乐 tries to fly on the bare stick and crashes.
void GameSceneFlyBroom::touchMugun() {
    isOver = true;
    toufa->setVisible(false);
    mugun->setVisible(false);
    lele->gotoAndPlay("qifei");
    auto bubble = createDialog("blue", "起飞！", 23, true);
    if (bubble) {
        bubble->setX(300 * 0.7);
        bubble->setY(600 * 0.7);
        _game->addChild(bubble);
    }
    setTimeout(1, [this, bubble] {
        if (bubble) bubble->removeFromParent();
        lele->gotoAndPlay("shuai");
        playEffect(4);
        addScript(lele, kLies, [this] {
            playEffect(7);
            lele->gotoAndStop(kLies);
            setTimeout(0.3, [this] { gameOver("你以为你是哈利波特啊？"); });
        });
    });
}

} // namespace wugo
