#include "game/level/GameSceneMermaid.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

#include <algorithm>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts (counted from 1) and where they fall in the clips (from 0). The jugs show each
// content on the frame of their volume list; a pour-in runs 10 frames a litre into it, "dao" of
// the 5-litre jug ends at 188, "dao_left" and "dao_right" of the 3-litre one at 97 and 124. The
// device's vessel reaches 110 from its "4L" label and 20, 41, 70 or 197 from the other amounts.
// The tank is opening at 45; the mermaid blushes at 67, 乐乐 laughs at 92, she dives at 171 and
// is gone at 181.
constexpr int kCup1PourEnd = 188;
constexpr int kCup2PourLeftEnd = 97;
constexpr int kCup2PourRightEnd = 124;
constexpr int kWinFrame = 110;
constexpr int kTankOpening = 45;
constexpr int kShy = 67;
constexpr int kLaugh = 92;
constexpr int kDive = 171;
constexpr int kGone = 181;

// The jugs and the vessel have a drawn rim, `mouth`, where a player drops the other jug; the pool
// is one picture, aimed at as a whole; the shell lies between the pool and the 5-litre jug and
// the sun stands in the empty sky, for drops that touch both or nothing.
const SymbolRequirements kGameSceneMermaidNeeds("GameSceneMermaid", {
    {.symbol = "spr_game",
     .children = {"man", "cup1", "cup2", "cup3", "electric", "mermaid", "guanzi", "waterBox", "shell", "sun"}},
    {.symbol = "mc_man", .labels = {"normal", "boom", "laught"}, .children = {"head", "face"}},
    {.symbol = "mc_cup1", .labels = {"normal", "5L", "dao"}, .minFrames = kCup1PourEnd,
     .frames = {0, 19, 39, 69, 109, 159, kCup1PourEnd - 1}, .children = {"mouth"}},
    {.symbol = "mc_cup2", .labels = {"normal", "3L", "dao_left", "dao_right"}, .minFrames = kCup2PourRightEnd,
     .frames = {0, 19, 39, 69, kCup2PourLeftEnd - 1, kCup2PourRightEnd - 1}, .children = {"mouth"}},
    {.symbol = "mc_cup3", .labels = {"normal", "1L", "2L", "3L", "4L", "5L"}, .minFrames = 197,
     .frames = {19, 40, 69, 196, kWinFrame - 1}, .children = {"mouth"}},
    {.symbol = "mc_electric", .labels = {"normal"}},
    {.symbol = "mc_mermaid", .labels = {"normal", "happy"}, .minFrames = kGone,
     .frames = {kShy - 1, kLaugh - 1, kDive - 1, kGone - 1}},
    {.symbol = "mc_guanzi", .labels = {"normal", "open"}, .minFrames = kTankOpening, .frames = {kTankOpening - 1}},
});

} // namespace

GameSceneMermaid::GameSceneMermaid()
    : LevelRef(CLASS_NAME, {"GameSceneMermaid/tips.xml", "GameSceneMermaid/sound.xml",
                            "GameSceneMermaid/sound/shy.mp3", "GameSceneMermaid/sound/potion.mp3",
                            "GameSceneMermaid/sound/downWater.mp3", "GameSceneMermaid/GameSceneMermaid.xml",
                            "GameSceneMermaid/GameSceneMermaid.bytes", "GameSceneMermaid/GameSceneMermaid.atf"}) {}

void GameSceneMermaid::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    bottomCentrePivot(*_game);
    align(*_game, none, none, none, 0.0, 0.0, none);

    man = _game->getChild<MovieClip>("man");
    cup1 = _game->getChild<MovieClip>("cup1");
    cup2 = _game->getChild<MovieClip>("cup2");
    cup3 = _game->getChild<MovieClip>("cup3");
    electric = _game->getChild<MovieClip>("electric");
    mermaid = _game->getChild<MovieClip>("mermaid");
    guanzi = _game->getChild<MovieClip>("guanzi");
    waterBox = _game->getChildByName("waterBox");
    if (!man || !cup1 || !cup2 || !cup3 || !electric || !mermaid || !guanzi || !waterBox) {
        log("GameSceneMermaid: spr_game lacks one of man, cup1, cup2, cup3, electric, mermaid, guanzi, waterBox;",
            "nothing reacts");
        _game = nullptr;
        return;
    }
    man->gotoAndPlay("normal");
    mermaid->gotoAndPlay("normal");
    cup1->gotoAndStop("normal");
    cup2->gotoAndStop("normal");
    cup3->gotoAndStop("normal");
    guanzi->gotoAndStop("normal");
    electric->gotoAndStop("normal");
    electric->setVisible(false);
    // A touch anywhere on a jug reaches the jug itself, whose name the drag goes by.
    cup1->setTouchGroup(true);
    cup2->setTouchGroup(true);

    cup1Pos = homeOf(*cup1);
    cup2Pos = homeOf(*cup2);

    const std::pair<const char*, Point> clouds[] = {
        {"could1", {210 * 0.7, 150 * 0.7}}, {"could2", {435 * 0.7, 205 * 0.7}}, {"could1", {655 * 0.7, 125 * 0.7}}};
    for (const auto& [name, at] : clouds) {
        if (auto cloud = createCommonImg(name)) {
            cloud->setX(at.x);
            cloud->setY(at.y);
            cloud->setTouchable(false);
            _game->addChild(cloud);
        }
    }

    _game->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });

    // A fill or a pour-in ends on the frame of the new content.
    for (int frame : cup1VolumeList) {
        addScript(cup1, frame, [this] {
            cup1->stop();
            resetPos(cup1);
        });
    }
    for (int frame : cup2VolumeList) {
        addScript(cup2, frame, [this] {
            cup2->stop();
            resetPos(cup2);
        });
    }
    for (int i = 0; i < 4; ++i)
        addScript(cup3, cup3VolumeList[i], [this] { failure(); });
    addScript(cup3, cup3VolumeList[4], [this] { win(); });
    // A pour out ends: the jug goes home showing what is left in it.
    addScript(cup1, kCup1PourEnd, [this] {
        resetPos(cup1);
        cup1->gotoAndStop(cup1VolumeList[cup1Volume] - 1);
    });
    for (int frame : {kCup2PourLeftEnd, kCup2PourRightEnd}) {
        addScript(cup2, frame, [this] {
            resetPos(cup2);
            log("3升瓶倒完，剩下", cup2Volume, "升");
            cup2->gotoAndStop(cup2VolumeList[cup2Volume] - 1);
        });
    }
}

void GameSceneMermaid::resetPos(const MovieClipPtr& target, Fn callback) {
    isAnimate = false;
    sendHome(*target, target == cup1 ? cup1Pos : cup2Pos);
    if (callback) callback();
}

void GameSceneMermaid::onTouch(TouchEvent& e) {
    if (isOver || isAnimate || !_game) return;
    if (const Touch* t = e.getTouch(_game.get(), TouchPhase::Began)) {
        touchTargetName = touchedName(*t);
        if (touchTargetName == "cup1") setZIndex(cup1, 99);
        if (touchTargetName == "cup2") setZIndex(cup2, 99);
    }
    if (const Touch* t = e.getTouch(_game.get(), TouchPhase::Moved); t && !touchTargetName.empty()) {
        const MovieClipPtr cup = touchTargetName == "cup1" ? cup1 : touchTargetName == "cup2" ? cup2 : nullptr;
        if (cup) {
            cup->setX(cup->x() + t->globalX - t->previousGlobalX);
            cup->setY(cup->y() + t->globalY - t->previousGlobalY);
        }
    }
    if (e.getTouch(_game.get(), TouchPhase::Ended)) {
        if (touchTargetName == "cup1") dropCup(jug1(), jug2());
        if (touchTargetName == "cup2") dropCup(jug2(), jug1());
        touchTargetName.clear();
    }
}

void GameSceneMermaid::placeAbovePool(const MovieClipPtr& cup) const {
    cup->setX(waterBox->x() + waterBox->width() / 2 + 10 * 0.7);
    cup->setY(waterBox->y() + 60 * 0.7);
}

void GameSceneMermaid::placeInPool(const MovieClipPtr& cup) const {
    cup->setX(waterBox->x() + waterBox->width() / 2 + 10 * 0.7);
    cup->setY(waterBox->y() + waterBox->height() - 10 * 0.7);
}

void GameSceneMermaid::placeAbove(const MovieClipPtr& cup, const DisplayObjectPtr& vessel) const {
    cup->setX(vessel->x());
    cup->setY(vessel->y() - vessel->height() + 10 * 0.7);
}

// The pool first, then the other jug, then the device: a jug over both the pool and the other
// jug is emptied or filled. The 5-litre jug pours out with "dao" everywhere; the 3-litre one
// pours to the left ("dao_left") into the pool and the other jug, to the right into the device.
void GameSceneMermaid::dropCup(Jug jug, Jug other) {
    isAnimate = true;
    int& volume = jug.volume;
    if (overlaps(*jug.clip, *waterBox, *_game)) {
        playEffect(3);
        if (volume > 0) {
            volume = 0;
            jug.clip->gotoAndPlay(jug.pourLeft);
            placeAbovePool(jug.clip);
        } else {
            volume = jug.capacity;
            jug.clip->gotoAndPlay(jug.fill);
            placeInPool(jug.clip);
        }
    } else if (volume > 0 && other.volume < other.capacity && overlaps(*jug.clip, *other.clip, *_game)) {
        const int t = std::min(other.capacity - other.volume, volume);
        volume -= t;
        playOnFrom(other.clip, other.volumeList[other.volume + t] - 10 * t - 1);
        other.volume += t;
        playEffect(3);
        jug.clip->gotoAndPlay(jug.pourLeft);
        placeAbove(jug.clip, other.clip);
    } else if (volume > 0 && overlaps(*jug.clip, *cup3, *_game)) {
        isOver = true;
        playEffect(3);
        cup3->gotoAndPlay(std::to_string(volume) + "L");
        volume = 0;
        jug.clip->gotoAndPlay(jug.pourRight);
        placeAbove(jug.clip, cup3);
    } else {
        resetPos(jug.clip);
    }
}

GameSceneMermaid::Jug GameSceneMermaid::jug1() { return {cup1, cup1Volume, 5, cup1VolumeList, "5L", "dao", "dao"}; }

GameSceneMermaid::Jug GameSceneMermaid::jug2() {
    return {cup2, cup2Volume, 3, cup2VolumeList, "3L", "dao_left", "dao_right"};
}

// The wrong amount: the device blows up next to 乐乐.
void GameSceneMermaid::failure() {
    setTimeout(0.6, [this] {
        playEffect(2);
        auto boom = createCommonMovieClip("boom");
        if (boom) {
            boom->setX(man->x() + 190 * 0.7);
            boom->setY(man->y() + 160 * 0.7);
            _game->addChild(boom);
        }
        man->gotoAndPlay("boom");
        setTimeout(1, [boom] {
            if (boom) boom->removeFromParent(true);
        });
        setTimeout(3, [this] { gameOver("智商不足，请及时充值！"); });
    });
}

// Exactly 4 litres: the device discharges, the tank opens and the mermaid dives into the sea.
void GameSceneMermaid::win() {
    setTimeout(0.6, [this] {
        electric->setVisible(true);
        electric->gotoAndPlay("normal");
        playEffect(4);
        addScript(guanzi, kTankOpening, [this] {
            mermaid->setLoop(false);
            mermaid->gotoAndPlay("happy");
        });
        addScript(mermaid, kShy, [this] { playEffect(6); });
        addScript(mermaid, kLaugh, [this] {
            man->gotoAndPlay("laught");
            playEffect(1);
        });
        addScript(mermaid, kDive, [this] { playEffect(5); });
        addScript(mermaid, kGone, [this] { setTimeout(1, [this] { gameWin("机智如你，美人鱼抱回家！"); }); });
        setTimeout(1.5, [this] {
            electric->setVisible(false);
            guanzi->gotoAndPlay("open");
        });
    });
}

} // namespace wugo
