/*
 * Runs a level as a small state machine driven by two flags. Until the ice cream has left the
 * hand, tapping the horse, the man or a door part plays an ending that loses; afterwards the ice
 * cream alone reacts: one tap turns it, then it can be dragged and dropHorn decides. Touches
 * arrive in onTouch, which picks a method by the name of the clip. The endings are chains of
 * walks, frame scripts and timers, each step starting the next, until gameOver or gameWin. Scripts
 * count frames from 1 while gotoAndStop and the table of needs count from 0, so script 50 is
 * listed as 49.
 */
#include "game/level/GameSceneHorse.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"


namespace wugo {

using namespace engine;

namespace {

// What the scene code looks up and the frames its scripts wait for (0-based).
const SymbolRequirements kGameSceneHorseNeeds("GameSceneHorse",
                                {
                                    {.symbol = "mc_bg", .children = {"mix", "horse", "door", "door2", "sun"}},
                                    // Where a player aims the horn: the head and its parts, and
                                    // the belly and the sun for drops that miss.
                                    {.symbol = "spr_steed", .children = {"head", "belly"}},
                                    {.symbol = "spr_ma_head", .children = {"muzzle", "ear", "forehead"}},
                                    {.symbol = "mc_mix", .children = {"duishi"}},
                                    {.symbol = "mc_duishi", .children = {"man", "icecream"}},
                                    {.symbol = "mc_man",
                                     .labels = {"beipen", "ku", "beiti", "walk"},
                                     .minFrames = 111,
                                     .frames = {49, 109}},
                                    {.symbol = "mc_icecream", .minFrames = 31, .frames = {30}},
                                    {.symbol = "mc_horse",
                                     .labels = {"tukoushui", "ti", "fly"},
                                     .minFrames = 41,
                                     .frames = {13, 14, 39}},
                                    {.symbol = "mc_door", .minFrames = 20, .frames = {1, 19}},
                                });

// The horse's head, where the horn has to go: a square from the horse's origin. The art draws
// the head inside it and the ice cream from its own origin, so the rule tests what is seen.
constexpr double kHeadSize = 80;

// Prepares a clip for onTouch: the name is what the dispatch compares, and the touch group makes a
// hit on nested art count as the clip itself. Looping is off so that a clip runs through once,
// since touchMan, touchIcecream and dropHorn hang their next step on its end.
void setUp(const MovieClipPtr& clip, const std::string& name) {
    if (!clip) return;
    clip->gotoAndStop(0);
    clip->setName(name);
    clip->setTouchGroup(true);
    clip->setLoop(false);
}

} // namespace

GameSceneHorse::GameSceneHorse()
    : LevelRef(CLASS_NAME, {"GameSceneHorse/tips.xml", "GameSceneHorse/sound.xml", "GameSceneHorse/sound/zhuang.mp3",
                            "GameSceneHorse/sound/tu.mp3", "GameSceneHorse/big_images/img_zanlan.atf",
                            "GameSceneHorse/big_images/img_victory_k.atf", "GameSceneHorse/big_images/img_mati.atf",
                            "GameSceneHorse/big_images/img_ma2.atf", "GameSceneHorse/big_images/img_ma1.atf",
                            "GameSceneHorse/big_images/img_light_tween2.atf",
                            "GameSceneHorse/big_images/img_light_tween1.atf", "GameSceneHorse/big_images/img_light.atf",
                            "GameSceneHorse/big_images/img_lawn.atf", "GameSceneHorse/GameSceneHorse.xml",
                            "GameSceneHorse/GameSceneHorse.bytes", "GameSceneHorse/GameSceneHorse.atf"}) {}

void GameSceneHorse::onInit() {
    addBackground("bgGreen");
    _bg = addSceneBg();
    if (!_bg) return;

    _mix = _bg->getChild<MovieClip>("mix");
    // The ice cream and the man are nested two levels down, so a missing parent leaves them null
    // too. Setup goes on with whatever exists, and each ending checks the clips its callbacks use
    // before it begins.
    _duishi = _mix ? _mix->getChild<MovieClip>("duishi") : nullptr;
    _icecream = _duishi ? _duishi->getChild<MovieClip>("icecream") : nullptr;
    _man = _duishi ? _duishi->getChild<MovieClip>("man") : nullptr;
    _horse = _bg->getChild<MovieClip>("horse");
    _door = _bg->getChild<MovieClip>("door");
    _door2 = _bg->getChildByName("door2");
    if (!_mix || !_duishi || !_icecream || !_man || !_horse || !_door)
        log("GameSceneHorse: a part of the scene is missing");
    setUp(_icecream, "icecream");
    setUp(_man, "man");
    setUp(_horse, "horse");
    setUp(_door, "door");
    if (_icecream) {
        _startX = _icecream->x();
        _startY = _icecream->y();
    }

    auto handler = [this](TouchEvent& e) { onTouch(e); };
    for (const DisplayObjectPtr& target : {DisplayObjectPtr(_door), DisplayObjectPtr(_horse), DisplayObjectPtr(_man), _door2}) {
        if (target) target->on<TouchEvent>(EventType::Touch, handler);
    }

    // First pull: out of the hand only when it went more than 10 along an axis.
    if (_icecream) {
        setDragEvent(
            _icecream,
            [this](DisplayObject& cream) {
                const double dx = cream.x() - _startX, dy = cream.y() - _startY;
                // Each axis is tested by itself, not the distance: a pull of 8 and 8 gives 64
                // twice and snaps back, though it is over 11 long, while a pull of -11 along one
                // axis gives 121 and counts.
                if (dx * dx > 100 || dy * dy > 100) {
                    cream.setX(_startX + 50 * 0.7);
                    cream.setY(_startY - 50 * 0.7);
                    // The pull handler must go before the ice cream becomes tappable, or a later
                    // drag would be measured against the hand again. Its touch listener is first
                    // added here, so a tap cannot turn it while it is still held.
                    removeDragEvent(_icecream);
                    _icecream->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
                    _isMoved = true;
                } else {
                    cream.setX(_startX);
                    cream.setY(_startY);
                    // Undoes the stop made by the second handler below; a successful pull has no
                    // such restart.
                    if (_mix) _mix->gotoAndPlay(0);
                }
            },
            [this] {
                if (_mix) _mix->gotoAndStop(0);
            });
    }
}

void GameSceneHorse::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Ended);
    if (!t || !t->target) return;
    const std::string name = t->target->name();
    log("GameSceneHorse touch", name);
    if (name == "horse") {
        if (!_isMoved) touchHorse();
    } else if (name == "man") {
        if (!_isMoved) touchMan();
    } else if (name == "door" || name == "door2") {
        if (!_isMoved) touchDoor();
    } else if (name == "icecream") {
        // This flag is set once the turn has finished, so later taps, including the releases that
        // end a drag, do not replay it.
        if (!_isTouch) touchIcecream();
    }
}

void GameSceneHorse::touchHorse() {
    if (!_mix || !_door || !_horse || !_man) return;
    // Blocks input for the rest of the level, so that no second ending can start over this one.
    // Only touchIcecream switches it back on.
    setTouchable(false);
    // The whole of _mix moves, carrying man and ice cream together. It shares its parent with the
    // door, so the door's coordinates serve directly: the goal is 77 left of and 70 above the
    // door's position.
    walk(_mix, _man, 0.5, {{"x", _door->x() - 110 * 0.7}, {"y", _door->y() - 100 * 0.7}}, [this] {
        _mix->gotoAndStop(0);
        _horse->gotoAndPlay("tukoushui");
        addScript(_horse, 15, [this] {
            playEffect(1);
            setTimeout(0.5, [this] { playEffect(3); });
        });
        // Script 14 falls on index 13 and then holds the horse on index 14, which is the frame
        // script 15 belongs to.
        addScript(_horse, 14, [this] {
            _horse->gotoAndStop(14);
            _man->gotoAndStop("beipen");
            setTimeout(2, [this] { gameOver("别用手碰我洁白的身体！"); });
        });
    });
}

void GameSceneHorse::touchMan() {
    if (!_man) return;
    setTouchable(false);
    if (_mix) _mix->gotoAndStop(0);
    _man->gotoAndPlay("ku");
    addScript(_man, 50, [this] { playEffect(5); });
    addScript(_man, 110, [this] { playEffect(3); });
    _man->setOnComplete([this] { gameOver("你是不是傻啊，浪费食物~"); });
    // The ice cream is a sibling of the man's clip, not part of it, so it has to be hidden
    // separately.
    if (_icecream) _icecream->setVisible(false);
}

void GameSceneHorse::touchDoor() {
    if (!_mix || !_door || !_horse || !_man) return;
    setTouchable(false);
    walk(_mix, _man, 0.5, {{"x", _door->x() - 60 * 0.7}, {"y", _door->y() - 100 * 0.7}}, [this] {
        _mix->gotoAndStop(0);
        _horse->gotoAndPlay("ti");
        // The kick is passed on by frames rather than timers: index 39 of the horse sets the door
        // going from index 1, and index 19 of the door throws the man.
        addScript(_horse, 40, [this] {
            _door->gotoAndPlay(1);
            addScript(_door, 20, [this] {
                _man->gotoAndPlay("beiti");
                playEffect(2);
                setTimeout(0.2, [this] { playEffect(6); });
                if (_icecream) _icecream->setVisible(false);
                setTimeout(1.5, [this] { gameOver("恩将仇报~"); });
            });
        });
    });
}

void GameSceneHorse::touchIcecream() {
    if (!_icecream) return;
    setTouchable(false);
    _icecream->gotoAndPlay(0);
    addScript(_icecream, 31, [this] { playEffect(4); });
    _icecream->setOnComplete([this] {
        // Touch comes back only when the turn is complete, together with the drag that needs it.
        setTouchable(true);
        _isTouch = true;
        // From now on a missed drop returns to this place, not to the hand.
        _hornX = _icecream->x();
        _hornY = _icecream->y();
        setDragEvent(_icecream, [this](DisplayObject& cream) { dropHorn(cream); });
    });
}

void GameSceneHorse::dropHorn(DisplayObject& cream) {
    if (!_mix || !_horse) return;
    // The horn's rectangle against the horse's head; touching edges are not enough.
    const Rectangle horn{_mix->x() + cream.x(), _mix->y() + cream.y(), cream.width(), cream.height()};
    const double hx = _horse->x(), hy = _horse->y();
    // With the horse at x 300 the head spans 300 to 380. A horn 40 wide at x 260 merely touches it
    // and goes back; at 261 it overlaps by 1 and counts, provided the heights overlap too.
    if (!horn.intersects({hx, hy, kHeadSize, kHeadSize})) {
        cream.setX(_hornX);
        cream.setY(_hornY);
        return;
    }
    // Converts from the horse's coordinates to those inside _mix by subtracting its position, the
    // reverse of the sum used for the test above.
    cream.setX(hx + 80 * 0.7 - _mix->x());
    cream.setY(hy - _mix->y());
    if (!_man || !_door) return;
    // Here the man walks alone, leaving the horn on the head, so his goal also needs the position
    // of _mix taken off, unlike in touchHorse and touchDoor.
    walk(_man, _man, 0.5, {{"x", _door->x() - 80 * 0.7 - _mix->x()}, {"y", _door->y() - 100 * 0.7 - _mix->y()}},
         [this] {
             // Hiding _mix removes man and ice cream at once, just as the horse's own clip takes
             // over.
             _mix->setVisible(false);
             _horse->gotoAndPlay("fly");
             playEffect(4);
             playEffect(7);
             _horse->setOnComplete([this] { setTimeout(2, [this] { gameWin("哇，真帅~"); }); });
         });
}

} // namespace wugo
