/*
 * Plays a fortune-teller scene in which the button pressed in her dialog picks one of four
 * endings. Button events bubble up to onTriggered, which hands over to a single handler; each
 * handler sets _isOver first, so the first choice is final. The handlers then run on timers,
 * tweens and frame scripts, with several timers started side by side, so their delays have to be
 * read against each other. Love, wealth and health lead to gameOver, and closing the dialog is the
 * one way to gameWin. _bubble holds the hero's current speech between the step that shows it and
 * the step that removes it.
 */
#include "game/level/GameScenePrecog.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Event.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts of the endings (counted from 1) and where they sit in the clips (from 0):
// the witch's last blown kiss 128, the hero's handed-over money 138, the witch picking up her
// ball 163 and letting it fly 171, the hero down after the blow 93.
constexpr int kKissDone = 128;
constexpr int kMoneyGiven = 138;
constexpr int kBallTaken = 163;
constexpr int kBallThrown = 171;
constexpr int kManDown = 93;

const SymbolRequirements kGameScenePrecogNeeds("GameScenePrecog", {
    {.symbol = "spr_game", .children = {"man", "wupo", "dialog", "ball"}},
    {.symbol = "mc_man", .labels = {"normal", "haipa", "cry", "getMoney", "getMoney2", "buxing", "hit", "laught"},
     .minFrames = 139, .frames = {kMoneyGiven - 1, kManDown - 1}},
    {.symbol = "mc_wupo", .labels = {"normal", "love", "flyheart", "laught", "getMoney", "angry", "unhappy"},
     .minFrames = 172, .frames = {kKissDone - 1, kBallTaken - 1, kBallThrown - 1}},
    {.symbol = "mc_dialog", .labels = {"normal", "aiqing", "caiyun", "caiyun2", "jiankang"},
     .children = {"aiqing", "caiyun", "jiankang", "closeRect"}},
});

} // namespace

GameScenePrecog::GameScenePrecog()
    : LevelRef(CLASS_NAME, {"GameScenePrecog/tips.xml", "GameScenePrecog/sound.xml", "GameScenePrecog/sound/kiss.mp3",
                            "GameScenePrecog/sound/hit.mp3", "GameScenePrecog/sound/heng.mp3",
                            "GameScenePrecog/GameScenePrecog.xml", "GameScenePrecog/GameScenePrecog.bytes",
                            "GameScenePrecog/GameScenePrecog.atf"}) {}

void GameScenePrecog::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    // Without the sprite nothing is registered, so no button has an effect.
    if (!_game) return;
    _game->setPivotX(_game->width() / 2);
    _game->setPivotY(0);
    align(*_game, none, none, 115, none, 40, none);

    _man = _game->getChild<MovieClip>("man");
    _wupo = _game->getChild<MovieClip>("wupo");
    _dialog = _game->getChild<MovieClip>("dialog");
    _ball = _game->getChildByName("ball");
    if (!_man) log("GameScenePrecog: spr_game has no clip 'man'");
    if (!_wupo) log("GameScenePrecog: spr_game has no clip 'wupo'");
    if (!_dialog) log("GameScenePrecog: spr_game has no clip 'dialog'");
    if (!_ball) log("GameScenePrecog: spr_game has no 'ball'");
    if (_man) _man->gotoAndPlay("normal");
    if (_wupo) _wupo->gotoAndPlay("normal");
    // The dialog is held on its opening page; the reading handlers move it to the page of the
    // chosen topic.
    if (_dialog) _dialog->gotoAndStop("normal");

    // Every button of the scene raises "triggered" with its name, which bubbles up to here.
    on<Event>(EventType::Triggered, [this](Event& e) { onTriggered(e.data()); });
}

// A name that matches none of the four buttons is ignored and leaves the choice open.
void GameScenePrecog::onTriggered(const std::string& name) {
    if (_isOver) return;
    if (name == "aiqing") {
        readLove();
    } else if (name == "caiyun") {
        readWealth();
    } else if (name == "jiankang") {
        readHealth();
    } else if (name == "closeRect") {
        closeDialog();
    }
}

// Places the bubble at the hero's position, shifted right by half his width and up by his full
// height. The caller keeps the returned pointer to take the bubble down later; it may be null, or
// a bubble that was never added because the sprite is missing.
GameScenePrecog::MovieClipPtr GameScenePrecog::heroBubble(const std::string& text, double size) {
    auto bubble = createDialog("green", text, size, true);
    if (!bubble || !_game) return bubble;
    if (_man) {
        bubble->setX(_man->x() + _man->width() / 2);
        bubble->setY(_man->y() - _man->height());
    }
    _game->addChild(bubble);
    return bubble;
}

// Takes the pointer by reference so that the caller's copy is cleared too. A null bubble is
// accepted, so a step may call this whether or not one was shown.
void GameScenePrecog::removeBubble(MovieClipPtr& bubble) {
    if (bubble) bubble->removeFromParent();
    bubble.reset();
}

// Love: she falls for him, comes over blowing kisses, and he weeps.
void GameScenePrecog::readLove() {
    _isOver = true;
    if (_dialog) _dialog->gotoAndStop("aiqing");
    setTimeout(0.4, [this] {
        _bubble = heroBubble("真的？", 28);
        playEffect(5);
    });
    setTimeout(2, [this] {
        if (_dialog) _dialog->setVisible(false);
        if (!_wupo) return;
        // The two numbers multiply to the length of the tween below: 0.15 times 8 is 1.2 seconds,
        // and further down 0.15 times 6 is 0.9. Change them together, or the walking and the
        // movement no longer end at the same time.
        setRunAction(_wupo, 0.15, 8);
        animate(_wupo, 1.2, {{"x", _wupo->x() + 385 * 0.7}, {"y", _wupo->y() + 70 * 0.7}})->onComplete([this] {
            removeBubble(_bubble);
            // She moves to the place right after the hero in the child order, so that she is drawn
            // in front of him when she comes close.
            if (_man && _game) _game->setChildIndex(_wupo.get(), _game->getChildIndex(_man.get()) + 1);
            _wupo->gotoAndPlay("love");
            setRunAction(_wupo, 0.15, 6);
            // She stops 147 units to the right of him and 7 above his y. Without a hero she stays
            // where she is.
            const double tx = _man ? _man->x() + 210 * 0.7 : _wupo->x();
            const double ty = _man ? _man->y() - 10 * 0.7 : _wupo->y();
            animate(_wupo, 0.9, {{"x", tx}, {"y", ty}})->onComplete([this] {
                auto said = createDialog("orange", "老娘以后就是\n你的人了!", 22, true);
                if (said && _game) {
                    said->setX(_wupo->x() - _wupo->width());
                    said->setY(_wupo->y() - _wupo->height());
                    _game->addChild(said);
                }
                if (_man) _man->gotoAndPlay("haipa");
                // Set before "flyheart" starts 1.5 seconds later, because reaching this frame is
                // what brings on his tears and the caption.
                addScript(_wupo, kKissDone, [this] {
                    playEffect(2);
                    if (_man) _man->gotoAndPlay("cry");
                    setTimeout(2, [this] { gameOver("快走开/(ㄒoㄒ)/~~，这是桃花劫来的吧！"); });
                });
                // This bubble is a local captured by the timer, which keeps it alive until it is
                // taken down; _bubble has already been cleared by then.
                setTimeout(1.5, [this, said] {
                    if (said) said->removeFromParent();
                    _wupo->setLoop(false);
                    _wupo->gotoAndPlay("flyheart");
                    playEffect(7);
                });
            });
        });
    });
}

// Wealth: a remedy for his bad luck costs all his money, and she runs off with it.
void GameScenePrecog::readWealth() {
    _isOver = true;
    if (_dialog) _dialog->gotoAndStop("caiyun");
    setTimeout(1.5, [this] {
        playEffect(9);
        _bubble = heroBubble("什么？快告诉我解决方法", 24);
    });
    // At 3.5 seconds the second page appears and the script for the handed-over money is set. The
    // clip that reaches that frame starts only at 5 seconds, from the last timer of this method,
    // so the script is there in time.
    setTimeout(3.5, [this] {
        if (_dialog) _dialog->gotoAndStop("caiyun2");
        removeBubble(_bubble);
        addScript(_man, kMoneyGiven, [this] {
            setTimeout(1, [this] {
                setRunAction(_man, 0.2, 6);
                // He walks 46.2 units left and 130.2 up from where he stands, in the same 1.2
                // seconds as the run action's 0.2 times 6.
                animate(_man, 1.2, {{"x", _man->x() - 66 * 0.7}, {"y", _man->y() - 186 * 0.7}})->onComplete([this] {
                    if (_dialog) _dialog->setVisible(false);
                    _man->gotoAndStop("getMoney2");
                    if (_wupo) _wupo->gotoAndPlay("laught");
                    playEffect(8);
                    setTimeout(1.5, [this] {
                        // Looping was switched off for "getMoney" and must be on again for "haipa"
                        // to repeat.
                        _man->setLoop(true);
                        _man->gotoAndPlay("haipa");
                        playEffect(3);
                        if (_wupo) {
                            _wupo->gotoAndStop("getMoney");
                            setRunAction(_wupo, 0.1, 10);
                            // The target is a fixed x and not an offset: 602 plus her width, so
                            // 702 when she is 100 wide.
                            animate(_wupo, 1, {{"x", 860 * 0.7 + _wupo->width()}})->onComplete([this] {
                                setTimeout(1, [this] { gameOver("给我回来！你这个骗子！"); });
                            });
                        } else {
                            // Two seconds match the other branch, where a one-second run is
                            // followed by a one-second wait.
                            setTimeout(2, [this] { gameOver("给我回来！你这个骗子！"); });
                        }
                        // His tears begin as her one-second run ends, a second before the caption.
                        setTimeout(1, [this] {
                            playEffect(2);
                            _man->gotoAndPlay("cry");
                        });
                    });
                });
            });
        });
    });
    // Counted from the button press, not from the second page, which leaves 1.5 seconds to read
    // that page.
    setTimeout(5, [this] {
        if (!_man) return;
        _man->setLoop(false);
        _man->gotoAndPlay("getMoney");
    });
}

// Health: he scoffs at her, and her crystal ball finds his head.
void GameScenePrecog::readHealth() {
    _isOver = true;
    if (_dialog) _dialog->gotoAndStop("jiankang");
    setTimeout(1.5, [this] {
        playEffect(11);
        if (_man) _man->gotoAndStop("buxing");
        _bubble = heroBubble("鬼才信你咧！", 24);
    });
    // Three seconds in, both move at once: he steps forward while she plays "angry", and the
    // scripts on her clip time the throw.
    setTimeout(3, [this] {
        if (_dialog) _dialog->setVisible(false);
        removeBubble(_bubble);
        if (!_man) return;
        // His destination is worked out before the tween starts, since his position changes during
        // it. The throw reuses the same point as its aim.
        const double px = _man->x() + 147 * 0.7, py = _man->y() + 95 * 0.7;
        setRunAction(_man, 0.25, 4);
        animate(_man, 1, {{"x", px}, {"y", py}});
        if (_wupo) {
            _wupo->setLoop(false);
            _wupo->gotoAndPlay("angry");
        }
        // The ball on the table is a separate object, hidden from the moment she picks it up until
        // script 171 shows it in flight.
        addScript(_wupo, kBallTaken, [this] {
            if (_ball) _ball->setVisible(false);
        });
        addScript(_wupo, kBallThrown, [this, px, py] {
            playEffect(6);
            if (!_ball) return;
            _ball->setVisible(true);
            // The flight starts 31.5 units right of the ball's resting place and 25.2 below it.
            _ball->setX(_ball->x() + 45 * 0.7);
            _ball->setY(_ball->y() + 36 * 0.7);
            // The aim is 56 units left of his destination and one hero's height above it, about
            // the level of his head.
            animate(_ball, 0.3, {{"x", px - 80 * 0.7}, {"y", py - _man->height()}})->onComplete([this] {
                // The rebound is measured from the point of impact, so it can only be started once
                // the first flight is complete: 21 units left and 126 down.
                animate(_ball, 0.2, {{"x", _ball->x() - 30 * 0.7}, {"y", _ball->y() + 180 * 0.7}});
                playEffect(4);
                playEffect(10);
                _man->setLoop(false);
                _man->gotoAndPlay("hit");
            });
        });
        // Set before the throw, so it is waiting when "hit" brings the clip to this frame; the
        // caption follows 1.4 seconds later.
        addScript(_man, kManDown, [this] {
            setTimeout(1.4, [this] { gameOver("果然是血光之灾啊！"); });
        });
    });
}

// The way out: he laughs the whole thing off and strolls away.
void GameScenePrecog::closeDialog() {
    _isOver = true;
    if (_dialog) _dialog->setVisible(false);
    if (_wupo) _wupo->gotoAndPlay("unhappy");
    playEffect(9);
    if (_man) _man->gotoAndPlay("laught");
    // The bubble stays for two seconds, until the timer that also sends him off.
    _bubble = heroBubble("麻麻说算命都是骗人的~~", 24);
    setTimeout(1, [this] { playEffect(5); });
    setTimeout(2, [this] {
        removeBubble(_bubble);
        // The win normally waits for the end of his walk, so without a hero it is called here
        // instead.
        if (!_man) {
            gameWin("平平安安就是福！");
            return;
        }
        setRunAction(_man);
        // He walks to x 602 plus half his width, 642 for a width of 80, and ends 105 units lower
        // than he started.
        animate(_man, 2, {{"x", 860 * 0.7 + _man->width() / 2}, {"y", _man->y() + 150 * 0.7}})->onComplete([this] {
            gameWin("平平安安就是福！");
        });
    });
}

} // namespace wugo
