#include "game/level/GameSceneET.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

#include <cmath>

namespace wugo {

using namespace engine;

namespace {

// Frame script of the first alien, counted from 1: its shot lands on 乐乐 and explodes.
constexpr int kShotLands = 25;
// Frames of the rocket, from 0: fuelled, and the launch, which plays to the end of its timeline.
constexpr int kFuelled = 1;
constexpr int kLaunch = 19;

// Every alien, the rocket and the fuel can carry named parts where a player aims.
const SymbolRequirements kGameSceneETNeeds("GameSceneET", {
    {.symbol = "mc_bg", .children = {"lele", "et1", "et2", "et3", "gas"}},
    {.symbol = "mc_hero", .labels = {"daiji", "behit", "die"}, .children = {"head"}},
    {.symbol = "mc_et1", .minFrames = kShotLands + 1, .frames = {0, 1, kShotLands - 1}, .children = {"head", "gun"}},
    {.symbol = "mc_et2", .minFrames = 2, .frames = {0, 1}, .children = {"head", "laser"}},
    {.symbol = "mc_et3", .minFrames = 2, .frames = {0, 1}, .children = {"head", "tongue"}},
    {.symbol = "mc_gas", .minFrames = 2, .frames = {0, 1}, .children = {"can"}},
    {.symbol = "mc_rocket", .minFrames = kLaunch + 2, .frames = {0, kFuelled, kLaunch}, .children = {"body", "hatch"}},
});

} // namespace

GameSceneET::GameSceneET()
    : LevelRef(CLASS_NAME, {"GameSceneET/tips.xml", "GameSceneET/sound.xml", "GameSceneET/sound/tian.mp3",
                            "GameSceneET/sound/rocket.mp3", "GameSceneET/sound/lalala.mp3",
                            "GameSceneET/sound/jiguang.mp3", "GameSceneET/GameSceneET.xml",
                            "GameSceneET/GameSceneET.bytes", "GameSceneET/GameSceneET.atf"}) {}

void GameSceneET::onInit() {
    addBackground("bgYellow");
    // A touch reports the innermost object; only the aliens answer as one thing.
    bg = addSceneBg();
    if (!bg) return;

    lele = bg->getChild<MovieClip>("lele");
    et1 = bg->getChild<MovieClip>("et1");
    et2 = bg->getChild<MovieClip>("et2");
    et3 = bg->getChild<MovieClip>("et3");
    gas = bg->getChild<MovieClip>("gas");
    rocket = createMovieClip("mc_rocket");
    if (!lele || !et1 || !et2 || !et3 || !gas || !rocket) {
        log("GameSceneET: mc_bg lacks one of lele, et1, et2, et3, gas, or there is no mc_rocket; nothing reacts");
        return;
    }
    lele->gotoAndPlay("daiji");
    const std::pair<MovieClipPtr, const char*> aliens[] = {{et1, "et1"}, {et2, "et2"}, {et3, "et3"}};
    for (const auto& [alien, name] : aliens) {
        alien->gotoAndStop(0);
        alien->setName(name);
        alien->setTouchGroup(true);
    }
    gas->gotoAndStop(0);
    gasX = gas->x();
    gasY = gas->y();

    rocket->setName("rocket");
    // Out of sight just beyond the scene's left edge, standing 50 below 乐乐's feet.
    rocket->setX(-rocket->width());
    rocket->setY(lele->y() - rocket->height() + 50);
    bg->addChild(rocket);
    bg->setChildIndex(rocket.get(), 4);
    rocket->gotoAndStop(0);

    bg->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    setDragEvent(
        gas, [this](DisplayObject&) { onGasDrop(); },
        [this] {
            gas->gotoAndStop(1);
            playEffect(7);
        });
}

void GameSceneET::onGasDrop() {
    if (overlaps(*gas, *rocket, *bg)) {
        launch();
        return;
    }
    gas->setX(gasX);
    gas->setY(gasY);
    gas->gotoAndStop(0);
}

void GameSceneET::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this);
    if (!t) return;
    switch (t->phase) {
    case TouchPhase::Began:
        touchX = t->globalX;
        break;
    case TouchPhase::Moved:
        // Any drag across the scene slides the rocket, both ways, until it has come far enough in.
        // The scene is not scaled, so a move on the stage is the same move in the scene.
        if (rocket->x() >= kRocketStop) return;
        rocket->setX(rocket->x() + (t->globalX - touchX));
        touchX = t->globalX;
        break;
    case TouchPhase::Ended: {
        // The touch's target is where the finger came down: a swipe that starts on an alien
        // provokes it when the finger lifts.
        const std::string name = touchedName(*t);
        if (name == "et1")
            alienFires();
        else if (name == "et2")
            alienLaser();
        else if (name == "et3")
            alienLicks();
        break;
    }
    default:
        break;
    }
}

void GameSceneET::launch() {
    gas->setVisible(false);
    rocket->gotoAndStop(kFuelled);
    setTimeout(1, [this] {
        moveBy(lele, 0.5, 0, -150, [this] {
            rocket->gotoAndPlay(kLaunch);
            playEffect(1);
            rocket->setLoop(false);
            lele->setVisible(false);
            rocket->setOnComplete([this] {
                if (hasLeft()) return;
                rocket->setVisible(false);
                if (auto dialog = createDialog("green", remark, 19, false)) {
                    dialog->setX(et2->x() - et2->width());
                    dialog->setY(et2->y() - et2->height() / 2 - 50);
                    bg->addChild(dialog);
                }
                playEffect(8);
                setTimeout(3, [this] { gameWin(gameWinString); });
            });
        });
    });
}

void GameSceneET::alienFires() {
    setTouchable(false);
    et1->gotoAndPlay(1);
    playEffect(2);
    addScript(et1, kShotLands, [this] { playEffect(4); });
    et1->setLoop(false);
    knockDownWhenDone(et1, et1, gameOverString1);
}

void GameSceneET::alienLaser() {
    setTouchable(false);
    et2->gotoAndStop(1);
    playEffect(5);
    lele->gotoAndPlay("behit");
    lele->setLoop(false);
    knockDownWhenDone(lele, et2, gameOverString2);
}

void GameSceneET::alienLicks() {
    setTouchable(false);
    lele->gotoAndStop(0);
    playEffect(6);
    et3->gotoAndPlay(1);
    et3->setLoop(false);
    knockDownWhenDone(et3, et3, gameOverString3);
}

void GameSceneET::knockDownWhenDone(const MovieClipPtr& clip, const MovieClipPtr& alien, const std::string& caption) {
    // Weakly: the clip may be the alien itself, which must not keep itself alive.
    std::weak_ptr<MovieClip> weakAlien = alien;
    clip->setOnComplete([this, weakAlien, caption] {
        if (hasLeft()) return;
        lele->gotoAndStop("die");
        if (auto a = weakAlien.lock()) a->gotoAndStop(0);
        playEffect(3);
        setTimeout(2, [this, caption] { gameOver(caption); });
    });
}

} // namespace wugo
