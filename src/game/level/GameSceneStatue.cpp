/*
 * Plays a one-choice puzzle: the first accepted tap or sun drop starts one of four endings, and
 * input stays shut from then on. onInit finds the clips inside the scene, gives three of them a
 * shared tap handler and makes the sun draggable. Taps reach an ending through onTouch and drags
 * through dropSun, and both first check touchable(), the flag that endInput clears. Each ending is
 * then a chain of clip completions, frame scripts and timeouts that finishes in gameWin or
 * gameOver. A pause holds the scene's clips and resuming releases them.
 */
#include "game/level/GameSceneStatue.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// The hero's frame scripts (counted from 1) and the frames he is sent to (from 0).
constexpr int kGrassPain = 85;
constexpr int kGrassChange = 115;
constexpr int kStatueCry = 160;
constexpr int kStatuePain = 230;
constexpr int kStatueChange = 250;
constexpr int kStoneDone = 159;
// Counted from 0, so this is the 116th frame, just past the one that carries the kGrassChange
// script. statueRay jumps back here from frame 250 and replays the stretch up to kStoneDone, which
// comes one frame before kStatueCry, so the cry is not heard twice.
constexpr int kChangeFrom = 115;
constexpr int kStoneFrame = 160;
// The grass fires its ray from this frame on.
constexpr int kGrassRay = 14;

// What the scene code looks up, and where a player aims: the hero's head and body for the sun,
// the grass's blades, the statues in front.
const SymbolRequirements kGameSceneStatueNeeds("GameSceneStatue", {
    {.symbol = "mc_bg", .children = {"lele", "gun", "sun", "grass", "statue"}},
    {.symbol = "mc_hero",
     .labels = {"daiji", "pao", "behit", "behit2"},
     .minFrames = kStoneFrame + 1,
     .frames = {kGrassPain - 1, kGrassChange - 1, kStoneDone - 1, kStatueCry - 1, kStatuePain - 1,
                kStatueChange - 1, kChangeFrom, kStoneFrame},
     .children = {"head", "body"}},
    {.symbol = "mc_gun", .minFrames = 1, .frames = {0}},
    {.symbol = "mc_sun", .children = {"face"}},
    {.symbol = "mc_grass", .minFrames = kGrassRay + 1, .frames = {0, kGrassRay}, .children = {"blades"}},
    {.symbol = "mc_statues", .minFrames = 2, .frames = {0}, .children = {"front", "left", "right"}},
});

} // namespace

GameSceneStatue::GameSceneStatue()
    : LevelRef(CLASS_NAME, {"GameSceneStatue/tips.xml", "GameSceneStatue/sound.xml", "GameSceneStatue/sound/she.mp3",
                            "GameSceneStatue/sound/gun.mp3", "GameSceneStatue/sound/bian.mp3",
                            "GameSceneStatue/sound/baoling.mp3", "GameSceneStatue/sound/a.mp3",
                            "GameSceneStatue/GameSceneStatue.xml", "GameSceneStatue/GameSceneStatue.bytes",
                            "GameSceneStatue/GameSceneStatue.atf"}) {}

void GameSceneStatue::onInit() {
    addBackground("bgYellow");
    bg = addSceneBg();
    // Without the scene there is nothing to wire. The members stay null, and onStop tests bg for
    // that reason.
    if (!bg) return;

    lele = bg->getChild<MovieClip>("lele");
    gun = bg->getChild<MovieClip>("gun");
    sun = bg->getChild<MovieClip>("sun");
    grass = bg->getChild<MovieClip>("grass");
    statue = bg->getChild<MovieClip>("statue");
    if (!lele || !gun || !sun || !grass || !statue) {
        log("GameSceneStatue: mc_bg lacks one of lele, gun, sun, grass, statue; nothing reacts");
        return;
    }
    lele->gotoAndPlay("daiji");
    // The group makes a touch on a part of him count as a touch on the whole clip, whose name
    // onTouch compares.
    lele->setTouchGroup(true);
    lele->setName("lele");

    gun->gotoAndStop(0);
    gun->setVisible(false);

    // The sun's place as authored, kept so that dropSun can put it back after a miss.
    startX = sun->x();
    startY = sun->y();
    setDragEvent(sun, [this](DisplayObject& s) { dropSun(s); });

    grass->gotoAndStop(0);
    // Played once rather than round and round: grassRay waits for the clip's completion before the
    // hero reacts.
    grass->setLoop(false);
    grass->setName("grass");
    grass->setTouchGroup(true);
    statue->gotoAndStop(0);
    statue->setName("statue");
    statue->setTouchGroup(true);

    auto handler = [this](TouchEvent& e) { onTouch(e); };
    for (const MovieClipPtr& target : {lele, grass, statue})
        target->on<TouchEvent>(EventType::Touch, handler);
}

void GameSceneStatue::onStop() {
    LevelRef::onStop();
    // Holding comes after the base class has stopped, and resume releases what was held here. With
    // no scene clip there is nothing to hold.
    if (bg) _held.hold(*bg);
}

void GameSceneStatue::resume() {
    LevelRef::resume();
    _held.release();
}

void GameSceneStatue::endInput() {
    // This is also the flag that onTouch and dropSun test, so it must be cleared before control
    // returns from starting an ending.
    setTouchable(false);
    // A finger still on the sun keeps its touch after the level stops taking new ones.
    removeDragEvent(sun);
}

void GameSceneStatue::onTouch(TouchEvent& e) {
    // Touches that began before an ending keep their target: only the first action counts.
    if (!touchable()) return;
    // A tap counts when the finger lifts, not when it lands.
    const Touch* t = e.getTouch(this, TouchPhase::Ended);
    if (!t || !t->target) return;
    const std::string name = touchedName(*t);
    log("GameSceneStatue touch", name);
    // Other names leave input open, so a stray tap costs nothing.
    if (name != "lele" && name != "grass" && name != "statue") return;
    endInput();
    if (name == "lele")
        rollAway();
    else if (name == "grass")
        grassRay();
    else
        statueRay();
}

void GameSceneStatue::dropSun(DisplayObject& s) {
    if (!touchable()) return;
    // A hit needs the sun to overlap the hero at the moment of release. A miss puts it back at
    // once, without an animation, and the player may try again.
    if (overlaps(s, *lele, *bg)) {
        win();
        return;
    }
    s.setX(startX);
    s.setY(startY);
}

void GameSceneStatue::win() {
    lele->setLoop(false);
    lele->gotoAndPlay("pao");
    endInput();
    sun->setVisible(false);
    playEffect(2);
    // The steps run strictly one after another: the hero's clip ends, the statues play from frame
    // 0 to their end, effect 7 sounds, and 1.5 seconds later the level is won.
    lele->setOnComplete([this] {
        statue->setLoop(false);
        statue->gotoAndPlay(0);
        statue->setOnComplete([this] {
            playEffect(7);
            setTimeout(1.5, [this] { gameWin("全中，简直完美！"); });
        });
    });
}

void GameSceneStatue::rollAway() {
    // The gun clip takes over from the hero, so he is hidden before it appears and starts to move.
    lele->setVisible(false);
    gun->setVisible(true);
    gun->gotoAndPlay(0);
    playEffect(3);
    // The corner of the stage measured in the scene clip's own space, which is shifted by
    // (stage width − 602) / 2: the ball ends off the bottom of the screen.
    animate(gun, 1.5, {{"x", stageWidth()}, {"y", stageHeight()}})->onComplete([this] {
        // The animation may complete after the level has been left, and then no failure must be
        // scheduled. Otherwise gameOver comes 3 seconds after the tap: 1.5 of rolling and 1.5 of
        // waiting.
        if (hasLeft()) return;
        setTimeout(1.5, [this] { gameOver("扑街，卒！"); });
    });
}

void GameSceneStatue::grassRay() {
    grass->gotoAndPlay(kGrassRay);
    playEffect(4);
    // The hero reacts when the grass has played from frame 14 to its end, so the ray is finished
    // before he is hit.
    grass->setOnComplete([this] {
        lele->setLoop(false);
        lele->gotoAndPlay("behit");
        // The frame numbers decide when these scripts fire, not the order they are added in:
        // effect 8 belongs to frame 85 and effect 6 to frame 115.
        addScript(lele, kGrassChange, [this] { playEffect(6); });
        addScript(lele, kGrassPain, [this] { playEffect(8); });
        lele->setOnComplete([this] { setTimeout(1.5, [this] { gameOver("简直防不胜防啊~"); }); });
    });
}

void GameSceneStatue::statueRay() {
    lele->setLoop(false);
    lele->gotoAndPlay("behit2");
    playEffect(4);
    addScript(lele, kStatuePain, [this] { playEffect(8); });
    addScript(lele, kStatueCry, [this] { playEffect(9); });
    // At frame 250 the clip is sent back to index 115, plays on to frame 159 and is then parked at
    // index 160, where it stays while the 1.5 seconds run out.
    addScript(lele, kStatueChange, [this] {
        lele->gotoAndPlay(kChangeFrom);
        playEffect(6);
        // Added only after the jump back, so it cannot fire during the first part of this ending.
        addScript(lele, kStoneDone, [this] {
            lele->gotoAndStop(kStoneFrame);
            setTimeout(1.5, [this] { gameOver("我就静静的看你们装！"); });
        });
    });
}

} // namespace wugo
