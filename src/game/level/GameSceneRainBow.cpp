/*
 * Plays a cliff scene as chains of timed moves and frame scripts, where the callback of one step
 * starts the next. onInit fetches the clips, records starting positions and sets the crow flying;
 * a touch then picks a route. Tapping the hero or catching the crow leads through fall to
 * gameOver, while the bottle branches on isMove, which a swipe on the cloud sets. isOver goes up
 * as a route begins, so a second tap can't start another. The routes use the clips unchecked,
 * relying on onInit to attach the touch handlers only once all are found.
 */
#include "game/level/GameSceneRainBow.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts of the hero (counted from 1): in the air after the spin 89, over the void after
// the topple 200, the crow letting go 300, the rainbow peed 360; the pee is held on index 360.
constexpr int kSpun = 89;
constexpr int kToppled = 200;
constexpr int kLetGo = 300;
// addScript counts frames from 1, gotoAndStop from 0: the script at 360 fires on index 359 and
// then holds index 360, one frame on, hence the minimum of 361 frames.
constexpr int kPeed = 360;

// The parts named here are where a player aims: the hero's face, the crow's head.
const SymbolRequirements kGameSceneRainBowNeeds("GameSceneRainBow",
                                {
                                    {.symbol = "spr_game",
                                     .children = {"lele", "wuya", "wuya2", "caihong", "wuyun", "shuiping", "bg3"}},
                                    {.symbol = "mc_hero",
                                     .labels = {"normal", "move", "tiao", "zhuan", "shuai1", "shuai2", "heshui",
                                                "daoxia", "niao", "xiao", "fei"},
                                     .minFrames = kPeed + 1,
                                     .frames = {kSpun - 1, kToppled - 1, kLetGo - 1, kPeed - 1, kPeed},
                                     .children = {"face"}},
                                    {.symbol = "mc_crow", .children = {"head"}},
                                    {.symbol = "mc_rainbow", .labels = {"jian"}},
                                });

} // namespace

GameSceneRainBow::GameSceneRainBow()
    : LevelRef(CLASS_NAME, {"GameSceneRainBow/tips.xml", "GameSceneRainBow/sound.xml",
                            "GameSceneRainBow/sound/saniao.mp3", "GameSceneRainBow/sound/heshui.mp3",
                            "GameSceneRainBow/GameSceneRainBow.xml", "GameSceneRainBow/GameSceneRainBow.bytes",
                            "GameSceneRainBow/GameSceneRainBow.atf"}) {}

void GameSceneRainBow::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    centrePivot(*_game);
    align(*_game, none, none, none, none, 0, 160 * 0.7);

    lele = _game->getChild<MovieClip>("lele");
    wuya = _game->getChild<MovieClip>("wuya");
    wuya2 = _game->getChild<MovieClip>("wuya2");
    qiao = _game->getChild<MovieClip>("caihong");
    yun = _game->getChildByName("wuyun");
    shuiping = _game->getChildByName("shuiping");
    bg3 = _game->getChildByName("bg3");
    // Leaving here skips both the crow's flight and the touch handlers, so no route can start on a
    // missing clip.
    if (!lele || !wuya || !wuya2 || !qiao || !yun || !shuiping || !bg3) {
        log("GameSceneRainBow: spr_game lacks a part of the scene");
        return;
    }
    // The hero and the crow answer as one thing wherever they are touched, named parts included.
    lele->setTouchGroup(true);
    wuya->setTouchGroup(true);

    lele->gotoAndPlay("normal");
    qiao->setVisible(false);
    wuya2->setVisible(false);
    // Taken before anything moves: the endings put the hero back on xkPoint between animations,
    // and the crow restarts each cycle from wyPoint.
    xkPoint = {lele->x(), lele->y()};
    wyPoint = {wuya->x(), wuya->y()};
    yunPoint = {yun->x(), yun->y()};
    wuyaFly();

    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouchEnd(e); });
}

// A cycle is 315 to the right in 3 seconds and 315 back in 3 more. isClickWy is read only between
// cycles, so a caught crow, by then hidden, finishes its current one and starts no other.
void GameSceneRainBow::wuyaFly() {
    if (isClickWy || !wuya) return;
    moveBy(wuya, 3, 450 * 0.7, 0, [this] {
        // Mirroring flips the clip about its own origin, so x is moved on by one width to make up
        // for it.
        wuya->setX(wuya->x() + wuya->width());
        wuya->setScaleX(-1);
        direction = false;
        moveBy(wuya, 3, -450 * 0.7, 0, [this] {
            // The way back ends one width to the right of the start because of the shift at the
            // turn; setting x outright removes it, so cycles don't drift.
            wuya->setX(wyPoint.x);
            wuya->setScaleX(1);
            direction = true;
            wuyaFly();
        });
    });
}

// With the factor worked out, the crow is catchable for x between 196 and 266 flying right, and
// between 280 and 350 flying left, where its x carries the extra width. The bounds themselves
// don't count.
bool GameSceneRainBow::crowCatchable() const {
    const double x = wuya->x();
    if (direction) return 280 * 0.7 < x && x < 380 * 0.7;
    return 400 * 0.7 < x && x < 500 * 0.7;
}

void GameSceneRainBow::onTouch(TouchEvent& e) {
    const Touch* touch = e.getTouch(this, TouchPhase::Began);
    if (!touch || !touch->target || !lele) return;
    std::string name = touch->target->name();
    // A touch can land on an unnamed inner part; its parent's name then stands in, one level up
    // only.
    if (name.empty() && touch->target->parent()) name = touch->target->parent()->name();
    if (name == "wuyun") {
        // No isOver check here: the cloud can still be swiped after the bottle is tapped, and
        // counts if the swipe ends before bottleEnding reads isMove.
        yunPoint = {touch->globalX, touch->globalY};
    } else if (name == "lele") {
        if (!isOver) jumpEnding();
    } else if (name == "shuiping") {
        if (!isOver) bottleEnding();
    } else if (name == "wuya") {
        // A tap outside the catching stretch leaves isOver alone, so the player can try again.
        if (isOver || !crowCatchable()) return;
        isOver = true;
        isClickWy = true;
        wuya->setVisible(false);
        wuya2->setVisible(true);
        xkCatchWY();
    }
}

// A swipe that ends more than 20 left of where it began on the cloud slides it away; every
// such swipe slides it further, whatever else is going on.
void GameSceneRainBow::onTouchEnd(TouchEvent& e) {
    const Touch* touch = e.getTouch(this, TouchPhase::Ended);
    if (!touch || !touch->target || !yun) return;
    // Both x values are global. A swipe from 300 to 279 covers 21 and counts; one ending at 280
    // covers 20 and doesn't.
    if (touch->target->name() != "wuyun" || yunPoint.x - touch->globalX <= 20) return;
    moveBy(yun, 0.3, -200 * 0.7, 0, {});
    // Set as the slide starts, not when its 0.3 seconds are up.
    isMove = true;
}

void GameSceneRainBow::fall(const std::string& label, double distance, double seconds, double after,
                            const std::string& caption) {
    lele->gotoAndPlay(label);
    playEffect(5);
    // The cliff layer takes the hero's place in the drawing order and so comes in front of him.
    _game->setChildIndex(bg3.get(), _game->getChildIndex(lele.get()));
    // The caption is captured by value because both callbacks run after fall has returned. The two
    // times add up: 0.5 and 0.6 bring gameOver 1.1 seconds after the fall starts.
    moveBy(lele, seconds, 0, distance, [this, after, caption] { setTimeout(after, [this, caption] { gameOver(caption); }); });
}

// A run-up, a leap, a spin in the air, and down he goes.
void GameSceneRainBow::jumpEnding() {
    isOver = true;
    lele->gotoAndPlay("move");
    moveBy(lele, 0.3, 100 * 0.7, -50 * 0.7, [this] {
        // Undoes the run-up of 70 right and 35 up, so the leap starts from the original x, 42
        // above the original y. The same is done after the leap, and the spin plays from that
        // spot.
        lele->setX(lele->x() - 100 * 0.7);
        lele->setY(lele->y() + 50 * 0.7);
        lele->gotoAndPlay("tiao");
        lele->setY(lele->y() - 60 * 0.7);
        playEffect(4);
        moveBy(lele, 0.3, 100 * 0.7, -50 * 0.7, [this] {
            lele->setX(lele->x() - 100 * 0.7);
            lele->setY(lele->y() + 50 * 0.7);
            lele->setLoop(false);
            lele->gotoAndPlay("zhuan");
            addScript(lele, kSpun, [this] { fall("shuai1", 500 * 0.7, 0.5, 0.6, jumpCaption); });
        });
    });
}

// He drinks; whether the sun is out is seen a second later, not at the tap.
void GameSceneRainBow::bottleEnding() {
    isOver = true;
    shuiping->setVisible(false);
    lele->gotoAndPlay("heshui");
    playEffect(1);
    setTimeout(1, [this] {
        lele->setLoop(false);
        if (isMove) {
            drinkInSunshine();
        } else {
            drinkWithoutSun();
        }
    });
}

// Strong enough to jump the gap, he thinks.
void GameSceneRainBow::drinkWithoutSun() {
    lele->gotoAndPlay("normal");
    _bubble = createDialog("blue", "我充满力量了！", 23, true);
    // The bubble may be null; the route goes on without it.
    if (_bubble) {
        _bubble->setX(300 * 0.7);
        _bubble->setY(500 * 0.7);
        _game->addChild(_bubble);
    }
    setTimeout(1, [this] {
        if (_bubble) _bubble->removeFromParent();
        _bubble.reset();
        lele->gotoAndPlay("move");
        moveBy(lele, 0.3, 110 * 0.7, -50 * 0.7, [this] {
            lele->setX(xkPoint.x);
            lele->setY(xkPoint.y);
            lele->gotoAndPlay("tiao");
            playEffect(4);
            // The jump is two moves, 84 right and 35 up, then 56 right and 70 down, before he is
            // put back on xkPoint to topple.
            moveBy(lele, 0.5, 120 * 0.7, -50 * 0.7, [this] {
                moveBy(lele, 0.3, 80 * 0.7, 100 * 0.7, [this] {
                    lele->setX(xkPoint.x);
                    lele->setY(xkPoint.y);
                    lele->gotoAndPlay("daoxia");
                    addScript(lele, kToppled, [this] { fall("shuai1", 400 * 0.7, 1, 0.5, drinkCaption); });
                });
            });
        });
    });
}

// The way across: a rainbow, peed in the sunshine.
void GameSceneRainBow::drinkInSunshine() {
    lele->gotoAndPlay("move");
    moveBy(lele, 0.3, 110 * 0.7, -50 * 0.7, [this] {
        lele->setX(xkPoint.x);
        lele->setY(xkPoint.y);
        playEffect(2);
        lele->gotoAndPlay("niao");
        lele->setLoop(false);
        addScript(lele, kPeed, [this] {
            lele->gotoAndStop(kPeed);
            setTimeout(0.6, [this] {
                lele->gotoAndPlay("xiao");
                // Looping was switched off for the drinking route; it comes back on here for the
                // animation that runs on through the walk.
                lele->setLoop(true);
                qiao->setVisible(true);
                playEffect(3);
                qiao->gotoAndPlay("jian");
                qiao->setLoop(false);
                setTimeout(2, [this] { walkOverRainbow(); });
            });
        });
    });
}

void GameSceneRainBow::walkOverRainbow() {
    // The hero takes over the rainbow's place in the drawing order before he steps onto it.
    _game->setChildIndex(lele.get(), _game->getChildIndex(qiao.get()));
    // Up and over in two moves: 112 right and 56 up, then 126 right and 28 down, which leaves him
    // 238 further on and 28 higher than he began.
    moveBy(lele, 0.6, 160 * 0.7, -80 * 0.7, [this] {
        moveBy(lele, 0.6, 180 * 0.7, 40 * 0.7, [this] {
            playEffect(6);
            setTimeout(0.5, [this] { gameWin(winCaption); });
        });
    });
}

// Expects onTouch to have set isOver and swapped the flying crow for wuya2 already.
void GameSceneRainBow::xkCatchWY() {
    lele->setLoop(false);
    lele->gotoAndPlay("move");
    moveBy(lele, 0.3, 110 * 0.7, -50 * 0.7, [this] {
        // Starting 14 to the left lets the short hop of 14 right and 7 up end at his original x,
        // where wuya2 is hidden and "fei" begins.
        lele->setX(xkPoint.x - 20 * 0.7);
        lele->setY(xkPoint.y);
        lele->gotoAndPlay("tiao");
        playEffect(4);
        moveBy(lele, 0.1, 20 * 0.7, -10 * 0.7, [this] {
            wuya2->setVisible(false);
            lele->gotoAndPlay("fei");
            addScript(lele, kLetGo, [this] { fall("shuai2", 600 * 0.7, 0.6, 0.5, crowCaption); });
        });
    });
}

} // namespace wugo
