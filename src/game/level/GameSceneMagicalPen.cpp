/*
 * Turns touches into one of four endings and plays each as a chain of moves, timers and frame
 * scripts that finishes in gameOver or gameWin. onInit fetches the scene's parts and subscribes
 * onTouch, which goes by the name of the thing touched. While a finger moves over the door or girl
 * idea, rub fades it and records the outcome in isMove and isFinishCa; when the finger lifts,
 * lifted reads these to tell a tap from a rub. The endings mostly shift lele relative to where he
 * is, so each step relies on the offsets left or undone by the one before.
 */
#include "game/level/GameSceneMagicalPen.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts (counted from 1): the girl has materialised in the puff 73, the door and the
// plane 74; the skirt fire has caught 50.
constexpr int kGirlDrawn = 73;
// Frame scripts count from 1 but the requirements' frame lists count from 0, so 74 here is checked
// as frame 73 there. As the later of the puff's two scripted frames it also serves as the clip's
// minimum length.
constexpr int kThingDrawn = 74;
constexpr int kSkirtAlight = 50;

// Each rubbing touch event lowers an idea's alpha by this; at or below the threshold it is gone.
constexpr double kRubStep = 0.01;
// Not zero, because repeated subtraction leaves a rounding residue. Starting from 1, the 99th step
// leaves about 0.01, still above the threshold; the 100th leaves about 0, and the 101st moving
// event finds the idea gone and swaps it.
constexpr double kRubbedOut = 0.006;

// The room's door is tapped at its panel; the ideas are pictures tapped as a whole.
const SymbolRequirements kGameSceneMagicalPenNeeds("GameSceneMagicalPen", {
    {.symbol = "spr_game",
     .children = {"lele", "huo", "huo2", "huo3", "huo4", "huo5", "men01", "men02", "nvshen", "qunhuo", "yun",
                  "hxmen", "hxmeinv", "hxfeiji", "feiji", "bg2", "bg1", "chuang"}},
    {.symbol = "mc_hero",
     .labels = {"normal", "jingya", "zhahei", "huamen", "huanvshen", "huafeiji", "xiao", "shuai", "die", "haipa",
                "zuofeiji", "feichuang", "f1", "f2"}},
    {.symbol = "mc_fire", .labels = {"huo"}},
    {.symbol = "mc_door", .labels = {"normal", "kai"}, .children = {"panel"}},
    {.symbol = "mc_drawn_door", .labels = {"normal", "kai"}},
    {.symbol = "mc_girl", .labels = {"normal", "hei"}},
    {.symbol = "mc_skirt_fire", .labels = {"normal"}, .minFrames = kSkirtAlight, .frames = {kSkirtAlight - 1}},
    {.symbol = "mc_puff", .labels = {"yun"}, .minFrames = kThingDrawn, .frames = {kGirlDrawn - 1, kThingDrawn - 1}},
});

} // namespace

GameSceneMagicalPen::GameSceneMagicalPen()
    : LevelRef(CLASS_NAME, {"GameSceneMagicalPen/tips.xml", "GameSceneMagicalPen/sound.xml",
                            "GameSceneMagicalPen/sound/xianxian.mp3", "GameSceneMagicalPen/sound/dahuo.mp3",
                            "GameSceneMagicalPen/GameSceneMagicalPen.xml",
                            "GameSceneMagicalPen/GameSceneMagicalPen.bytes",
                            "GameSceneMagicalPen/GameSceneMagicalPen.atf"}) {}

void GameSceneMagicalPen::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    centrePivot(*_game);
    align(*_game, none, none, none, none, 0, -80 * 0.7);

    lele = _game->getChild<MovieClip>("lele");
    huo1 = _game->getChild<MovieClip>("huo");
    huo2 = _game->getChild<MovieClip>("huo2");
    huo3 = _game->getChild<MovieClip>("huo3");
    huo4 = _game->getChild<MovieClip>("huo4");
    huo5 = _game->getChild<MovieClip>("huo5");
    men1 = _game->getChild<MovieClip>("men01");
    men2 = _game->getChild<MovieClip>("men02");
    nvshen = _game->getChild<MovieClip>("nvshen");
    qunhuo = _game->getChild<MovieClip>("qunhuo");
    yun = _game->getChild<MovieClip>("yun");
    hxmen = _game->getChildByName("hxmen");
    hxnvshen = _game->getChildByName("hxmeinv");
    hxfeiji = _game->getChildByName("hxfeiji");
    feiji = _game->getChildByName("feiji");
    bg2 = _game->getChildByName("bg2");
    bg1 = _game->getChildByName("bg1");
    chuang = _game->getChildByName("chuang");
    // The endings use these pointers without checking them, so a single missing part stops the
    // setup here, before the touch handler is subscribed.
    if (!lele || !huo1 || !huo2 || !huo3 || !huo4 || !huo5 || !men1 || !men2 || !nvshen || !qunhuo || !yun ||
        !hxmen || !hxnvshen || !hxfeiji || !feiji || !bg2 || !bg1 || !chuang) {
        log("GameSceneMagicalPen: spr_game lacks a part of the scene; nothing reacts");
        _game.reset();
        return;
    }

    qunhuo->setVisible(false);
    lele->gotoAndPlay("normal");
    huo1->gotoAndPlay("huo");
    huo2->setScale(0.8);
    huo3->setScale(0.7);
    huo4->setScale(0.4);
    huo4->setX(huo4->x() - 20 * 0.7);
    huo5->setScale(0.7);
    nvshen->gotoAndPlay("normal");
    men1->gotoAndPlay("normal");
    men2->gotoAndPlay("normal");
    men2->setVisible(false);
    // Of the three ideas only hxmen starts out visible. The others are revealed by rub alone,
    // which fixes their order.
    hxnvshen->setVisible(false);
    hxfeiji->setVisible(false);
    nvshen->setVisible(false);
    yun->gotoAndStop("yun");
    yun->setVisible(false);
    bg2->setVisible(false);
    feiji->setVisible(false);
    // A tap anywhere on the door, its panel and handle included, is a tap on the door.
    men1->setTouchGroup(true);

    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

// Tapping the room's door or the plane idea acts as soon as the finger goes down. The door and
// girl ideas have to wait for the lift, since only then is it known whether the touch was a tap or
// a rub.
void GameSceneMagicalPen::onTouch(TouchEvent& e) {
    if (!_game) return;
    if (const Touch* t = e.getTouch(this, TouchPhase::Began); t && t->target) {
        std::string name = t->target->name();
        // A hit on an unnamed part counts as a hit on its parent; the search goes up one level
        // only.
        if (name.empty() && t->target->parent()) name = t->target->parent()->name();
        if (name == "men01") {
            if (!isOver) openDoor();
        } else if (name == "hxmen") {
            // The rub starts with the next event of this touch.
            if (!_menMove) _menMove = hxmen->on<TouchEvent>(EventType::Touch, [this](TouchEvent& m) { onMenMove(m); });
        } else if (name == "hxmeinv") {
            // The girl's rub listener stays subscribed between touches, so isMove may have been
            // set since the last lift. Without this reset a plain tap could be taken for a rub and
            // the girl would not be drawn.
            isMove = false;
            if (!_nsMove) _nsMove = hxnvshen->on<TouchEvent>(EventType::Touch, [this](TouchEvent& m) { onNsMove(m); });
        } else if (name == "hxfeiji") {
            // No idea follows the plane, so there is no rub to wait for.
            drawPlane();
        }
    }
    if (const Touch* t = e.getTouch(this, TouchPhase::Ended); t && t->target) {
        const std::string& name = t->target->name();
        if (name == "hxmen") {
            // rub has already done this if the idea was rubbed out, in which case the id is 0 and
            // the call does nothing. After a tap or a broken-off rub it ends the subscription, and
            // the next touch makes a new one.
            unsubscribe(hxmen, _menMove);
            lifted(hxmen, [this] { drawDoor(); });
        } else if (name == "hxmeinv") {
            // The girl idea keeps its rubbing handler until it is rubbed out.
            lifted(hxnvshen, [this] { drawGirl(); });
        }
    }
}

// The listener id is passed by reference so that rub can end the very subscription it is being
// called from.
void GameSceneMagicalPen::onMenMove(TouchEvent& e) { rub(e, hxmen, _menMove, hxnvshen); }

void GameSceneMagicalPen::onNsMove(TouchEvent& e) { rub(e, hxnvshen, _nsMove, hxfeiji); }

void GameSceneMagicalPen::rub(TouchEvent& e, const DisplayObjectPtr& idea, EventDispatcher::ListenerId& listener,
                              const DisplayObjectPtr& next) {
    if (isOver) return;
    const Touch* t = e.getTouch(idea.get());
    // The touch's begin and a finger resting in place bring events without movement. Counting them
    // would turn every tap into a rub.
    if (!t || (t->globalX == t->previousGlobalX && t->globalY == t->previousGlobalY)) return;
    isMove = true;
    // The fade depends on the number of moving events, not on the distance covered: 40 of them
    // bring the alpha from 1 to about 0.6.
    if (idea->alpha() > kRubbedOut) {
        idea->setAlpha(idea->alpha() - kRubStep);
        return;
    }
    idea->setVisible(false);
    unsubscribe(idea, listener);
    // The finger is still down at this point. The flag tells lifted, when this touch ends, to
    // leave the idea gone instead of restoring it.
    isFinishCa = true;
    next->setVisible(true);
}

// A single moving event is enough to make the touch a rub, so drawIt runs only if the finger never
// moved. Both rub outcomes clear isMove, leaving the next idea to start afresh.
void GameSceneMagicalPen::lifted(const DisplayObjectPtr& idea, Fn drawIt) {
    if (!isMove) {
        drawIt();
    } else if (isFinishCa) {
        isFinishCa = false;
        isMove = false;
    } else {
        // Each idea must be rubbed out in a single touch.
        idea->setAlpha(1);
        isMove = false;
    }
}

void GameSceneMagicalPen::unsubscribe(const DisplayObjectPtr& idea, EventDispatcher::ListenerId& listener) {
    if (listener) idea->removeEventListener(listener);
    // Zero stands for "not subscribed": onTouch tests for it before adding a listener, so an idea
    // never has two, which would fade it twice as fast.
    listener = 0;
}

// The explosion belongs to the level, above the whole scene; its place is a point of the scene,
// converted so that it bursts there on every screen shape.
MovieClipPtr GameSceneMagicalPen::makeBoom(double sceneX, double sceneY) {
    auto boom = createCommonMovieClip("boom");
    // The callers test for null before adding or removing the blast, so an ending still runs to
    // its caption without it.
    if (!boom) return nullptr;
    boom->setScale(0.6);
    placeAt(*boom, *_game, {sceneX, sceneY});
    return boom;
}

// The room's door: a fireball blasts in as it opens.
void GameSceneMagicalPen::openDoor() {
    // Set before the first move, so that a second tap on the door cannot start the sequence again;
    // it also stops rub.
    isOver = true;
    hxmen->setVisible(false);
    moveBy(lele, 0.8, 160 * 0.7, -350 * 0.7, [this] {
        setTimeout(0.3, [this] {
            men1->gotoAndPlay("kai");
            playEffect(1);
            // Takes back the move of 112 right and 245 up, so he stands at his starting point
            // again. The blast below is placed from there, 140 right and 147 up, and must
            // therefore be computed after these two lines.
            lele->setX(lele->x() - 160 * 0.7);
            lele->setY(lele->y() + 350 * 0.7);
            lele->gotoAndPlay("jingya");
            _boom = makeBoom(lele->x() + 200 * 0.7, lele->y() - 210 * 0.7);
            setTimeout(0.3, [this] {
                playEffect(5);
                if (_boom) addChild(_boom);
                setTimeout(0.8, [this] {
                    if (_boom) _boom->removeFromParent();
                    lele->setLoop(false);
                    lele->gotoAndPlay("zhahei");
                    setTimeout(1.5, [this] { gameOver("赶着去投胎么！"); });
                });
            });
        });
    });
}

// The drawn door opens onto the open air, many floors up.
void GameSceneMagicalPen::drawDoor() {
    hxmen->setVisible(false);
    moveBy(lele, 0.8, -100 * 0.7, -330 * 0.7, [this] {
        // Undoes the step to the drawing spot before the clip changes, as openDoor does. The later
        // offsets count from this starting point.
        lele->setX(lele->x() + 100 * 0.7);
        lele->setY(lele->y() + 330 * 0.7);
        lele->gotoAndPlay("huamen");
        setTimeout(1, [this] {
            lele->setLoop(false);
            playEffect(2);
            yun->gotoAndPlay("yun");
            yun->setVisible(true);
            yun->setLoop(false);
            // The puff hides the swap: the door appears in the same frame in which the cloud goes.
            // Here the cloud stays where the scene has it, whereas conjure moves it.
            addScript(yun, kThingDrawn, [this] {
                yun->setVisible(false);
                men2->setVisible(true);
                lele->setX(lele->x() - 110 * 0.7);
                lele->setY(lele->y() - 310 * 0.7);
                lele->gotoAndPlay("xiao");
                setTimeout(0.5, [this] {
                    men2->gotoAndPlay("kai");
                    moveBy(lele, 0.1, -10 * 0.7, 0, [this] { fallFromDoor(); });
                });
            });
        });
    });
}

void GameSceneMagicalPen::fallFromDoor() {
    for (const DisplayObjectPtr& o : std::vector<DisplayObjectPtr>{men2, huo4, huo1, lele, chuang, bg1}) {
        o->setVisible(false);
    }
    bg2->setVisible(true);
    // Reverses the shift of 77 left and 217 up made in drawDoor. The last 7 to the left, made as
    // the door opened, are not taken back, so he is now 7 left of his start.
    lele->setX(lele->x() + 110 * 0.7);
    lele->setY(lele->y() + 310 * 0.7);
    lele->gotoAndPlay("shuai");
    playEffect(4);
    // drawDoor switched looping off. The two moves of the fall last 1 s together, and the clip has
    // to keep running through them.
    lele->setLoop(true);
    lele->setVisible(true);
    _game->setChildIndex(bg2.get(), _game->getChildIndex(lele.get()));
    lele->setX(lele->x() + 100 * 0.7);
    lele->setY(lele->y() - 40 * 0.7);
    moveBy(lele, 0.2, -100 * 0.7, 40 * 0.7, [this] {
        // Changes his place in the drawing order relative to bg2 between the two moves, so that he
        // steps out in front of it and drops behind it.
        _game->setChildIndex(lele.get(), _game->getChildIndex(bg2.get()));
        moveBy(lele, 0.8, 0, 450 * 0.7, [this] {
            // Brings him back up the 315 he fell and 21 to the right, which leaves him 14 right of
            // his starting point at his original height.
            lele->setX(lele->x() + 30 * 0.7);
            lele->setY(lele->y() - 450 * 0.7);
            lele->gotoAndPlay("die");
            setTimeout(0.5, [this] { gameOver("那是死路一条！"); });
        });
    });
}

// 乐乐 steps up and draws; the puff at (puffX, puffY) opens on the drawn thing at the frame, he
// laughs, and 0.3 s later the ending goes on.
void GameSceneMagicalPen::conjure(const DisplayObjectPtr& idea, const std::string& label, double puffX, double puffY,
                                  int frame, const DisplayObjectPtr& drawn, Fn then) {
    idea->setVisible(false);
    // This step of 14 right and 28 up is not undone here. Each caller's continuation has to deal
    // with it: drawPlane reverses it, and drawGirl later gives him an absolute position.
    moveBy(lele, 0.2, 20 * 0.7, -40 * 0.7, [this, label, puffX, puffY, frame, drawn, then] {
        lele->gotoAndPlay(label);
        setTimeout(1, [this, puffX, puffY, frame, drawn, then] {
            playEffect(2);
            yun->gotoAndPlay("yun");
            yun->setVisible(true);
            yun->setLoop(false);
            yun->setX(puffX);
            yun->setY(puffY);
            addScript(yun, frame, [this, drawn, then] {
                drawn->setVisible(true);
                yun->setVisible(false);
                lele->gotoAndPlay("xiao");
                setTimeout(0.3, then);
            });
        });
    });
}

// The drawn girl's skirt catches fire, and the blast scorches them both.
void GameSceneMagicalPen::drawGirl() {
    conjure(hxnvshen, "huanvshen", nvshen->x() + 40 * 0.7, nvshen->y() + 40 * 0.7, kGirlDrawn, nvshen, [this] {
        qunhuo->setVisible(true);
        qunhuo->gotoAndPlay("normal");
        qunhuo->setLoop(false);
        addScript(qunhuo, kSkirtAlight, [this] {
            playEffect(4);
            lele->gotoAndPlay("haipa");
            setTimeout(1, [this] {
                lele->setLoop(false);
                // Placed from the girl, not from lele, whose position still includes conjure's
                // step.
                _boom = makeBoom(nvshen->x(), nvshen->y());
                playEffect(5);
                if (_boom) addChild(_boom);
                setTimeout(0.8, [this] {
                    if (_boom) _boom->removeFromParent();
                    lele->gotoAndPlay("zhahei");
                    lele->setX(nvshen->x() - 45 * 0.7);
                    lele->setY(nvshen->y() + 150 * 0.7);
                    lele->setLoop(false);
                    nvshen->gotoAndPlay("hei");
                    setTimeout(1.6, [this] { gameOver("做鬼也风流！"); });
                });
            });
        });
    });
}

// The win: a drawn aeroplane carries him out of the window.
void GameSceneMagicalPen::drawPlane() {
    conjure(hxfeiji, "huafeiji", hxfeiji->x() + 40 * 0.7, hxfeiji->y() + 200 * 0.7, kThingDrawn, feiji, [this] {
        // Reverses conjure's step, so that the flight's offsets count from his starting point.
        lele->setX(lele->x() - 20 * 0.7);
        lele->setY(lele->y() + 40 * 0.7);
        lele->gotoAndPlay("zuofeiji");
        feiji->setVisible(false);
        animate(lele, 0.5, {{"scaleX", 0.8}, {"scaleY", 0.8}, {"x", lele->x() - 160 * 0.7}, {"y", lele->y() - 160 * 0.7}})
            ->onComplete([this] {
                // The level may have been left while the tween ran, so its callback checks before
                // touching the scene again.
                if (!hasLeft()) flyOut();
            });
    });
}

void GameSceneMagicalPen::flyOut() {
    playEffect(1);
    // Undoes the shrinking to 0.8 and the move of 112 left and up from drawPlane; the next clip
    // starts at full size from his original place.
    lele->setScale(1);
    lele->setX(lele->x() + 160 * 0.7);
    lele->setY(lele->y() + 160 * 0.7);
    lele->gotoAndPlay("feichuang");
    setTimeout(0.1, [this] {
        bg2->setVisible(true);
        for (const DisplayObjectPtr& o : std::vector<DisplayObjectPtr>{chuang, bg1, huo1, huo4}) o->setVisible(false);
        lele->gotoAndPlay("f1");
        lele->setX(lele->x() - 50 * 0.7);
        lele->setY(lele->y() - 50 * 0.7);
        // The goal is x = -70 in the scene itself, not an offset, so he reaches the same spot
        // wherever he started.
        animate(lele, 0.6, {{"x", -100 * 0.7}})->onComplete([this] {
            if (hasLeft()) return;
            lele->gotoAndPlay("f2");
            // Here x is again an absolute goal, but y counts from where he is now: 35 above his
            // starting height, so the flight ends 245 below it.
            animate(lele, 1, {{"x", stageWidth()}, {"y", lele->y() + 400 * 0.7}})->onComplete([this] {
                if (hasLeft()) return;
                playEffect(6);
                setTimeout(1.5, [this] { gameWin("看我神笔创造奇迹！"); });
            });
        });
    });
}

} // namespace wugo
