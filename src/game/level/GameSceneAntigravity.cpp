#include "game/level/GameSceneAntigravity.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1. 乐乐's clip: he clings to the lamp post 105 and bangs his head
// on the lamp 133 (in "zhuadengfei"); the tie is tied on and gravity fails 202, he hangs on in
// his underpants 245 (the last frame of "lingdaifei", outside the "tuokuzi" loop it starts).
// The boss's clip: 乐乐 on his leg sniggers 81 (in "fly2").
constexpr int kClinging = 105;
constexpr int kBang = 133;
constexpr int kLiftOff = 202;
constexpr int kHangingOn = 245;
constexpr int kSnigger = 81;

// Gravity fails this long after the start.
constexpr double kGravityFails = 15;

// Where a player aims: the lamp post's pole, arm and lamp, the boss's head and belly, 乐乐's head and
// body, the things of the heap.
const SymbolRequirements kGameSceneAntigravityNeeds("GameSceneAntigravity", {
    {.symbol = "mc_gameScene", .children = {"lele", "yangwei", "luyiba", "zawu", "hlj", "ludeng"}},
    {.symbol = "mc_hero",
     .labels = {"standby", "budongfei", "zhuadengfei", "lingdaifei", "tuokuzi", "walk"},
     .minFrames = kHangingOn + 1,
     .frames = {kClinging - 1, kBang - 1, kLiftOff - 1, kHangingOn - 1}},
    {.symbol = "mc_lele_idle", .children = {"head", "body"}},
    {.symbol = "mc_yangwei", .labels = {"standby", "fly"}},
    {.symbol = "mc_luyiba", .labels = {"standby", "fly", "fly2"}, .frames = {kSnigger - 1}},
    {.symbol = "mc_ly_idle", .children = {"head", "belly"}},
    {.symbol = "mc_zawu", .labels = {"standby", "fly"}, .children = {"box", "bin", "ball", "bucket", "bear"}},
    {.symbol = "spr_ludeng", .children = {"pole", "arm", "lamp"}},
});

} // namespace

GameSceneAntigravity::GameSceneAntigravity()
    : LevelRef(CLASS_NAME,
               {"GameSceneAntigravity/tips.xml", "GameSceneAntigravity/sound.xml",
                "GameSceneAntigravity/sound/zhuangyun.mp3", "GameSceneAntigravity/sound/fuqilai.mp3",
                "GameSceneAntigravity/sound/feixing.mp3", "GameSceneAntigravity/sound/chou.mp3",
                "GameSceneAntigravity/sound/a.mp3", "GameSceneAntigravity/GameSceneAntigravity.xml",
                "GameSceneAntigravity/GameSceneAntigravity.bytes", "GameSceneAntigravity/GameSceneAntigravity.atf"}) {}

void GameSceneAntigravity::onInit() {
    addBackground("bgGreen");
    _game = addScene<MovieClip>("mc_gameScene");
    if (!_game) return;
    align(*_game);
    _game->gotoAndPlay(0);

    lele = _game->getChild<MovieClip>("lele");
    yangwei = _game->getChild<MovieClip>("yangwei");
    luyiba = _game->getChild<MovieClip>("luyiba");
    zawu = _game->getChild<MovieClip>("zawu");
    hlj = _game->getChildByName("hlj");
    if (!lele || !yangwei || !luyiba || !zawu || !hlj) {
        log("GameSceneAntigravity: mc_gameScene lacks one of lele, yangwei, luyiba, zawu, hlj; nothing reacts");
        return;
    }
    for (const auto& clip : {lele, yangwei, luyiba, zawu})
        clip->gotoAndPlay("standby");
    hljHome = homeOf(*hlj);

    setTimeout(kGravityFails, [this] { floatAway(); });

    setContainerTouchGroup(*_game);
    setContainerIsNullTouch(*_game);
    // A touch anywhere on the boss reaches his clip, whose name the taps go by.
    luyiba->setTouchGroup(true);
    _game->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneAntigravity::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this);
    if (!t || _isGameOver) return;
    if (t->phase == TouchPhase::Began) {
        const std::string name = touchedName(*t);
        if (name == "ludeng") {
            clingToLamp();
        } else if (name == "luyiba") {
            hugLeg();
        } else if (name == "hlj") {
            hljHome.index = _game->getChildIndex(hlj.get());
            _isCilckHLJ = true;
            _game->setChildIndex(hlj.get(), _game->numChildren());
            setDragEvent(hlj);
        }
    } else if (t->phase == TouchPhase::Ended && _isCilckHLJ) {
        dropTie();
    }
}

void GameSceneAntigravity::dropTie() {
    if (overlaps(*hlj, *lele, *_game)) {
        win();
    } else {
        sendHome(*hlj, hljHome);
        _isCilckHLJ = false;
    }
    removeDragEvent(hlj);
}

void GameSceneAntigravity::flyC(const MovieClipPtr& clip, const std::string& label) {
    clip->setLoop(false);
    clip->gotoAndPlay(label);
}

void GameSceneAntigravity::floatAway() {
    if (_isGameOver) return;
    _isGameOver = true;
    hlj->setVisible(false);
    playEffect(2);
    flyC(lele, "budongfei");
    for (const auto& clip : {yangwei, luyiba, zawu})
        flyC(clip, "fly");
    playEffect(3);
    setTimeout(4, [this] { gameOver(gameOverString1); });
}

void GameSceneAntigravity::clingToLamp() {
    _isGameOver = true;
    hlj->setVisible(false);
    flyC(lele, "zhuadengfei");
    addScript(lele, kClinging, [this] {
        lele->stop(true);
        setTimeout(0.5, [this] {
            lele->playOn(true);
            playEffect(2);
            for (const auto& clip : {yangwei, luyiba, zawu})
                flyC(clip, "fly");
        });
    });
    addScript(lele, kBang, [this] {
        playEffect(4);
        playEffect(3);
    });
    setTimeout(4, [this] { gameOver(gameOverString2); });
}

void GameSceneAntigravity::hugLeg() {
    _isGameOver = true;
    // His left edge, level with his feet: the boss's origin stands 100 above the ground.
    const double x = luyiba->x() - luyiba->width() / 2;
    const double y = luyiba->y() + 100;
    walk(lele, lele, 1, {{"x", x}, {"y", y}}, [this] {
        hlj->setVisible(false);
        lele->setVisible(false);
        luyiba->gotoAndStop("fly2");
        addScript(luyiba, kSnigger, [this] { playEffect(5); });
        setTimeout(2, [this] {
            playEffect(2);
            flyC(yangwei, "fly");
            flyC(luyiba, "fly2");
            flyC(zawu, "fly");
            setTimeout(0.5, [this] { playEffect(3); });
            setTimeout(3, [this] { gameOver(gameOverString3); });
        });
    });
}

void GameSceneAntigravity::win() {
    _isGameOver = true;
    hlj->setVisible(false);
    flyC(lele, "lingdaifei");
    addScript(lele, kLiftOff, [this] {
        playEffect(2);
        for (const auto& clip : {yangwei, luyiba, zawu})
            flyC(clip, "fly");
        removeScript(lele, kLiftOff);
    });
    addScript(lele, kHangingOn, [this] {
        lele->setLoop(true);
        lele->gotoAndPlay("tuokuzi");
        playEffect(5);
        setTimeout(2, [this] { gameWin(gameWinString); });
    });
}

void GameSceneAntigravity::onStop() {
    LevelRef::onStop();
    // Clips run on the display's frames, not on the paused clock: they are held here.
    for (const auto& clip : {_game, luyiba, zawu, yangwei, lele})
        if (clip) clip->stop(true);
}

void GameSceneAntigravity::resume() {
    LevelRef::resume();
    if (_game) _game->playOn();
    // A character still on its first two frames stays as it is.
    for (const auto& clip : {luyiba, zawu, yangwei, lele})
        if (clip && clip->currentFrame() > 1) clip->playOn();
}

} // namespace wugo
