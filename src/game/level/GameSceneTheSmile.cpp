#include "game/level/GameSceneTheSmile.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/Stage.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1: the slap lands 30 (in "hit"), the hair lies on the floor 130
// (the end of "drop"), she has stepped out of her painting 136 and her walk cycle ends 150
// (both in "gotoWc"). The walk loops back to frame 136 (from 0), the first step after it.
constexpr int kSlap = 30;
constexpr int kHairDown = 130;
constexpr int kOutOfPainting = 136;
constexpr int kWalkEnd = 150;
constexpr int kWalkLoop = 136;

// The tap line lies this far above the point the rule takes from the Mona Lisa.
constexpr double kHairLine = 30;

// Where a player aims: her hair above the tap line, her face and hands below it, the sign's icon.
const SymbolRequirements kGameSceneTheSmileNeeds("GameSceneTheSmile", {
    {.symbol = "mc_gameScene", .children = {"MonaLisa", "lele", "handSome", "hua", "wc", "zi"}},
    {.symbol = "mc_MonaLisa",
     .labels = {"standby", "gotoWc", "drop", "jianxiao", "hit", "smile"},
     .minFrames = kWalkEnd,
     .frames = {kSlap - 1, kHairDown - 1, kOutOfPainting - 1, kWalkEnd - 1, kWalkLoop},
     .children = {"hair", "face", "hands"}},
    {.symbol = "mc_hero", .labels = {"standby", "xia", "xiadao", "smile"}},
    {.symbol = "spr_wc", .children = {"icon"}},
});

} // namespace

GameSceneTheSmile::GameSceneTheSmile()
    : LevelRef(CLASS_NAME, {"GameSceneTheSmile/tips.xml", "GameSceneTheSmile/sound.xml",
                            "GameSceneTheSmile/sound/weixiao.mp3", "GameSceneTheSmile/sound/pa.mp3",
                            "GameSceneTheSmile/sound/nvshengxiao.mp3", "GameSceneTheSmile/sound/nven.mp3",
                            "GameSceneTheSmile/sound/jingya.mp3", "GameSceneTheSmile/GameSceneTheSmile.xml",
                            "GameSceneTheSmile/GameSceneTheSmile.bytes", "GameSceneTheSmile/GameSceneTheSmile.atf"}) {}

void GameSceneTheSmile::onInit() {
    addBackground("bgGreen");
    _scene = addScene<MovieClip>("mc_gameScene");
    if (!_scene) return;
    align(*_scene);
    _scene->gotoAndPlay(0);

    mona = _scene->getChild<MovieClip>("MonaLisa");
    lele = _scene->getChild<MovieClip>("lele");
    handsome = _scene->getChildByName("handSome");
    hua = _scene->getChildByName("hua");
    wc = _scene->getChildByName("wc");
    zi = _scene->getChildByName("zi");
    if (!mona || !lele || !handsome || !hua || !wc || !zi) {
        log("GameSceneTheSmile: mc_gameScene lacks one of MonaLisa, lele, handSome, hua, wc, zi; nothing reacts");
        return;
    }
    mona->gotoAndPlay("standby");
    lele->gotoAndPlay("standby");
    zi->setVisible(false);
    handsomeHome = homeOf(*handsome);
    handsome->setTouchable(true);
    // A touch anywhere on her reaches the clip, whose name the taps go by.
    mona->setTouchGroup(true);

    setContainerTouchGroup(*_scene);
    setContainerIsNullTouch(*_scene);
    _scene->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneTheSmile::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this);
    if (isGameOver || !t || !t->target) return;
    if (t->phase == TouchPhase::Began) {
        const std::string& name = t->target->name();
        if (name == "handSome") {
            _isCilckHandSome = true;
            _scene->setChildIndex(handsome.get(), _scene->numChildren());
            setDragEvent(handsome);
        } else if (name == "MonaLisa") {
            isGameOver = true;
            const double line = mona->localToGlobal({mona->x(), mona->y()}).y - kHairLine;
            if (t->previousGlobalY <= line)
                hairDrops();
            else
                giggle();
        } else if (name == "wc") {
            gotoWc();
        }
    } else if (t->phase == TouchPhase::Ended && _isCilckHandSome) {
        dropHandsome();
    }
}

void GameSceneTheSmile::dropHandsome() {
    if (overlaps(*handsome, *hua, *_scene)) {
        win();
    } else {
        sendHome(*handsome, handsomeHome);
        _isCilckHandSome = false;
    }
    removeDragEvent(handsome);
}

void GameSceneTheSmile::afterSound(int rowId, Fn then) {
    const int id = playEffect(rowId, then);
    // A sound that cannot play never finishes: the ending goes on at once instead of waiting.
    if (id < 0 || !getSoundChannel(id)) {
        log("GameSceneTheSmile: sound row " + std::to_string(rowId) + " does not play, the ending goes on");
        then();
    }
}

void GameSceneTheSmile::win() {
    isGameOver = true;
    handsome->setX(hua->x() + hua->width() / 2);
    handsome->setY(hua->y() + hua->height() / 2);
    mona->gotoAndPlay("smile");
    playEffect(1);
    setTimeout(1, [this] {
        playEffect(2);
        lele->gotoAndPlay("smile");
    });
    setTimeout(3, [this] { gameWin(gameWinString); });
}

void GameSceneTheSmile::hairDrops() {
    mona->gotoAndPlay("drop");
    playEffect(3);
    lele->gotoAndStop("xia");
    playEffect(4);
    addScript(mona, kHairDown, [this] {
        mona->stop();
        lele->gotoAndStop("xiadao");
        setTimeout(3, [this] { gameOver(gameOverString1); });
    });
}

void GameSceneTheSmile::giggle() {
    mona->gotoAndPlay("jianxiao");
    afterSound(5, [this] { mona->gotoAndPlay("hit"); });
    addScript(mona, kSlap, [this] {
        lele->setVisible(false);
        playEffect(8);
        playEffect(6);
        hitManDie(_scene, lele->x() + 100, lele->y(), true, {}, 0, 0, true, {});
        mona->stop(true); // she and every clip inside her stand still
        setTimeout(3, [this] { gameOver(gameOverString2); });
    });
}

void GameSceneTheSmile::gotoWc() {
    isGameOver = true;
    afterSound(9, [this] {
        zi->setVisible(true);
        mona->gotoAndStop("gotoWc");
        setTimeout(0.5, [this] {
            mona->gotoAndPlay("gotoWc");
            addScript(mona, kOutOfPainting, [this] {
                removeScript(mona, kOutOfPainting);
                lele->gotoAndStop("xia");
                // The width of everything on the stage, not of the screen: she walks out of sight.
                const double away = stage() ? stage()->width() : stageWidth();
                animate(mona, 2, {{"x", away}})->onComplete([this] {
                    playEffect(7);
                    lele->gotoAndStop("xiadao");
                    setTimeout(4, [this] { gameOver(gameOverString3); });
                });
            });
            addScript(mona, kWalkEnd, [this] { mona->gotoAndPlay(kWalkLoop); });
        });
    });
}

} // namespace wugo
