/*
 * Offers three things to touch: a star that wins, a bomb that loses and a box that can be dragged
 * but glides home. onInit builds the scene and sends finished taps by name to onTap, which starts
 * findStar or touchBomb. Both set _ending first, which makes the tap handler ignore whatever
 * follows while effects and timers run on to gameWin or gameOver.
 */
#include "game/level/GameSceneTest.h"

#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {
// What this level looks up in its art.
const SymbolRequirements kGameSceneTestNeeds("GameSceneTest", {
    {.symbol = "spr_game", .children = {"lele", "cheer", "star", "bomb", "box"}},
    {.symbol = "mc_cheer", .labels = {"idle", "play"}, .minFrames = 20},
});
} // namespace

GameSceneTest::GameSceneTest()
    : LevelRef(CLASS_NAME, {"GameSceneTest/sound.xml", "GameSceneTest/tips.xml", "GameSceneTest/sound/ding.mp3",
                            "GameSceneTest/sound/whoosh.mp3", "GameSceneTest/GameSceneTest.xml",
                            "GameSceneTest/GameSceneTest.bytes", "GameSceneTest/GameSceneTest.atf"}) {}

void GameSceneTest::onInit() {
    addBackground("bgGreen");
    _game = createSprite("game");
    // Without the sprite no handler is registered, so the level shows its background and does not
    // react.
    if (!_game) return;
    // The scene is 860 × 1240 authored units, centred on the canvas.
    _game->setPivotX(860 * 0.7 / 2);
    // With the 0.7 scale the pivot comes to (301, 434), the middle of a scene 602 by 868 units in
    // size.
    _game->setPivotY(1240 * 0.7 / 2);
    addChild(_game);
    align(*_game);
    _lele = _game->getChild<MovieClip>("lele");
    _cheer = _game->getChild<MovieClip>("cheer");
    _star = _game->getChildByName("star");
    _bomb = _game->getChildByName("bomb");
    _box = _game->getChildByName("box");
    // The two clips are optional here: each later use checks them again.
    if (_cheer) _cheer->gotoAndStop("idle");
    if (_lele) _lele->gotoAndPlay("stand");

    _game->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) {
        const Touch* t = e.getTouch(_game.get(), TouchPhase::Ended);
        if (!t || !t->target || _ending) return;
        std::string name = t->target->name();
        // A picture without a name of its own answers to its parent's, one level up, so an unnamed
        // image directly inside "star" still counts as the star.
        if (name.empty() && t->target->parent()) name = t->target->parent()->name();
        onTap(name);
    });
    if (_box) {
        // The box's authored place, read before any drag can move it. The drop handler uses it as
        // the end of the 0.3 second glide.
        _boxX = _box->x();
        _boxY = _box->y();
        // A drop anywhere sends the box home: there is nothing to put it on.
        setDragEvent(_box, [this](DisplayObject& box) {
            playEffect(5);
            animate(box.self(), 0.3, {{"x", _boxX}, {"y", _boxY}}, "easeOut");
        });
    }
}

void GameSceneTest::onTap(const std::string& name) {
    if (name == "star") {
        findStar();
    } else if (name == "bomb") {
        touchBomb();
    }
}

void GameSceneTest::findStar() {
    _ending = true;
    playEffect(1);
    // Without the cheering clip no completion would ever arrive, so the win is declared at once.
    if (!_cheer) {
        gameWin("测试通过：你找到了星星！");
        return;
    }
    // The script and the completion handler are attached before the clip starts. Frame 20 is also
    // why the art requirements ask for at least 20 frames.
    addScript(_cheer, 20, [this] { playEffect(4); });
    _cheer->setOnComplete([this] { setTimeout(0.5, [this] { gameWin("测试通过：你找到了星星！"); }); });
    _cheer->gotoAndPlay("play");
}

void GameSceneTest::touchBomb() {
    _ending = true;
    playEffect(2);
    // The explosion is decoration: if its clip cannot be made, the ending goes on without it.
    if (auto boom = createCommonMovieClip("boom")) {
        boom->setX(_bomb->x());
        boom->setY(_bomb->y());
        _game->addChild(boom);
    }
    _bomb->setVisible(false);
    // Where the hero stood is where hitManDie plays, and its callback ends the level. Without a
    // hero the position falls back to (0, 0).
    const double x = _lele ? _lele->x() : 0, y = _lele ? _lele->y() : 0;
    if (_lele) _lele->setVisible(false);
    hitManDie(_game, x, y, true, [this] { gameOver("测试失败：炸弹碰不得！"); }, -28, -49);
}

} // namespace wugo
