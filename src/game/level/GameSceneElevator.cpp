/*
 * Runs a lift ride in which the chosen floor brings its own disaster unless the arrow is swiped up
 * while the ride is under way. press() walks the hero to the buttons, lights one, counts the
 * display up and calls decide(), which opens the doors on the ending for that floor or hands over
 * to winGame(). Two flags join the touch handlers to this chain: isOver means a button has been
 * chosen and blocks a second choice, and isMove means a swipe came after that choice. The endings
 * are frame scripts on the doors, so each waits for them to open. onStop and resume hold and
 * release the clips around a pause.
 */
#include "game/level/GameSceneElevator.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1: 乐乐 has pressed button 2, 3 or 4 at 55, 72 or 88 (the last frame
// of "an2lou", "an3lou", "an4lou"); the doors let the train in 25, stand open 44 and let the
// blizzard in 46 (in "open"); the second girl lets go of the bucket 52 (in "diu"). The train view
// runs from 25 and strikes at 40.
constexpr int kPressed[] = {55, 72, 88};
// Used in two ways: as a script on the doors, counted from 1, and as the frame the train view
// starts from, counted from 0. That is why the table below lists it once with - 1 and once
// without.
constexpr int kTrainComes = 25;
constexpr int kDoorsOpen = 44;
constexpr int kBlizzard = 46;
constexpr int kThrown = 52;
constexpr int kTrainHits = 40;

// The buttons and the arrow are tapped and swiped where they are drawn: each is one small thing.
const SymbolRequirements kGameSceneElevatorNeeds("GameSceneElevator", {
    {.symbol = "spr_game",
     .children = {"lele", "men", "mun1", "mun2", "mun3", "mun4", "mumber", "jiantou", "nvhai1", "nvhai2", "olou",
                  "tlou", "thlou", "flou", "bing", "shuibo", "shuitong"}},
    {.symbol = "mc_hero", .labels = {"normal", "an2lou", "an3lou", "an4lou"}, .minFrames = kPressed[2],
     .frames = {kPressed[0] - 1, kPressed[1] - 1, kPressed[2] - 1}},
    {.symbol = "mc_men", .labels = {"normal", "open"}, .minFrames = kBlizzard,
     .frames = {kTrainComes - 1, kDoorsOpen - 1, kBlizzard - 1}},
    {.symbol = "mc_mun2", .labels = {"normal", "select"}},
    {.symbol = "mc_mun3", .labels = {"normal", "select"}},
    {.symbol = "mc_mun4", .labels = {"normal", "select"}},
    {.symbol = "mc_mumber", .labels = {"1", "2", "3", "4"}},
    {.symbol = "mc_jiantou", .labels = {"normal", "up"}},
    {.symbol = "mc_nvhai1", .labels = {"normal", "ganga", "diu"}},
    {.symbol = "mc_nvhai2", .labels = {"normal", "ganga", "diu"}, .minFrames = kThrown, .frames = {kThrown - 1}},
    {.symbol = "mc_thlou", .minFrames = kTrainHits + 1, .frames = {1, kTrainComes, kTrainHits}},
    {.symbol = "mc_bing", .labels = {"bing"}},
});

// The first entry only fills index 0, so that a floor number picks its own label: kFloorLabel[3]
// is "3".
const char* const kFloorLabel[] = {"", "1", "2", "3", "4"};

} // namespace

GameSceneElevator::GameSceneElevator()
    : LevelRef(CLASS_NAME, {"GameSceneElevator/tips.xml", "GameSceneElevator/sound.xml",
                            "GameSceneElevator/sound/kaimensheng.mp3", "GameSceneElevator/sound/jiao.mp3",
                            "GameSceneElevator/sound/huoche.mp3", "GameSceneElevator/sound/baofengxue.mp3",
                            "GameSceneElevator/GameSceneElevator.xml", "GameSceneElevator/GameSceneElevator.png",
                            "GameSceneElevator/GameSceneElevator.bytes", "GameSceneElevator/GameSceneElevator.atf"}) {}

void GameSceneElevator::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    centrePivot(*_game);
    align(*_game, none, none, none, none, 0, -10);

    lele = _game->getChild<MovieClip>("lele");
    men = _game->getChild<MovieClip>("men");
    num1 = _game->getChild<MovieClip>("mun1");
    num2 = _game->getChild<MovieClip>("mun2");
    num3 = _game->getChild<MovieClip>("mun3");
    num4 = _game->getChild<MovieClip>("mun4");
    num = _game->getChild<MovieClip>("mumber");
    jiantou = _game->getChild<MovieClip>("jiantou");
    girl1 = _game->getChild<MovieClip>("nvhai1");
    girl2 = _game->getChild<MovieClip>("nvhai2");
    onelou = _game->getChildByName("olou");
    twolou = _game->getChild<MovieClip>("tlou");
    threelou = _game->getChild<MovieClip>("thlou");
    fourlou = _game->getChildByName("flou");
    bing = _game->getChild<MovieClip>("bing");
    shuibo = _game->getChildByName("shuibo");
    shuitong = _game->getChildByName("shuitong");
    boom = createCommonMovieClip("boom");
    // The explosion is not tested here because fall() copes without it. Everything else must
    // exist, since the code after this uses it unchecked.
    if (!lele || !men || !num1 || !num2 || !num3 || !num4 || !num || !jiantou || !girl1 || !girl2 || !onelou ||
        !twolou || !threelou || !fourlou || !bing || !shuibo || !shuitong) {
        log("GameSceneElevator: spr_game lacks a part of the lift; nothing reacts");
        return;
    }
    for (const auto& clip : {lele, men, num1, num2, num3, num4, jiantou, girl1, girl2})
        clip->gotoAndPlay("normal");
    num->gotoAndPlay("1");
    for (const auto& o : {DisplayObjectPtr(girl1), DisplayObjectPtr(girl2), onelou, DisplayObjectPtr(twolou), fourlou,
                          shuibo, shuitong})
        o->setVisible(false);
    // Parked on an early frame while hidden; floorThree() moves it on to the train.
    threelou->gotoAndStop(1);
    threelou->setVisible(false);
    bing->setVisible(false);
    bing->gotoAndStop(0);
    // The arrow takes no touches until press() enables it, so a swipe before a floor is chosen
    // can't count.
    jiantou->setTouchable(false);

    // Both listeners get each touch event and pick out their own phase: onTouch the finger coming
    // down, endTouch the finger lifting.
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { endTouch(e); });
}

void GameSceneElevator::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Began);
    if (!t || !lele) return;
    const std::string name = touchedName(*t);
    if (name == "mun2") {
        press(2);
    } else if (name == "mun3") {
        press(3);
    } else if (name == "mun4") {
        press(4);
    } else if (name == "jiantou") {
        // Kept for endTouch, which compares it with the place where the finger lifts.
        beginTouch = {t->globalX, t->globalY};
    }
}

void GameSceneElevator::endTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Ended);
    if (!t || !lele || touchedName(*t) != "jiantou") return;
    // y grows downwards, so a swipe up makes this difference positive. From 300 to 290 is 10 and
    // counts; from 300 to 297 is 3 and does not.
    if (beginTouch.y - t->globalY > 5) {
        jiantou->gotoAndPlay("up");
        // The arrow lights up for any swipe, but only one made after a floor was chosen changes
        // the ending.
        if (isOver) isMove = true;
    }
}

void GameSceneElevator::press(int floor) {
    jiantou->setTouchable(true);
    if (isOver) return;
    isOver = true;
    moveBy(lele, 0.3, 210 * 0.7, -120 * 0.7, [this, floor] {
        // The pressing animation plays with the clip back where the walk began, so the move of 147
        // right and 84 up is undone first.
        lele->setX(lele->x() - 210 * 0.7);
        lele->setY(lele->y() + 120 * 0.7);
        lele->setLoop(false);
        // Builds the label from the floor: 3 gives "an3lou".
        lele->gotoAndPlay(std::string("an") + kFloorLabel[floor] + "lou");
        // Floors start at 2 and the array at 0: floor 2 waits for frame 55, floor 4 for frame 88.
        addScript(lele, kPressed[floor - 2], [this, floor] {
            // Back to the buttons once the press is done: 147 right and 87.5 up from where he
            // first stood.
            lele->setX(lele->x() + 210 * 0.7);
            lele->setY(lele->y() - 125 * 0.7);
            lele->setLoop(true);
            lele->gotoAndPlay("normal");
            MovieClipPtr button = floor == 2 ? num2 : floor == 3 ? num3 : num4;
            button->gotoAndPlay("select");
            // The view for the floor is made visible now, well before decide() opens the doors.
            if (floor == 2) twolou->setVisible(true);
            if (floor == 3) threelou->setVisible(true);
            if (floor == 4) fourlou->setVisible(true);
            // The display counts the floors on the way up; the doors open 0.8 s after the last.
            for (int shown = 2; shown < floor; ++shown)
                setTimeout(0.8 * (shown - 1), [this, shown] { num->gotoAndPlay(kFloorLabel[shown]); });
            // For floor 4 the display shows 2 at 0.8 s and 3 at 1.6 s, and decide() runs at 2.4 s.
            // For floor 2 the loop has nothing to show and decide() runs at 0.8 s.
            setTimeout(0.8 * (floor - 1), [this, floor] { decide(floor); });
        });
    });
}

void GameSceneElevator::decide(int floor) {
    // The last moment at which a swipe can save him: isMove is read here and nowhere later.
    if (isMove) {
        winGame(kFloorLabel[floor]);
        return;
    }
    num->gotoAndPlay(kFloorLabel[floor]);
    men->gotoAndPlay("open");
    jiantou->setTouchable(false);
    playEffect(4);
    // The doors open once and stay open.
    men->setLoop(false);
    // These only attach scripts to the doors just started, so they must run before the doors reach
    // the frames they wait for.
    if (floor == 2) floorTwo();
    if (floor == 3) floorThree();
    if (floor == 4) floorFour();
}

// Floor 2: two girls scream and throw their bucket of water; something blows up.
void GameSceneElevator::floorTwo() {
    for (const auto& o : {DisplayObjectPtr(girl1), DisplayObjectPtr(girl2), shuitong, shuibo})
        o->setVisible(true);
    // Two clips time this ending: the doors at frame 44 set the girls off, then the second girl's
    // own frame 52 releases the bucket.
    addScript(men, kDoorsOpen, [this] {
        girl1->gotoAndPlay("ganga");
        playEffect(3);
        girl2->gotoAndPlay("diu");
        girl2->setLoop(false);
    });
    addScript(girl2, kThrown, [this] {
        lele->setLoop(false);
        // The bucket swells to three times its size as it flies 105 left and 70 up, which brings
        // it towards the viewer.
        animate(shuitong, 0.2,
                {{"scaleX", 3}, {"scaleY", 3}, {"x", shuitong->x() - 150 * 0.7}, {"y", shuitong->y() - 100 * 0.7}})
            ->onComplete([this] {
                if (!hasLeft()) fall("呜呜~我是无辜的！");
            });
    });
}

// Floor 3: a train comes through the doors.
void GameSceneElevator::floorThree() {
    addScript(men, kTrainComes, [this] {
        threelou->gotoAndPlay(kTrainComes);
        playEffect(2);
    });
    addScript(men, kDoorsOpen, [this] {
        lele->setLoop(false);
        // Jumps to the impact whatever frame the train has reached, so that it strikes just as the
        // doors stand open.
        threelou->gotoAndPlay(kTrainHits);
        setTimeout(0.3, [this] { fall("哪来的火车，太不科学了！"); });
    });
}

// Floor 4: a blizzard freezes 乐乐 in a block of ice.
void GameSceneElevator::floorFour() {
    addScript(men, kBlizzard, [this] {
        playEffect(1);
        lele->setLoop(false);
        // The ice is shifted 35 left and 14 up before it is shown.
        bing->setX(bing->x() - 50 * 0.7);
        bing->setY(bing->y() - 20 * 0.7);
        bing->setVisible(true);
        bing->gotoAndPlay("bing");
        bing->setLoop(false);
        // This ending skips fall(): he stays frozen in place, and the loss follows 1.2 s later.
        setTimeout(1.2, [this] { gameOver("没有奇怪的事发生太好啦！"); });
    });
}

// Placed by 乐乐's position in the scene but added to the level itself, so the explosion and the
// fallen hero stand off from him by the scene's offset on the screen.
void GameSceneElevator::fall(const std::string& caption) {
    // The clip is created once in onInit and may be null; the sound and the fall go ahead without
    // it.
    if (boom) {
        boom->setX(lele->x());
        boom->setY(lele->y() + 160 * 0.7);
        addChild(boom);
    }
    playEffect(5);
    setTimeout(0.5, [this, caption] {
        // He is only hidden, so his position can still be used to place the fallen figure.
        lele->setVisible(false);
        if (boom) boom->removeFromParent();
        auto die = createCommonImg("manDie");
        if (!die) {
            // 2.6 s is what the animated way takes: 0.3 + 1.8 + 0.5.
            setTimeout(2.6, [this, caption] { gameOver(caption); });
            return;
        }
        die->setX(lele->x());
        die->setY(lele->y() + 160 * 0.7);
        addChild(die);
        // He is thrown up 28 in 0.3 s, then sinks 42 in 1.8 s, ending 14 below where he started.
        moveBy(die, 0.3, 0, -40 * 0.7, [this, die, caption] {
            moveBy(die, 1.8, 0, 60 * 0.7, [this, caption] { setTimeout(0.5, [this, caption] { gameOver(caption); }); });
        });
    });
}

void GameSceneElevator::winGame(const std::string& floor) {
    // The display shows the chosen floor, but the view behind the doors is onelou.
    onelou->setVisible(true);
    num->gotoAndPlay(floor);
    men->gotoAndPlay("open");
    playEffect(4);
    men->setLoop(false);
    addScript(men, kDoorsOpen, [this] {
        // The walk out is two steps of 0.6 s. He moves 70 left and 7 up, then 35 right and 14 up,
        // and shrinks to 0.9 and then 0.6 so that he seems to walk away.
        animate(lele, 0.6, {{"scaleX", 0.9}, {"scaleY", 0.9}, {"x", lele->x() - 100 * 0.7}, {"y", lele->y() - 10 * 0.7}})
            ->onComplete([this] {
                // A tween can finish after the level has been left, so this is asked before the
                // next step and again before the win.
                if (hasLeft()) return;
                animate(lele, 0.6,
                        {{"scaleX", 0.6}, {"scaleY", 0.6}, {"x", lele->x() + 50 * 0.7}, {"y", lele->y() - 20 * 0.7}})
                    ->onComplete([this] {
                        if (!hasLeft()) setTimeout(0.5, [this] { gameWin("今天搭电梯的时候，我逃过一劫！"); });
                    });
            });
    });
}

// The pause holds what plays in the lift and lets each clip go on within its own stretch: play()
// would run 乐乐's standby on into every other pose of his timeline.
void GameSceneElevator::onStop() {
    LevelRef::onStop();
    _held.hold(*this);
}

void GameSceneElevator::resume() {
    LevelRef::resume();
    // Lets go of what onStop held, after the base class has resumed.
    _held.release();
}

} // namespace wugo
