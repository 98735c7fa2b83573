/*
 * Turns the touches of one level into one of four scripted endings, each a chain of tweens, timers
 * and frame scripts that finishes in gameWin or gameOver. Every ending raises _isGameOver first
 * and onTouch ignores input from then on, so only one chain is ever started. Clips the art lacks
 * are logged in onInit and stay null, which is why the endings test them and take a shorter path.
 * Frame numbers come in two counts: addScript counts from 1 and the goto calls from 0, so script
 * 43 sits on frame 42 of the requirements list.
 */
#include "game/level/GameSceneMosquitoes.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

#include <cmath>

namespace wugo {

using namespace engine;

namespace {
// What this scene takes from its library (frames 0-based; frame scripts n fire on frame n − 1).
const SymbolRequirements kGameSceneMosquitoesNeeds("GameSceneMosquitoes",
                                {
                                    {.symbol = "mc_gameScene",
                                     .children = {"wenzi", "tent", "pikman", "frog", "pai", "shachongji", "cao1",
                                                  "cao2"}},
                                    {.symbol = "mc_wenzi",
                                     .labels = {"standby", "maohuo", "xixue", "eat"},
                                     .minFrames = 96,
                                     .frames = {95}},
                                    {.symbol = "mc_tent", .labels = {"standby", "action"}},
                                    // Where a player aims at the tent: the door shows beside the
                                    // hero, the roof behind his head.
                                    {.symbol = "spr_tent", .children = {"roof", "door"}},
                                    {.symbol = "mc_pikman",
                                     .labels = {"standby", "pen", "dao", "pai", "pai1", "pai2", "smile"},
                                     .minFrames = 171,
                                     .frames = {42, 65, 109, 142, 145, 149, 168, 170}},
                                    {.symbol = "mc_frog", .labels = {"standby", "open"}, .minFrames = 2, .frames = {1}},
                                    {.symbol = "mc_pai", .labels = {"standby", "dian"}, .children = {"light"}},
                                });
} // namespace

GameSceneMosquitoes::GameSceneMosquitoes()
    : LevelRef(CLASS_NAME,
               {"GameSceneMosquitoes/tips.xml", "GameSceneMosquitoes/sound.xml", "GameSceneMosquitoes/sound/tian.mp3",
                "GameSceneMosquitoes/sound/penwu.mp3", "GameSceneMosquitoes/sound/huangdong.mp3",
                "GameSceneMosquitoes/sound/guagua.mp3", "GameSceneMosquitoes/sound/du.mp3",
                "GameSceneMosquitoes/sound/bakai.mp3", "GameSceneMosquitoes/GameSceneMosquitoes.xml",
                "GameSceneMosquitoes/GameSceneMosquitoes.bytes", "GameSceneMosquitoes/GameSceneMosquitoes.atf"}) {}

// Without the scene clip the method returns before the touch listener exists, so the level shows
// its background and reacts to nothing. A missing child is only logged, and the level still runs.
void GameSceneMosquitoes::onInit() {
    addBackground("bgGreen");
    _scene = addScene<MovieClip>("mc_gameScene");
    if (!_scene) return;
    align(*_scene);

    _wenzi = _scene->getChild<MovieClip>("wenzi");
    _tent = _scene->getChild<MovieClip>("tent");
    _pikman = _scene->getChild<MovieClip>("pikman");
    _frog = _scene->getChild<MovieClip>("frog");
    _pai = _scene->getChild<MovieClip>("pai");
    if (!_wenzi) log("GameSceneMosquitoes: no wenzi");
    if (!_tent) log("GameSceneMosquitoes: no tent");
    if (!_pikman) log("GameSceneMosquitoes: no pikman");
    if (!_frog) log("GameSceneMosquitoes: no frog");
    if (!_pai) log("GameSceneMosquitoes: no pai");

    if (_pai) {
        _pai->gotoAndPlay("standby");
        // The swatter's light stays hidden until swing() shows it for the blow.
        if (auto light = _pai->getChildByName("light")) light->setVisible(false);
    }
    if (_frog) _frog->gotoAndPlay("standby");
    if (_wenzi) _wenzi->gotoAndPlay("standby");
    if (_pikman) _pikman->gotoAndPlay("standby");
    if (_tent) _tent->gotoAndStop("standby");

    setContainerTouchGroup(*_scene);
    setContainerIsNullTouch(*_scene);
    // The mosquito has no reaction of its own in onTouch, so it is kept from taking touches.
    if (_wenzi) _wenzi->setTouchable(false);

    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

DisplayObjectPtr GameSceneMosquitoes::sceneChild(const std::string& name) const {
    DisplayObjectPtr child = _scene ? _scene->getChildByName(name) : nullptr;
    if (!child) log("GameSceneMosquitoes: no " + name);
    return child;
}

// A touch on the door inside the tent climbs from layer to layer until the parent is the scene
// clip, and yields "tent". A target outside the scene clip gives its own name, and null gives an
// empty string, which matches no case in onTouch.
std::string GameSceneMosquitoes::touchedName(const DisplayObject* target) const {
    // A touch on a clip lands on one of its layers: climb to the scene's child it belongs to.
    for (const DisplayObject* o = target; o; o = o->parent()) {
        if (_scene && o->parent() == _scene.get()) return o->name();
    }
    return target ? target->name() : std::string();
}

// A swipe is put together over three phases: Began notes which tuft was pressed, Moved records a
// long enough step in that tuft's direction, and Ended wins or forgets the press. The tent, the
// spray and the swatter need no swipe and start their endings on Began.
void GameSceneMosquitoes::onTouch(TouchEvent& e) {
    const Touch* touch = e.getTouch(this);
    if (!touch || _isGameOver) return;
    switch (touch->phase) {
    case TouchPhase::Began: {
        const std::string name = touchedName(touch->target.get());
        if (name == "cao1") {
            _isClickCao1 = true;
        } else if (name == "cao2") {
            _isClickCao2 = true;
        } else if (name == "tent") {
            tentEnding();
        } else if (name == "shachongji") {
            sprayEnding();
        } else if (name == "pai") {
            swatterEnding();
        }
        break;
    }
    case TouchPhase::Moved: {
        // Only one step of more than 10 units counts, measured from the last move seen (of any
        // touch): a slow swipe never parts the grass. NaN before the first move: no comparison holds.
        const double x = touch->globalX;
        // The right tuft needs a step to the right and the left one a step to the left. Pressing
        // cao2 and going from 300 to 312 in one move counts; going 300, 306, 312 makes two steps
        // of 6 and does not.
        if (x - oldx > 10 && _isClickCao2) _isCao2 = true;
        if (oldx - x > 10 && _isClickCao1) _isCao1 = true;
        oldx = touch->globalX;
        oldy = touch->globalY;
        break;
    }
    case TouchPhase::Ended:
        // One tuft swiped is enough to win. Otherwise both presses are dropped, so the next swipe
        // has to begin on a tuft again.
        if (_isCao1 || _isCao2) {
            gameWinHandler();
        } else {
            _isClickCao1 = false;
            _isClickCao2 = false;
        }
        break;
    default:
        break;
    }
}

// The grass parts, the frog croaks, licks the mosquito off the air and swallows it.
void GameSceneMosquitoes::gameWinHandler() {
    _isGameOver = true;
    playEffect(1);
    auto cao1 = sceneChild("cao1");
    auto cao2 = sceneChild("cao2");
    // Both tufts slide 150 units outwards, whichever was swiped. Only the tween of cao2 carries
    // the story on; when cao2 is missing, a timer of the same 0.5 seconds does it.
    if (cao1) animate(cao1, 0.5, {{"x", cao1->x() - 150}});
    auto parted = [this] {
        // Each tween callback in these endings gives up on hasLeft() before it touches a clip; new
        // ones should do the same.
        if (hasLeft()) return;
        playEffect(3);
        if (_wenzi) {
            // The script is in place before "eat" starts 2.5 seconds later, and it is what leads
            // to the win on this path.
            addScript(_wenzi, 96, [this] {
                if (_frog) _frog->gotoAndPlay(1);
                if (_wenzi) _wenzi->stop();
                if (_pikman) _pikman->gotoAndPlay("smile");
                playEffect(7);
                setTimeout(3, [this] { gameWin(gameWinString); });
            });
        }
        setTimeout(2.5, [this] {
            if (_frog) _frog->gotoAndStop("open");
            playEffect(8);
            if (_wenzi) {
                _wenzi->setLoop(false);
                _wenzi->gotoAndPlay("eat");
            } else {
                // With no mosquito there is no frame script to finish the level, so the win is
                // called directly.
                gameWin(gameWinString);
            }
        });
    };
    if (cao2) {
        animate(cao2, 0.5, {{"x", cao2->x() + 150}})->onComplete(parted);
    } else {
        setTimeout(0.5, parted);
    }
}

// 乐乐 dives into the tent, the mosquito follows him in and the tent shakes.
void GameSceneMosquitoes::tentEnding() {
    _isGameOver = true;
    // Touches are already shut off here, so a missing clip must still lead to the caption or the
    // level would never end.
    if (!_tent || !_pikman || !_wenzi) {
        gameOver(gameOverString3);
        return;
    }
    // The meeting point lies 4/5 of the tent's width and 2/3 of its height from its position: a
    // tent at (100, 50) measuring 200 by 150 gives (260, 150). Hero and mosquito both shrink to
    // half scale on the way there and are hidden on arrival.
    const double tx = _tent->x() + _tent->width() * 4 / 5;
    const double ty = _tent->y() + _tent->height() * 2 / 3;
    animate(_pikman, 1, {{"x", tx}, {"y", ty}, {"scale", 0.5}})->onComplete([this, tx, ty] {
        if (hasLeft()) return;
        _pikman->setVisible(false);
        animate(_wenzi, 1, {{"x", tx}, {"y", ty}, {"scale", 0.5}})->onComplete([this] {
            if (hasLeft()) return;
            _wenzi->setVisible(false);
            playEffect(9);
            _tent->gotoAndPlay("action");
            // The id is kept so that this sound can be stopped when the caption comes, three
            // seconds later.
            const int shaking = playEffect(4);
            setTimeout(3, [this, shaking] {
                removeSoundFormID(shaking);
                gameOver(gameOverString3);
            });
        });
    });
}

// 乐乐 sprays; the mosquito drinks the spray, fumes and sucks him dry.
void GameSceneMosquitoes::sprayEnding() {
    _isGameOver = true;
    if (auto can = sceneChild("shachongji")) can->setVisible(false);
    // The fall and the caption keep their time whatever the spraying has reached.
    setTimeout(7, [this] {
        if (_wenzi) _wenzi->gotoAndPlay("standby");
        if (_pikman) _pikman->gotoAndPlay("dao");
        setTimeout(3, [this] { gameOver(gameOverString2); });
    });
    // The seven-second timer above is already running, so the caption still comes after ten
    // seconds in all when the hero clip is missing.
    if (!_pikman) return;
    _pikman->gotoAndPlay("pen");
    // The three sound and speech scripts remove themselves when they fire. The last one needs it:
    // the script at 169 sends the clip back to frame 145, and that loop passes frame 149, where
    // script 150 sits, so a new bubble would open on every round.
    addScript(_pikman, 110, [this] {
        removeScript(_pikman, 110);
        playEffect(5);
    });
    addScript(_pikman, 143, [this] {
        removeScript(_pikman, 143);
        playEffect(2);
    });
    addScript(_pikman, 150, [this] {
        removeScript(_pikman, 150);
        auto bubble = createDialog("green", "来呀，互相伤害呀！", 22, true);
        if (bubble && _scene) {
            bubble->setX(_pikman->x() + 30);
            bubble->setY(_pikman->y() - _pikman->height() / 3 * 2);
            _scene->addChild(bubble);
        }
        setTimeout(2, [this, bubble] {
            if (bubble) bubble->removeFromParent();
            if (!_wenzi) return;
            _wenzi->gotoAndPlay("maohuo");
            // The mosquito moves 98 units to the left of where it is and ends 56 above the hero's
            // y.
            animate(_wenzi, 1, {{"x", _wenzi->x() - 140 * 0.7}, {"y", _pikman->y() - 80 * 0.7}})
                ->onComplete([this] {
                    if (hasLeft()) return;
                    // Frame 170 lies beyond the loop's last frame, 168, so stopping there ends the
                    // spraying until the timer plays "dao".
                    _pikman->gotoAndStop(170);
                    _wenzi->gotoAndPlay("xixue");
                    playEffect(9);
                });
        });
    });
    addScript(_pikman, 169, [this] { _pikman->gotoAndPlay(145); });
}

// 乐乐 swings the electric swatter; the mosquito bats it away and sucks him dry.
void GameSceneMosquitoes::swatterEnding() {
    _isGameOver = true;
    // The rest of this ending, swing() included, uses these three clips without testing them
    // again.
    if (!_pikman || !_pai || !_wenzi) {
        gameOver(gameOverString1);
        return;
    }
    animate(_pikman, 1, {{"x", _pikman->x() + 100 * 0.7}, {"y", _pikman->y() + 50 * 0.7}})->onComplete([this] {
        if (hasLeft()) return;
        _pai->setVisible(false);
        // He holds the first frame of "pai" for a second before the clip plays on to script 43,
        // where swing() takes over.
        _pikman->gotoAndStop("pai");
        setTimeout(1, [this] {
            _pikman->gotoAndPlay("pai");
            _pikman->setLoop(false);
            addScript(_pikman, 43, [this] { swing(); });
        });
    });
}

void GameSceneMosquitoes::swing() {
    // The clip is frozen at the top of the swing while the separate swatter, hidden since he took
    // it, is placed beside him and then shown.
    _pikman->stop();
    _pai->setX(_pikman->x() + 74);
    _pai->setY(_pikman->y() - 76);
    _pai->setRotation(-0.5);
    _pai->setVisible(true);
    auto light = _pai->getChildByName("light");
    if (light) light->setVisible(true);
    // The swatter flies to a point 70 units left of the mosquito and 70 below it, both taken from
    // the mosquito's position at this moment.
    animate(_pai, 0.2, {{"x", _wenzi->x() - 100 * 0.7}, {"y", _wenzi->y() + 100 * 0.7}})->onComplete([this, light] {
        if (hasLeft()) return;
        playEffect(6);
        _pai->gotoAndPlay("dian");
        // The discharge shows for 0.2 seconds only, while the 0.4-second tween below is already
        // carrying the swatter away.
        setTimeout(0.2, [this] { _pai->gotoAndPlay("standby"); });
        _pikman->gotoAndStop(65);
        _wenzi->gotoAndPlay("maohuo");
        if (light) light->setVisible(false);
        animate(_pai, 0.4, {{"x", -185}, {"y", 240}, {"rotation", -3}})->onComplete([this] {
            if (hasLeft()) return;
            // The drop uses the mosquito's width on both axes.
            const double w = _wenzi->width();
            // With a width of 120 the mosquito ends 65 units right of the hero's x and 40 below
            // its own present y.
            animate(_wenzi, 1, {{"x", _pikman->x() + w / 2 + 5}, {"y", _wenzi->y() + w / 2 - 20}})
                ->onComplete([this] {
                    if (hasLeft()) return;
                    // Looping was turned off for the swing and has to come back, so that he keeps
                    // moving while he is sucked dry.
                    _pikman->setLoop(true);
                    _pikman->gotoAndPlay("pai2");
                    _wenzi->gotoAndPlay("xixue");
                    playEffect(9);
                    // From the first sip to the caption take 4.5 seconds: 1.5 here and 3 after
                    // "pai1" starts.
                    setTimeout(1.5, [this] {
                        _pikman->gotoAndPlay("pai1");
                        _wenzi->gotoAndPlay("standby");
                        setTimeout(3, [this] { gameOver(gameOverString1); });
                    });
                });
        });
    });
}

} // namespace wugo
