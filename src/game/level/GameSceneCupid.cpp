/*
 * Plays a single-choice puzzle: a tap on the buddy, the girl's area or the hero fixes the ending,
 * and a heart placed on the bow beforehand changes how the two shots go. onInit looks up the
 * parts, and a frame script in the cupid clip's entrance raises isStart, before which taps do
 * nothing. onTouch sends the first accepted tap to one of three endings, each of which raises
 * isOver at once so that no second ending can begin. The endings run as chains of frame scripts
 * and timeouts up to gameOver or gameWin. isSetHeart links the drag to the endings: it selects the
 * longer arrow animations, and with the girl it turns a loss into the win.
 */
#include "game/level/GameSceneCupid.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

#include <numbers>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1: Cupid has arrived 58 (in "start"); the arrow reaches the buddy 36
// ("shot_boy") or 210 ("shot_boy_love"), the girl 90 ("shot_girl") or 170 ("shot_girl_love"); the
// buddy has worked himself up 110 (the last frame of "hit"); the girl lies still 105 ("die"); 乐乐
// has handed over his flowers 75 ("giveFlower2").
constexpr int kCupidArrived = 58;
constexpr int kHitsBoy = 36;
constexpr int kHitsBoyLove = 210;
constexpr int kHitsGirl = 90;
constexpr int kHitsGirlLove = 170;
constexpr int kBoyFurious = 110;
constexpr int kGirlDown = 105;
constexpr int kFlowersGiven = 75;

// Where a player aims: 乐乐's and the buddy's heads, the heart, the girl's rose bush (her tap area,
// behind her), the arrow on Cupid's bow.
const SymbolRequirements kGameSceneCupidNeeds("GameSceneCupid", {
    {.symbol = "spr_game",
     .children = {"man", "cupid", "boy", "girl", "girlRect", "bigHeart", "arrow", "heart", "arrowRect"}},
    {.symbol = "mc_man", .labels = {"normal", "happy", "giveFlower1", "giveFlower2", "jingxia"},
     .frames = {kFlowersGiven - 1}, .children = {"head"}},
    {.symbol = "mc_cupid", .labels = {"start", "normal", "laught"}, .frames = {kCupidArrived - 1}},
    {.symbol = "mc_boy", .labels = {"normal", "hit"}, .frames = {kBoyFurious - 1}, .children = {"head"}},
    {.symbol = "mc_girl", .labels = {"normal", "love", "getFlower1", "getFlower2", "die", "angry"},
     .frames = {kGirlDown - 1}},
    {.symbol = "mc_bigHeart", .labels = {"show"}},
    {.symbol = "mc_arrow", .labels = {"normal", "shot_boy", "shot_boy_love", "shot_girl", "shot_girl_love"},
     .frames = {kHitsBoy - 1, kHitsBoyLove - 1, kHitsGirl - 1, kHitsGirlLove - 1}},
    {.symbol = "mc_heart", .labels = {"move", "normal"}},
});

} // namespace

GameSceneCupid::GameSceneCupid()
    : LevelRef(CLASS_NAME, {"GameSceneCupid/tips.xml", "GameSceneCupid/sound.xml", "GameSceneCupid/sound/shot.mp3",
                            "GameSceneCupid/sound/daodi.mp3", "GameSceneCupid/GameSceneCupid.xml",
                            "GameSceneCupid/GameSceneCupid.bytes", "GameSceneCupid/GameSceneCupid.atf"}) {}

void GameSceneCupid::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    _game->setPivotX(_game->width() / 2);
    _game->setPivotY(0);
    align(*_game, none, none, 92 * 0.7, none, 0.0, none);

    man = _game->getChild<MovieClip>("man");
    cupid = _game->getChild<MovieClip>("cupid");
    boy = _game->getChild<MovieClip>("boy");
    girl = _game->getChild<MovieClip>("girl");
    bigHeart = _game->getChild<MovieClip>("bigHeart");
    arrow = _game->getChild<MovieClip>("arrow");
    heart = _game->getChild<MovieClip>("heart");
    girlRect = _game->getChildByName("girlRect");
    arrowRect = _game->getChildByName("arrowRect");
    // Stopping here leaves the listeners unregistered, so the handlers and endings can use these
    // pointers without testing them.
    if (!man || !cupid || !boy || !girl || !bigHeart || !arrow || !heart || !girlRect || !arrowRect) {
        log("GameSceneCupid: spr_game lacks a part of the scene; nothing reacts");
        return;
    }
    // The entrance must not start over; the frame script below turns looping back on for "normal".
    cupid->setLoop(false);
    // Her tap area lies behind her: a touch on her passes through to it where it shows.
    girl->setTouchable(false);
    // 乐乐 and the buddy answer as one thing wherever they are touched.
    man->setTouchGroup(true);
    boy->setTouchGroup(true);
    man->gotoAndPlay("normal");
    cupid->gotoAndPlay("start");
    girl->gotoAndPlay("normal");
    heart->gotoAndPlay("move");
    boy->gotoAndStop("normal");
    bigHeart->gotoAndStop("show");
    arrow->gotoAndStop("normal");
    bigHeart->setVisible(false);
    arrow->setVisible(false);
    // The heart's resting place, read before a drag can move it. onHeartDrop sends it back here.
    heartX = heart->x();
    heartY = heart->y();

    addScript(cupid, kCupidArrived, [this] {
        isStart = true;
        cupid->setLoop(true);
        cupid->gotoAndPlay("normal");
    });
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    // The drop handler is passed first and the begin handler second.
    setDragEvent(
        heart, [this](DisplayObject&) { onHeartDrop(); }, [this] { onHeartBegin(); });
}

void GameSceneCupid::onHeartBegin() {
    // isTouchHeart is false from a drop until the slide home has ended, so a heart caught on its
    // way back keeps its current pose.
    if (isOver || !heart->visible() || !isTouchHeart || !isStart) return;
    heart->gotoAndStop("normal");
}

// The overlap is measured in the coordinates of _game, the parent of both objects. A hit fixes the
// heart to the bow; a miss slides it home.
void GameSceneCupid::onHeartDrop() {
    isTouchHeart = false;
    if (overlaps(*heart, *arrowRect, *_game)) {
        // The angle is passed in radians: 44 degrees come to about 0.768.
        heart->setRotation(44 * std::numbers::pi / 180);
        // Placed relative to the cupid clip: 15.4 to the right of its x and 119 below its y.
        heart->setX(cupid->x() + 22 * 0.7);
        heart->setY(cupid->y() + 170 * 0.7);
        isSetHeart = true;
        return;
    }
    // moveBy takes distances, not a target. With a home x of 120 and a drop at 300 the heart
    // travels -180.
    moveBy(heart, 0.2, heartX - heart->x(), heartY - heart->y(), [this] {
        isTouchHeart = true;
        heart->gotoAndPlay("move");
    });
}

void GameSceneCupid::onTouch(TouchEvent& e) {
    if (isOver || !isStart) return;
    // The choice is made when the finger comes down, not when it lifts.
    const Touch* t = e.getTouch(this, TouchPhase::Began);
    if (!t) return;
    const std::string name = touchedName(*t);
    // A name that matches none of the three leaves isOver false, so a tap on the scenery costs
    // nothing.
    if (name == "boy")
        shootBoy();
    else if (name == "girlRect")
        shootGirl();
    else if (name == "man")
        propose();
}

void GameSceneCupid::shootBoy() {
    isOver = true;
    cupid->gotoAndPlay("laught");
    arrow->setVisible(true);
    playEffect(1);
    const auto hit = [this] {
        boy->gotoAndPlay("hit");
        playEffect(4);
    };
    // Both branches lose. The heart only swaps the arrow's animation, so the hit comes at its
    // frame 210 instead of 36.
    if (isSetHeart) {
        heart->setVisible(false);
        arrow->gotoAndPlay("shot_boy_love");
        addScript(arrow, kHitsBoyLove, hit);
    } else {
        arrow->gotoAndPlay("shot_boy");
        addScript(arrow, kHitsBoy, hit);
    }
    // This can be registered before the arrow lands: the buddy's clip is stopped on "normal" and
    // reaches frame 110 only once the hit script has started "hit".
    addScript(boy, kBoyFurious, [this] {
        boy->setVisible(false);
        man->setVisible(false);
        heart->setVisible(false);
        playEffect(5);
        // The brawl is decoration. If the clip can't be created, the loss below still follows
        // after 2 s.
        if (auto fight = createCommonMovieClip("fight")) {
            fight->setX(man->x() + 70 * 0.7);
            fight->setY(man->y() + 70 * 0.7);
            fight->setScale(1.3);
            _game->addChild(fight);
        }
        setTimeout(2, [this] { gameOver(gameOverString2); });
    });
}

void GameSceneCupid::shootGirl() {
    isOver = true;
    cupid->gotoAndPlay("laught");
    arrow->setVisible(true);
    playEffect(1);
    if (isSetHeart) {
        heart->setVisible(false);
        arrow->gotoAndPlay("shot_girl_love");
        // From the hit the steps are 1 s, 0.3 s and 0.3 s apart, so "giveFlower2" starts about 1.6
        // s after the arrow lands.
        addScript(arrow, kHitsGirlLove, [this] {
            girl->gotoAndStop("love");
            setTimeout(1, [this] {
                man->gotoAndStop("giveFlower1");
                setTimeout(0.3, [this] {
                    girl->gotoAndStop("getFlower1");
                    setTimeout(0.3, [this] {
                        man->gotoAndPlay("giveFlower2");
                        girl->gotoAndStop("getFlower2");
                    });
                });
            });
        });
        // Frame 75 lies in "giveFlower2", which only the innermost timeout above starts, so the
        // win waits for the whole chain.
        addScript(man, kFlowersGiven, [this] {
            playEffect(2);
            man->gotoAndPlay("happy");
            bigHeart->setVisible(true);
            bigHeart->gotoAndPlay("show");
            setTimeout(2.5, [this] { gameWin(gameWinString); });
        });
        return;
    }
    arrow->gotoAndPlay("shot_girl");
    addScript(arrow, kHitsGirl, [this] {
        // With looping off the fall plays once and she does not get up again.
        girl->setLoop(false);
        girl->gotoAndPlay("die");
        playEffect(3);
        heart->setVisible(false);
        man->gotoAndStop("jingxia");
    });
    // The loss is timed from her own animation, 1 s after she lies still, and not from the arrow's
    // flight.
    addScript(girl, kGirlDown, [this] { setTimeout(1, [this] { gameOver(gameOverString3); }); });
}

// Neither the arrow nor isSetHeart plays a part here: proposing loses wherever the heart is.
void GameSceneCupid::propose() {
    isOver = true;
    playEffect(8);
    man->gotoAndPlay("happy");
    auto dialog = createDialog("orange", "你愿意为我生孩子吗？", 22, true);
    if (dialog) {
        dialog->setX(man->x() - 130 * 0.7);
        dialog->setY(man->y() - 150 * 0.7);
        _game->addChild(dialog);
    }
    // The timeouts hold the dialog weakly so that they don't keep it alive; lock() gives null if
    // it has gone by then.
    std::weak_ptr<MovieClip> weakDialog = dialog;
    setTimeout(2, [this, weakDialog] {
        playEffect(7);
        girl->gotoAndStop("angry");
        if (auto hand = createCommonImg("right")) {
            hand->setX(girl->x() + 300 * 0.7);
            hand->setY(girl->y() + 127 * 0.7);
            hand->setScale(0.3);
            _game->addChild(hand);
            // The hand takes over the girl's index among the children instead of keeping the one
            // addChild gave it.
            _game->setChildIndex(hand.get(), _game->getChildIndex(girl.get()));
        }
        setTimeout(0.2, [this, weakDialog] {
            heart->setVisible(false);
            man->setVisible(false);
            if (auto d = weakDialog.lock()) d->setVisible(false);
            playEffect(6);
            // The fall starts 40% across the hero's width, at his bottom edge: for a width of 100
            // that is x + 40. His position and size are still read after he is hidden.
            hitManDie(_game, man->x() + man->width() / 2.5, man->y() + man->height(), true,
                      [this] { setTimeout(1, [this] { gameOver(gameOverString1); }); }, 0, 0, false);
        });
    });
}

} // namespace wugo
