/*
 * Runs a street scene with passing traffic where three taps lose and an ambulance caught and
 * dropped beside the church wins. onFrame moves the cars until an ending begins, while onTouch
 * sends presses to an ending or to grabAmbulance and a release to dropAmbulance. The endings are
 * long chains built from walk, moveTo, setTimeout and frame scripts, with speech bubbles kept in
 * members so that a later step can remove them. The three losing chains meet in beating. All
 * endings set _isGameOver first, which stops both the traffic and further input.
 */
#include "game/level/GameSceneTheVampire.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

#include <cmath>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1: 乐乐 lets go of the blood bag 55 (in "reng"), the vampire has
// drunk it 60 (in "hexue", before "angry", which loops without it) and the doctor reaches him 51
// (in "walk").
constexpr int kThrow = 55;
constexpr int kDrunk = 60;
constexpr int kCaught = 51;

// The traffic: speeds in units a frame, to the left, and where each wraps round to the right.
constexpr double kAmbulanceSpeed = 1.4;
// A car that enters at 450 and moves 1.5 units a frame needs 601 frames to get below -450 and come
// round again; the ambulance, at 1.4 a frame down to -480, needs 665.
constexpr double kEnterX = 450;
constexpr double kWrapX = -480;
constexpr double kWrapXFirst = -450;

// The ambulance parks to the left of the church: its position in the scene.
constexpr double kParkLeft = -110 * 0.7;
constexpr double kParkTop = -40;
constexpr double kParkBottom = 300;

// Where a player aims: the things to tap are pictures of their own; the ambulance is dropped on
// the lawn beside the church, and the church's door, the moon and the stone at the front are near misses.
const SymbolRequirements kGameSceneTheVampireNeeds("GameSceneTheVampire", {
    {.symbol = "mc_gameScene",
     .children = {"lele", "xixuegui", "yisheng", "che120", "che1", "che2", "che3", "suan", "xuebao", "moon", "sun",
                  "church", "lawn", "stone"}},
    {.symbol = "spr_church", .children = {"door", "steeple"}},
    {.symbol = "mc_hero", .labels = {"standby", "walk", "suan", "reng", "smile"}, .frames = {kThrow - 1}},
    {.symbol = "mc_vampire",
     .labels = {"standby", "standby_walk", "dai", "dai_walk", "hexue", "angry"},
     .frames = {kDrunk - 1},
     .children = {"face"}},
    {.symbol = "mc_doctor", .labels = {"walk", "zhuo"}, .frames = {1, kCaught - 1}},
});

} // namespace

GameSceneTheVampire::GameSceneTheVampire()
    : LevelRef(CLASS_NAME,
               {"GameSceneTheVampire/tips.xml", "GameSceneTheVampire/sound.xml",
                "GameSceneTheVampire/sound/yinxianxiao.mp3", "GameSceneTheVampire/sound/xi.mp3",
                "GameSceneTheVampire/sound/ka.mp3", "GameSceneTheVampire/sound/jiuhuche.mp3",
                "GameSceneTheVampire/sound/duojiao.mp3", "GameSceneTheVampire/GameSceneTheVampire.xml",
                "GameSceneTheVampire/GameSceneTheVampire.bytes", "GameSceneTheVampire/GameSceneTheVampire.atf"}) {}

void GameSceneTheVampire::setContainerNotTouchGroup(const Sprite& container) {
    for (const auto& child : container.children()) {
        // The cast is unchecked, so the class name test is what makes it valid. Movie clips and
        // other kinds of children keep their setting, and so does anything nested deeper.
        if (child->className() == "Sprite") static_cast<Sprite&>(*child).setTouchGroup(false);
    }
}

void GameSceneTheVampire::onInit() {
    addBackground("bgGreen");
    _game = addScene<MovieClip>("mc_gameScene");
    if (!_game) return;
    align(*_game);
    _game->gotoAndPlay(0);

    che = _game->getChildByName("che120");
    lele = _game->getChild<MovieClip>("lele");
    xixuegui = _game->getChild<MovieClip>("xixuegui");
    yisheng = _game->getChild<MovieClip>("yisheng");
    che1 = _game->getChildByName("che1");
    che2 = _game->getChildByName("che2");
    che3 = _game->getChildByName("che3");
    suan = _game->getChildByName("suan");
    xuebao = _game->getChildByName("xuebao");
    moonImg = _game->getChildByName("moon");
    sun = _game->getChildByName("sun");
    if (!che || !lele || !xixuegui || !yisheng || !che1 || !che2 || !che3 || !suan || !xuebao || !moonImg || !sun) {
        log("GameSceneTheVampire: mc_gameScene lacks one of che120, lele, xixuegui, yisheng, che1, che2, che3, suan, "
            "xuebao, moon, sun; nothing reacts");
        // onFrame runs whether or not the scene is complete. Clearing _game makes it return before
        // it moves cars that were not found.
        _game = nullptr;
        return;
    }
    lele->gotoAndPlay("standby");
    xixuegui->gotoAndPlay("standby");
    sun->setVisible(false);
    // The doctor waits unseen on a still frame until win brings him out of the ambulance.
    yisheng->setVisible(false);
    yisheng->gotoAndStop(1);

    // The authored place is where win later parks the ambulance, so it is saved before the
    // ambulance is sent to the right-hand entrance.
    chex = che->x();
    chey = che->y();
    che->setX(kEnterX);

    setContainerTouchGroup(*_game);
    setContainerIsNullTouch(*_game);
    _game->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneTheVampire::onFrame() {
    LevelRef::onFrame();
    // Once an ending runs, the ambulance must stand still or follow win's own moves, and this
    // return keeps the traffic from shifting it.
    if (!_game || _isGameOver) return;
    che1->setX(che1->x() - 1.5);
    che2->setX(che2->x() - 1.8);
    che3->setX(che3->x() - 1.5);
    // The ambulance drifts on under the finger too, and wraps round while held.
    che->setX(che->x() - kAmbulanceSpeed);
    // The wrap comes after the move, so a car that crosses its limit is back at the entrance
    // within the same frame.
    if (che->x() < kWrapX) che->setX(kEnterX);
    if (che1->x() < kWrapXFirst) che1->setX(kEnterX);
    if (che2->x() < kWrapX) che2->setX(kEnterX);
    if (che3->x() < kWrapX) che3->setX(kEnterX);
}

void GameSceneTheVampire::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this);
    if (!t || _isGameOver) return;
    if (t->phase == TouchPhase::Began) {
        if (!t->target) return;
        const std::string name = touchedName(*t);
        if (name == "suan")
            garlic();
        else if (name == "moon")
            moon();
        else if (name == "xuebao")
            bloodBag();
        else if (name == "che120")
            grabAmbulance();
        // The vampire himself does not mind being touched.
    } else if (t->phase == TouchPhase::Ended && _isClickChe) {
        // Any finger that lifts while the ambulance is held ends the grab, since the flag and not
        // the touch's target is what counts.
        dropAmbulance();
    }
}

void GameSceneTheVampire::grabAmbulance() {
    _isClickChe = true;
    // An animation still running on the ambulance would pull it against the finger.
    removeAnimate(che);
    // Home is where it was caught, not where it was drawn, because the traffic has moved it since
    // the start.
    cheHome = homeOf(*che);
    // The last index puts it in front of the other children while it is dragged.
    _game->setChildIndex(che.get(), _game->numChildren() - 1);
    setDragEvent(che);
}

void GameSceneTheVampire::dropAmbulance() {
    // All three limits are strict, and the left one comes to -77: a drop at (-100, 0) parks the
    // ambulance, while (-77, 0) and (-100, -40) both miss.
    if (che->x() < kParkLeft && che->y() > kParkTop && che->y() < kParkBottom) {
        win();
    } else {
        // Cleared so that the next release is not taken for another drop; a new grab sets it
        // again.
        _isClickChe = false;
        sendHome(*che, cheHome);
    }
    removeDragEvent(che);
}

void GameSceneTheVampire::moveTo(const DisplayObjectPtr& object, double seconds, const Props& props, Fn arrived) {
    animate(object, seconds, props)->onComplete([this, arrived = std::move(arrived)] {
        // A move can complete after the level has been left, and the chain must stop there. An
        // empty callback is allowed too, and win uses one for the last drive.
        if (!hasLeft() && arrived) arrived();
    });
}

LevelRef::MovieClipPtr GameSceneTheVampire::say(const std::string& color, const std::string& text, double size,
                                               bool mirrored, double x, double y) {
    auto bubble = createDialog(color, text, size, mirrored);
    // A bubble that cannot be made gives null. The endings store the result without a check, and
    // removeBubble accepts it.
    if (!bubble) return nullptr;
    bubble->setX(x);
    bubble->setY(y);
    _game->addChild(bubble);
    return bubble;
}

// Takes the member by reference and clears it, so the same bubble can be removed twice without
// harm.
void GameSceneTheVampire::removeBubble(MovieClipPtr& bubble) {
    if (bubble) bubble->removeFromParent(true);
    bubble = nullptr;
}

void GameSceneTheVampire::garlic() {
    _isGameOver = true;
    playEffect(10);
    // He walks to the middle of the garlic's lower edge: for a picture at (100, 200) that is 40
    // wide and 30 high, to (120, 230).
    walk(lele, lele, 1, {{"x", suan->x() + suan->width() / 2}, {"y", suan->y() + suan->height()}}, [this] {
        lele->gotoAndPlay("suan");
        playEffect(8);
        suan->setVisible(false);
        _bubble1 = say("orange", "大蒜护体，有种你就来啊！", 22, false, lele->x() + lele->width() / 2,
                       lele->y() - lele->height());
        // The answer comes 2 seconds after the hero's line, and both bubbles stay up for 2 more
        // before they go together.
        setTimeout(2, [this] {
            _bubble2 = say("green", "老子鼻塞，看我不弄死你！", 22, false, xixuegui->x() - xixuegui->width() * 2,
                           xixuegui->y() - xixuegui->height());
            setTimeout(2, [this] {
                removeBubble(_bubble1);
                removeBubble(_bubble2);
                xixuegui->gotoAndPlay("standby_walk");
                playEffect(10);
                // The attack has two legs: 0.6 seconds to a point one hero's width to the right
                // and 50 units above the vampire's own height, then 0.7 seconds onto the hero.
                moveTo(xixuegui, 0.6, {{"x", lele->x() + lele->width()}, {"y", xixuegui->y() - 50}}, [this] {
                    moveTo(xixuegui, 0.7, {{"x", lele->x() + lele->width() / 2}, {"y", lele->y()}},
                           [this] { beating(gameOverString1); });
                });
            });
        });
    });
}

void GameSceneTheVampire::moon() {
    _isGameOver = true;
    moonImg->setVisible(false);
    sun->setVisible(true);
    playEffect(7);
    xixuegui->gotoAndPlay("dai");
    // "dai" plays through once. Looping is switched on again before "dai_walk", which has to
    // repeat for as long as he is moving.
    xixuegui->setLoop(false);
    _bubble1 = say("green", "我可不怕阳光！", 18, false, xixuegui->x() - xixuegui->width() * 2,
                   xixuegui->y() - xixuegui->height());
    playEffect(11);
    setTimeout(3, [this] {
        removeBubble(_bubble1);
        xixuegui->setLoop(true);
        xixuegui->gotoAndPlay("dai_walk");
        playEffect(10);
        // He stops 100 units to the right of the hero's position, level with him, and the beating
        // starts on arrival.
        moveTo(xixuegui, 1, {{"x", lele->x() + 100}, {"y", lele->y()}}, [this] { beating(gameOverString3); });
    });
}

void GameSceneTheVampire::bloodBag() {
    _isGameOver = true;
    playEffect(10);
    walk(lele, lele, 1, {{"x", xuebao->x()}, {"y", xuebao->y()}}, [this] {
        // The bag vanishes as he picks it up and is shown again at the throw, so the same picture
        // serves for both.
        xuebao->setVisible(false);
        lele->setLoop(false);
        lele->gotoAndPlay("reng");
        addScript(lele, kThrow, [this] {
            // At the throwing frame the bag is placed one hero's height above his position before
            // it is made visible, so it does not flash up at its old place.
            xuebao->setX(lele->x());
            xuebao->setY(lele->y() - lele->height());
            xuebao->setVisible(true);
            xuebao->setScale(0.8);
            playEffect(4);
            // The target is half a width to the left and two thirds of the height above the
            // vampire's position: at (200, 300), 60 wide and 90 high, the bag flies to (170, 240).
            moveTo(xuebao, 0.5,
                   {{"x", xixuegui->x() - xixuegui->width() / 2},
                    {"y", xixuegui->y() - xixuegui->height() * 2 / 3}},
                   [this] {
                       xuebao->setVisible(false);
                       playEffect(5);
                       xixuegui->gotoAndPlay("hexue");
                       xixuegui->setLoop(false);
                       // Frame 60 ends the drinking by jumping to "angry", and looping is then
                       // turned back on for that and for the walk that follows.
                       addScript(xixuegui, kDrunk, [this] {
                           xixuegui->gotoAndPlay("angry");
                           playEffect(6);
                           xixuegui->setLoop(true);
                           _bubble1 = say("green", "老子有糖尿病，还给我高血糖的血，看我不整死你！", 18, false,
                                          xixuegui->x() - xixuegui->width() * 1.8,
                                          xixuegui->y() - xixuegui->height());
                           // The complaint stays for 2.5 seconds, and its bubble is removed before
                           // he sets off so that it does not hang in the air behind him.
                           setTimeout(2.5, [this] {
                               removeBubble(_bubble1);
                               xixuegui->gotoAndPlay("standby_walk");
                               playEffect(10);
                               moveTo(xixuegui, 1, {{"x", lele->x() + 100}, {"y", lele->y()}},
                                      [this] { beating(gameOverString2); });
                           });
                       });
                   });
        });
    });
}

void GameSceneTheVampire::beating(const std::string& caption) {
    xixuegui->stop();
    // The hero is hidden because hitManDie plays in his place, 70 units to the right and one
    // height below his position. Hiding him leaves his coordinates readable.
    lele->setVisible(false);
    playEffect(3);
    playEffect(9);
    hitManDie(_game, lele->x() + 100 * 0.7, lele->y() + lele->height(), true, {}, 0, 0, true, {});
    // The caption is a reference parameter, so the timer captures its own copy to use 2 seconds
    // later.
    setTimeout(2, [this, caption] { gameOver(caption); });
}

void GameSceneTheVampire::win() {
    // dropAmbulance leaves _isClickChe set on a win, and this flag is what keeps later releases
    // from dropping the ambulance again.
    _isGameOver = true;
    // Undoes the touch grouping that onInit set on the scene's plain sprites.
    setContainerNotTouchGroup(*_game);
    che->setScale(1.8);
    che->setX(chex);
    // Parked 175 units below the authored place while enlarged. The shift is taken back before it
    // drives off.
    che->setY(chey + 250 * 0.7);
    _game->setChildIndex(che.get(), _game->getChildIndex(yisheng.get()) - 1);
    // The ambulance goes behind the doctor and the hero in front of him. The doctor's index is
    // read again because moving the ambulance may have changed it.
    _game->setChildIndex(lele.get(), _game->getChildIndex(yisheng.get()) + 1);

    setTimeout(0.5, [this] {
        yisheng->setVisible(true);
        // The doctor's own place, with fractions cut towards zero (123.7 becomes 123, -45.6
        // becomes -45), is saved before he is moved into the ambulance. He then grows from half to
        // full size on the way back to it, as if stepping out.
        const double x = std::trunc(yisheng->x()), y = std::trunc(yisheng->y());
        yisheng->setX(che->x() + 20);
        yisheng->setY(che->y() - 20);
        yisheng->setScale(0.5);
        moveTo(yisheng, 0.5, {{"x", x}, {"y", y}, {"scale", 1}}, [this] {
            _bubble1 = say("blue", "这个神经病怎么又跑出来了，快抓回去。", 18, true, yisheng->x() + yisheng->width() / 2,
                           yisheng->y() - 50);
            setTimeout(3, [this] {
                removeBubble(_bubble1);
                yisheng->gotoAndPlay("walk");
                playEffect(10);
                addScript(yisheng, kCaught, [this] {
                    // The vampire is hidden as the doctor switches to "zhuo", but his position
                    // still serves to place his last bubble.
                    xixuegui->setVisible(false);
                    _bubble2 = say("green", "我不是神经病，你们才是神经病！", 18, false,
                                   xixuegui->x() - xixuegui->width() * 2.2, xixuegui->y() - xixuegui->height() * 1.5);
                    yisheng->gotoAndPlay("zhuo");
                    lele->gotoAndPlay("smile");
                    playEffect(8);
                    playEffect(2);
                    setTimeout(3, [this] {
                        removeBubble(_bubble2);
                        // The arrival in reverse: the doctor shrinks to half size on the way to
                        // the ambulance and is hidden once there, and then the ambulance returns
                        // to its normal size and authored place.
                        moveTo(yisheng, 0.5, {{"x", che->x() - 10}, {"y", che->y() - 20}, {"scale", 0.5}}, [this] {
                            yisheng->setVisible(false);
                            che->setScale(1);
                            moveTo(che, 1, {{"x", chex}, {"y", chey}}, [this] {
                                const int siren = playEffect(1);
                                // It drives past the usual wrap limit of -480 and stays out of
                                // sight, because onFrame no longer wraps it.
                                moveTo(che, 2, {{"x", -500}}, {});
                                // The 4 seconds count from the start of the 2 second drive, so the
                                // siren goes on for about 2 seconds after the ambulance has gone
                                // and is stopped just before the win.
                                setTimeout(4, [this, siren] {
                                    removeSoundFormID(siren);
                                    gameWin(gameWinString);
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

} // namespace wugo
