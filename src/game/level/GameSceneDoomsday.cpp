/*
 * Runs a 2000-frame countdown to an explosion that the player can bring on early by tapping a
 * planet or escape by pinching the picture small. onFrame drives the clock, the crack and the
 * timed end, while onTouch turns a finished gesture into an ending or into changeScene. curLayer
 * goes from 0 to -1 when the zoom starts and to 1 when the dream layer has faded in, and it
 * decides which input counts: only at 1 does a tap on the bubble reach wakeUp. isOver is raised
 * before an ending starts, which stops both the clock and the touches.
 */
#include "game/level/GameSceneDoomsday.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TextField.h"
#include "engine/display/TouchEvent.h"

#include <algorithm>
#include <cmath>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts (counted from 1): the Earth at its smallest inside the bubble, the moon hitting
// the Earth, the bubble's puff well under way.
constexpr int kEarthShrunk = 116;
constexpr int kMoonHits = 65;
constexpr int kPuffSpread = 34;
// The frame of the explosion (from 1) whose flash hides the Earth.
constexpr int kBoomCovers = 5;

// The Earth cracks when the label reads 10 (20 - 1000 / 100) and the world ends when it reads 0.
constexpr int kCrackFrame = 1000;
constexpr int kEndFrame = 2000;
// A pinch that closes to under this share of its widest spread zooms out.
constexpr double kPinchRatio = 0.4;

// What the scene looks up; globe and face of each planet, the stars and the bubble are where a
// player aims.
const SymbolRequirements kGameSceneDoomsdayNeeds("GameSceneDoomsday", {
    {.symbol = "spr_game", .children = {"space", "stars", "sleepLayer", "diqiu", "yueqiu"}},
    {.symbol = "mc_sleepLayer", .children = {"man", "dialog"}},
    {.symbol = "mc_diqiu", .labels = {"normal", "lie1", "lie2", "suoxiao"}, .minFrames = kEarthShrunk,
     .frames = {kEarthShrunk - 1}, .children = {"globe", "face"}},
    {.symbol = "mc_yueqiu", .labels = {"normal", "zhuang", "suoxiao"}, .minFrames = kMoonHits,
     .frames = {kMoonHits - 1}, .children = {"moon", "face"}},
    {.symbol = "mc_man", .labels = {"normal", "stand"}, .children = {"head", "face"}},
});
// The shared clips that boom() and wakeUp() create. Frames in these tables count from 0 and the
// script constants from 1, hence the - 1.
const SymbolRequirements kCommonNeeds("LevelCommonMenu", {
    {.symbol = "mc_yanwu", .minFrames = kPuffSpread, .frames = {kPuffSpread - 1}},
    {.symbol = "mc_boom", .minFrames = kBoomCovers, .frames = {kBoomCovers - 1}},
});

// Integer division keeps each number up for 100 frames: frames 0 to 99 give 20, 100 to 199 give
// 19, and 2000 gives 0.
std::string countdownText(int frames) {
    return "世界末日倒计时：" + std::to_string(20 - frames / 100) + "秒";
}

} // namespace

GameSceneDoomsday::GameSceneDoomsday()
    : LevelRef(CLASS_NAME, {"GameSceneDoomsday/tips.xml", "GameSceneDoomsday/sound.xml",
                            "GameSceneDoomsday/sound/lie.mp3", "GameSceneDoomsday/sound/fly.mp3",
                            "GameSceneDoomsday/sound/bo.mp3", "GameSceneDoomsday/GameSceneDoomsday.xml",
                            "GameSceneDoomsday/GameSceneDoomsday.bytes", "GameSceneDoomsday/GameSceneDoomsday.atf"}) {}

void GameSceneDoomsday::onInit() {
    addBackground("bgYellow");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    _game->setPivotX(_game->width() / 2);
    _game->setPivotY(0);
    align(*_game, none, none, 250 * 0.7, none, 0.0, none);

    _sleepLayer = _game->getChild<MovieClip>("sleepLayer");
    _diqiu = _game->getChild<MovieClip>("diqiu");
    _yueqiu = _game->getChild<MovieClip>("yueqiu");
    // The hero and the bubble are children of the sleep layer, so without the layer both stay
    // null.
    _man = _sleepLayer ? _sleepLayer->getChild<MovieClip>("man") : nullptr;
    _dialog = _sleepLayer ? _sleepLayer->getChildByName("dialog") : nullptr;
    // A missing part is only logged and the level goes on, which is why later code tests these
    // pointers before use.
    if (!_sleepLayer || !_diqiu || !_yueqiu || !_man || !_dialog) log("GameSceneDoomsday: a part of the scene is missing");
    if (_sleepLayer) {
        // Transparent as well as hidden, so that changeScene can show the layer and fade it in
        // from nothing.
        _sleepLayer->setAlpha(0);
        _sleepLayer->setVisible(false);
    }
    // A tap anywhere on a planet's drawing is a tap on the planet.
    for (const auto& planet : {_diqiu, _yueqiu}) {
        if (planet) planet->setTouchGroup(true);
    }
    if (_diqiu) _diqiu->gotoAndPlay("normal");
    if (_man) _man->gotoAndPlay("normal");
    if (_yueqiu) _yueqiu->gotoAndStop("normal");

    TextFormat format;
    format.font = "Verdana";
    format.size = 30;
    format.color = 0xFF0000;
    _timeLabel = TextField::create(860 * 0.7, 50, countdownText(0), format);
    _timeLabel->setName("timeLabel");
    _timeLabel->setX(0);
    _timeLabel->setY(130 * 0.7);
    _game->addChild(_timeLabel);
    _game->setChildIndex(_timeLabel.get(), 1);

    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneDoomsday::onFrame() {
    LevelRef::onFrame();
    // curLayer never returns to 0, so leaving space stops the countdown for good.
    if (isOver || isPause() || curLayer != 0) return;
    ++curTime;
    // The number drops every 100 frames; the text is only made anew when it does.
    if (_timeLabel && curTime % 100 == 0) _timeLabel->setText(countdownText(curTime));
    if (curTime == kCrackFrame) {
        if (_diqiu) _diqiu->gotoAndStop("lie1");
        playEffect(3);
        setTimeout(1, [this] {
            // Only while the Earth still hangs there: once it shrinks away it stays shrunk.
            if (_diqiu && curLayer == 0) _diqiu->gotoAndPlay("lie2");
        });
    } else if (curTime == kEndFrame) {
        // Set before boom() so that a tap during the 2 s of the explosion can't start another
        // ending.
        isOver = true;
        boom();
    }
}

void GameSceneDoomsday::boom(const std::string& caption) {
    playEffect(2);
    auto explosion = createCommonMovieClip("boom");
    // Without the clip or the Earth the loss still comes after the same 2 s, just with no picture.
    if (!explosion || !_game || !_diqiu) {
        setTimeout(2, [this, caption] { gameOver(caption); });
        return;
    }
    // The middle of the Earth, taking its x and y as the top left corner: x 100 and width 200 give
    // 200.
    explosion->setX(_diqiu->x() + _diqiu->width() / 2);
    explosion->setY(_diqiu->y() + _diqiu->height() / 2);
    explosion->setScale(1.8);
    _game->addChild(explosion);
    // The Earth is gone once the flash has covered it; it must not come back whole.
    addScript(explosion, kBoomCovers, [this, explosion] {
        // One run is enough. The script captures the clip by shared pointer, and removing it lets
        // go of that reference.
        removeScript(explosion, kBoomCovers);
        if (_diqiu) _diqiu->setVisible(false);
    });
    setTimeout(2, [this, explosion, caption] {
        explosion->stop();
        gameOver(caption);
    });
}

void GameSceneDoomsday::onTouch(TouchEvent& e) {
    if (isOver || curLayer == -1) return;
    const auto touches = e.getTouches(this);
    if (touches.empty()) return;
    // The first touch alone decides the phase; a second finger matters only for the distance.
    const Touch& first = *touches.front();
    switch (first.phase) {
    case TouchPhase::Began:
    case TouchPhase::Moved:
        if (curLayer == 0) getPointLength(touches);
        break;
    case TouchPhase::Ended: {
        std::string name;
        if (first.target) {
            name = first.target->name();
            // An unnamed target borrows the name of its direct parent, one level up and no
            // further.
            if (name.empty() && first.target->parent()) name = first.target->parent()->name();
        }
        if (curLayer == 0) {
            // The planets are tested before the pinch, so a gesture whose first touch targets a
            // planet counts as a tap on it, even with two fingers down.
            if (name == "diqiu") {
                isOver = true;
                boom("你把地球戳爆了，大家都完蛋了！");
            } else if (name == "yueqiu") {
                isOver = true;
                playEffect(4);
                playEffect(6);
                if (_yueqiu) {
                    _yueqiu->gotoAndPlay("zhuang");
                    // The world ends when the moon strikes, at frame 65 of its clip, not at the
                    // tap. The script removes itself so that boom() runs once.
                    addScript(_yueqiu, kMoonHits, [this] {
                        removeScript(_yueqiu, kMoonHits);
                        boom("都是月亮惹的祸！");
                    });
                } else {
                    boom("都是月亮惹的祸！");
                }
            } else if (touches.size() >= 2 && beganLength > 0) {
                // With a widest spread of 300, closing to 100 gives 0.33 and zooms out, while
                // closing to 150 gives 0.5 and does nothing. The test for beganLength > 0 keeps
                // the division valid.
                const double ratio = movedLength / beganLength;
                if (ratio > 0 && ratio < kPinchRatio) changeScene();
            }
        } else if (curLayer == 1 && name == "dialog") {
            wakeUp();
        }
        // Cleared on every lift, or the next gesture would be measured against this one's spread.
        beganLength = 0;
        movedLength = 0;
        break;
    }
    default:
        break;
    }
}

void GameSceneDoomsday::getPointLength(const std::vector<const Touch*>& touches) {
    if (touches.size() < 2) return;
    const double d = std::hypot(touches[0]->globalX - touches[1]->globalX, touches[0]->globalY - touches[1]->globalY);
    // The reference is the widest spread, not the first: distances of 200, 300 and 100 leave 300
    // here and 100 in movedLength.
    beganLength = std::max(beganLength, d);
    movedLength = d;
}

void GameSceneDoomsday::changeScene() {
    // Shuts out the clock and all touches until the fade below is complete.
    curLayer = -1;
    if (_diqiu) {
        _diqiu->setLoop(false);
        _diqiu->gotoAndPlay("suoxiao");
        // The Earth's clip times both planets: the moon is hidden when the Earth is at its
        // smallest.
        addScript(_diqiu, kEarthShrunk, [this] {
            _diqiu->setVisible(false);
            if (_yueqiu) _yueqiu->setVisible(false);
        });
    }
    if (_yueqiu) _yueqiu->gotoAndPlay("suoxiao");
    if (_timeLabel) _timeLabel->setVisible(false);
    if (!_sleepLayer) {
        curLayer = 1;
        return;
    }
    _sleepLayer->setVisible(true);
    animate(_sleepLayer, 1, {{"alpha", 1}})->onComplete([this] {
        // The fade can end after the level has been left, so hasLeft() is asked before the bubble
        // is opened to taps.
        if (!hasLeft()) curLayer = 1;
    });
}

// The bubble bursts and 乐乐 sits up, laughing at his dream.
void GameSceneDoomsday::wakeUp() {
    isOver = true;
    // The puff belongs where the bubble was, so its centre is taken in the sleep layer's
    // coordinates, the same layer the puff is added to.
    const double cx = _dialog->x() + _dialog->width() / 2;
    const double cy = _dialog->y() + _dialog->height() / 2;
    _dialog->setVisible(false);
    auto puff = createCommonMovieClip("yanwu");
    playEffect(1);
    // The puff only delays the hero's waking. Without it the win still comes, 2.5 s from now.
    if (!puff) {
        setTimeout(2.5, [this] { gameWin("吓死我了，原来只是在做梦！"); });
        return;
    }
    puff->setX(cx);
    puff->setY(cy);
    _sleepLayer->addChild(puff);
    addScript(puff, kPuffSpread, [this] {
        if (_man) _man->gotoAndPlay("stand");
        playEffect(5);
        setTimeout(2.5, [this] { gameWin("吓死我了，原来只是在做梦！"); });
    });
}

} // namespace wugo
