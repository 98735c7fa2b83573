/*
 * Builds an aeroplane scene and turns one tap or one drop of the curtain into one of four endings.
 * onInit fetches the parts, starts the alarm and wires the input; onTouch picks an ending by the
 * tapped part's name, and dropFlag leads to the winning one. Each ending switches touches off
 * before its first wait, then runs as a chain of nested callbacks in which a movement or a timer
 * starts the next step. The last step stops the alarm and reports the result, so a new branch must
 * do both itself.
 */
#include "game/level/GameSceneBaiMu.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// The frame (counted from 1) of the door's "jump" at which 乐乐 has dropped out of sight; the
// door holds there.
constexpr int kJumpGone = 75;

// Where a player aims: the door's leaf and handle, the stall's sign and parachute packs, the rich
// passenger's head and body, 乐乐's head and body for the curtain.
const SymbolRequirements kGameSceneBaiMuNeeds("GameSceneBaiMu", {
    {.symbol = "mc_bg", .children = {"chair", "window", "door", "deng", "lele", "yangwei", "shop"}},
    {.symbol = "mc_door", .labels = {"jump", "tiao", "fly"}, .minFrames = kJumpGone, .frames = {0, kJumpGone - 1},
     .children = {"leaf", "handle"}},
    {.symbol = "mc_flag", .children = {"cloth"}},
    {.symbol = "mc_hero", .labels = {"daiji", "fly", "cry"}, .frames = {0}, .children = {"head", "body"}},
    {.symbol = "mc_yangwei", .minFrames = 4, .frames = {0, 1, 2, 3}, .children = {"head", "body"}},
    {.symbol = "mc_shop", .minFrames = 3, .frames = {0, 1, 2}, .children = {"sign", "pack"}},
});

} // namespace

GameSceneBaiMu::GameSceneBaiMu()
    : LevelRef(CLASS_NAME, {"GameSceneBaiMu/tips.xml", "GameSceneBaiMu/sound.xml", "GameSceneBaiMu/sound/warn.mp3",
                            "GameSceneBaiMu/sound/sell.mp3", "GameSceneBaiMu/sound/jiangluo.mp3",
                            "GameSceneBaiMu/sound/gun.mp3", "GameSceneBaiMu/sound/fly.mp3",
                            "GameSceneBaiMu/sound/change.mp3", "GameSceneBaiMu/GameSceneBaiMu.xml",
                            "GameSceneBaiMu/GameSceneBaiMu.bytes", "GameSceneBaiMu/GameSceneBaiMu.atf"}) {}

// The input is wired only after the null checks, so the handlers can use the parts without testing
// them again.
void GameSceneBaiMu::onInit() {
    addBackground("bgYellow");
    bg = addSceneBg();
    if (!bg) return;
    bg->gotoAndPlay(0);
    // The seats and the windows let touches through to what lies behind them.
    if (auto chair = bg->getChildByName("chair")) chair->setTouchable(false);
    if (auto window = bg->getChildByName("window")) window->setTouchable(false);

    // The id is kept because this sound must be cut off later by stopAlarm; the other effects are
    // started without keeping theirs.
    soundID = playEffect(3);

    door = bg->getChild<MovieClip>("door");
    lele = bg->getChild<MovieClip>("lele");
    yangwei = bg->getChild<MovieClip>("yangwei");
    shop = bg->getChild<MovieClip>("shop");
    auto deng = bg->getChildByName("deng");
    flag = createMovieClip("mc_flag");
    if (!door || !lele || !yangwei || !shop || !deng || !flag) {
        log("GameSceneBaiMu: mc_bg lacks one of door, lele, yangwei, shop, deng, or there is no mc_flag; nothing "
            "reacts");
        return;
    }
    door->gotoAndStop(0);
    // onTouch compares the touched name with this string. As a touch group the door answers as a
    // whole, so a tap on its leaf or handle also counts as "door".
    door->setName("door");
    door->setTouchGroup(true);
    // In front of the other parts for now; the endings send it to index 0, the back, when someone
    // has to pass before it. The curtain is added afterwards and so lies above it.
    bg->setChildIndex(door.get(), 100);

    // The curtain hangs 60 under the lamp.
    flagHome = {deng->x(), deng->y() + 60};
    flag->setX(flagHome.x);
    flag->setY(flagHome.y);
    setDragEvent(flag, [this](DisplayObject&) { dropFlag(); });
    bg->addChild(flag);

    lele->gotoAndPlay("daiji");
    yangwei->gotoAndStop(0);
    yangwei->setName("yangwei");
    yangwei->setTouchGroup(true);
    shop->gotoAndStop(0);
    shop->setName("shop");
    shop->setTouchGroup(true);

    bg->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneBaiMu::onTouch(TouchEvent& e) {
    // Taps count on release. The curtain has no branch here, since its drop arrives through
    // setDragEvent.
    const Touch* t = e.getTouch(this, TouchPhase::Ended);
    if (!t || !lele) return;
    const std::string name = touchedName(*t);
    if (name == "door") {
        jumpOut();
    } else if (name == "shop") {
        seePrice();
    } else if (name == "yangwei") {
        richManJumps();
    }
}

// Both outlines are compared in bg's coordinates. A miss puts the curtain back at its starting
// place, so the player can try again.
void GameSceneBaiMu::dropFlag() {
    if (overlaps(*flag, *lele, *bg)) {
        win();
    } else {
        flag->setX(flagHome.x);
        flag->setY(flagHome.y);
    }
}

void GameSceneBaiMu::moveTo(const DisplayObjectPtr& object, double seconds, double x, double y, Fn arrived) {
    // The callback holds its own copy of arrived, because moveTo returns long before the movement
    // ends. An empty function is allowed and simply ends the chain.
    animate(object, seconds, {{"x", x}, {"y", y}})->onComplete([this, arrived] {
        if (!hasLeft() && arrived) arrived();
    });
}

void GameSceneBaiMu::stopAlarm() { removeSoundFormID(soundID); }

// The curtain is his cape: 乐乐 flies out of the door.
void GameSceneBaiMu::win() {
    // The door goes to the back first, so that 乐乐 is drawn in front of it on his way there.
    bg->setChildIndex(door.get(), 0);
    lele->gotoAndStop("fly");
    flag->setVisible(false);
    setTouchable(false);
    setRunAction(lele, 0.1);
    // The target lies 20 left of and 20 below the door's position: a door at (300, 200) gives
    // (280, 220).
    moveTo(lele, 1, door->x() - 20, door->y() + 20, [this] {
        setTimeout(0.5, [this] {
            lele->setVisible(false);
            door->gotoAndPlay("fly");
            playEffect(1);
            // With looping off the "fly" stretch plays once and then holds while the 2.5 s timer
            // runs out.
            door->setLoop(false);
            yangwei->gotoAndStop(3);
            setTimeout(2.5, [this] {
                stopAlarm();
                gameWin("富人靠科技，穷人靠变异！");
            });
        });
    });
}

// 乐乐 jumps out without a parachute.
void GameSceneBaiMu::jumpOut() {
    setTouchable(false);
    bg->setChildIndex(lele.get(), 100);
    moveTo(lele, 0.8, door->x() - 20, door->y() + 20, [this] {
        setTimeout(0.5, [this] {
            lele->setVisible(false);
            // Moved back only once 乐乐 is hidden; until then he has been raised above the door.
            bg->setChildIndex(door.get(), 0);
            door->gotoAndPlay("jump");
            playEffect(9);
            // Script frames count from 1, so 75 is index 74, the one the requirements list. The
            // 2.5 s below run from the start of the jump, not from this hold.
            addScript(door, kJumpGone, [this] { door->stop(); });
            door->setLoop(false);
            setTimeout(2.5, [this] {
                stopAlarm();
                gameOver("要钱没有，要命就有一条！");
            });
        });
    });
}

// 乐乐 steps up to the stall, sees the price and cries.
void GameSceneBaiMu::seePrice() {
    setTouchable(false);
    // A relative step: x stays and y drops by 70 (100 * 0.7), which is upwards.
    moveBy(lele, 0.5, 0, -100 * 0.7, [this] {
        lele->gotoAndStop(0);
        shop->gotoAndStop(1);
        playEffect(5);
        setTimeout(0.5, [this] {
            lele->gotoAndPlay("cry");
            playEffect(7);
            if (auto bubble = createDialog("green", "卖了我都买不起！", 22, true)) {
                // Taken from 乐乐's place in the scene but added to the level itself, so on a screen
                // narrower than the scene it stands off to his right by the scene's overhang.
                bubble->setX(lele->x() + lele->width() / 2 - 20 * 0.7);
                // Lines the bubble's top up with 乐乐's, taking both positions as centres: y 400,
                // height 200 and a bubble 80 high give 400 - 100 + 40 = 340.
                bubble->setY(lele->y() - lele->height() / 2 + bubble->height() / 2);
                addChild(bubble);
            }
            setTimeout(2.5, [this] {
                stopAlarm();
                gameOver("100万一件，太坑爹了！");
            });
        });
    });
}

// The rich passenger buys a parachute and jumps, leaving 乐乐 in tears.
void GameSceneBaiMu::richManJumps() {
    setTouchable(false);
    bg->setChildIndex(yangwei.get(), 100);
    setRunAction(yangwei, 0.08);
    bg->setChildIndex(door.get(), 0);
    // The stop is 35 beyond the stall's width and 35 below its y: a stall at (100, 300) and 200
    // wide gives (335, 335).
    moveTo(yangwei, 0.8, shop->x() + shop->width() + 50 * 0.7, shop->y() + 50 * 0.7, [this] {
        shop->gotoAndStop(1);
        playEffect(5);
        setTimeout(0.5, [this] {
            // Declared outside the check because the later timer captures it to hide it. If no
            // dialog is created, the scene goes on without one.
            auto bubble = createDialog("green", "才100万一件，好便宜哦！", 22, true);
            if (bubble) {
                bubble->setX(yangwei->x() + yangwei->width() / 2);
                bubble->setY(yangwei->y() - yangwei->height() / 2 + 50 * 0.7);
                // Added to bg, the space the passenger's coordinates belong to, so it needs no
                // conversion.
                bg->addChild(bubble);
            }
            yangwei->gotoAndStop(1);
            setTimeout(2.5, [this, bubble] {
                if (bubble) bubble->setVisible(false);
                shop->gotoAndStop(2);
                playEffect(4);
                setTimeout(0.5, [this] {
                    yangwei->gotoAndStop(2);
                    moveTo(yangwei, 0.5, door->x() + 50, door->y() + 50, [this] {
                        yangwei->setVisible(false);
                        lele->gotoAndPlay("cry");
                        playEffect(7);
                        door->gotoAndPlay("tiao");
                        playEffect(2);
                        door->setLoop(false);
                        // This ending waits for the door's clip to finish instead of a fixed time.
                        // The steps before it add up to 0.8 + 0.5 + 2.5 + 0.5 + 0.5 = 4.8 s, and
                        // 1.5 s more follow the clip.
                        door->setOnComplete([this] {
                            setTimeout(1.5, [this] {
                                stopAlarm();
                                gameOver("人比人，气死人~");
                            });
                        });
                    });
                });
            });
        });
    });
}

} // namespace wugo
