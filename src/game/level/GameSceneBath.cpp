#include "game/level/GameSceneBath.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// 乐乐's clip, frames from 0. "lose1": the women spot him at 204 and he waits 214 to 254 to be
// beaten, gone from 255. "lose2": the mouse is seen at 435, waits at 504, gone from 506.
// "lose3": the frog is in the hot water at 738 and floats at 788. Scripts count from 1.
constexpr int kSpotted = 205;
constexpr int kSpottedRest = 214;
constexpr int kBeatenWait = 255;
constexpr int kMouseSeen = 436;
constexpr int kMouseWait = 505;
constexpr int kMouseGone = 506;
constexpr int kFrogBoiled = 739;
constexpr int kFrogEnd = 789;
// The cracker's faces.
constexpr int kFrog = 0;
constexpr int kMouse = 1;
constexpr int kChameleon = 2;
// Where the women beat him, in bg's coordinates: his feet.
constexpr double kBeatX = 226;
constexpr double kBeatY = 497.6;

// 乐乐's head is where a player feeds him and taps him; the cracker is aimed at on the animal stamped on it.
const SymbolRequirements kGameSceneBathNeeds("GameSceneBath", {
    {.symbol = "mc_bg", .children = {"lele", "binggan", "long"}},
    {.symbol = "mc_hero", .labels = {"daiji", "lose1", "lose2", "lose3", "win"}, .minFrames = kFrogEnd + 1,
     .frames = {kSpotted - 1, kSpottedRest, kBeatenWait - 1, kBeatenWait, kMouseSeen - 1, kMouseWait - 1, kMouseGone,
                kFrogBoiled - 1, kFrogEnd - 1},
     .children = {"head", "face"}},
    {.symbol = "mc_binggan", .minFrames = 3, .children = {"biscuit", "animal"}},
    {.symbol = "mc_long", .children = {"lizard"}},
});

} // namespace

GameSceneBath::GameSceneBath()
    : LevelRef(CLASS_NAME, {"GameSceneBath/tips.xml", "GameSceneBath/sound.xml", "GameSceneBath/sound/yun.mp3",
                            "GameSceneBath/sound/scream.mp3", "GameSceneBath/sound/grass.mp3",
                            "GameSceneBath/sound/change.mp3", "GameSceneBath/GameSceneBath.xml",
                            "GameSceneBath/GameSceneBath.png", "GameSceneBath/GameSceneBath.bytes",
                            "GameSceneBath/GameSceneBath.atf"}) {}

void GameSceneBath::onInit() {
    addBackground("bgGreen");
    bg = addSceneBg();
    if (!bg) return;

    lele = bg->getChild<MovieClip>("lele");
    binggan = bg->getChild<MovieClip>("binggan");
    long_ = bg->getChild<MovieClip>("long");
    if (!lele || !binggan || !long_) {
        log("GameSceneBath: mc_bg lacks one of lele, binggan, long; nothing reacts");
        bg = nullptr;
        return;
    }
    lele->gotoAndPlay("daiji");
    lele->setTouchGroup(true);
    lele->setName("lele");
    binggan->gotoAndStop(kFrog);
    binggan->setTouchGroup(true);
    binggan->setName("binggan");
    bingganHome = {binggan->x(), binggan->y()};
    // A touch anywhere on the chameleon takes hold of it.
    long_->setTouchGroup(true);
    longHome = {long_->x(), long_->y()};

    bg->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    setDragEvent(
        long_, [this](DisplayObject&) { dropLong(); }, [this] { setZIndex(long_, 100); });
    setDragEvent(
        binggan, [this](DisplayObject&) { dropBinggan(); }, [this] { setZIndex(binggan, 100); });
}

void GameSceneBath::onStop() {
    LevelRef::onStop();
    if (!lele) return;
    _lelePlayedBeforePause = lele->isPlaying();
    lele->stop();
}

// Whatever state he was in, he plays: held mid-pose he goes on within that pose (play() would run
// his standby on into the losing poses after it); stopped by his own timeline, as when spotted,
// he moves on.
void GameSceneBath::resume() {
    LevelRef::resume();
    if (!lele) return;
    if (_lelePlayedBeforePause)
        lele->playOn();
    else
        lele->play();
}

void GameSceneBath::dropLong() {
    if (overlaps(*long_, *binggan, *bg)) {
        binggan->gotoAndStop(kChameleon);
        long_->setVisible(false);
    } else {
        long_->setX(longHome.x);
        long_->setY(longHome.y);
    }
}

void GameSceneBath::dropBinggan() {
    if (overlaps(*binggan, *lele, *bg)) {
        feed();
        return;
    }
    if (binggan->x() == bingganHome.x && binggan->y() == bingganHome.y) {
        // Tapped, not moved: it turns over to its other animal; a chameleon cracker stays one.
        if (binggan->currentFrame() == kFrog) {
            binggan->gotoAndStop(kMouse);
        } else if (binggan->currentFrame() == kMouse) {
            binggan->gotoAndStop(kFrog);
        }
    } else {
        binggan->setX(bingganHome.x);
        binggan->setY(bingganHome.y);
    }
}

void GameSceneBath::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(bg.get(), TouchPhase::Ended);
    if (!t || !bg) return;
    if (touchedName(*t) == "lele") tapLele();
}

MovieClipPtr GameSceneBath::bubble(const std::string& text, double x, double y) {
    auto dialog = createDialog("green", text, 22, true);
    if (!dialog) return nullptr;
    // The point is 乐乐's place inside bg; the bubble belongs to the level, so it is converted to
    // stand there on every screen width.
    placeAt(*dialog, *bg, {x, y});
    return dialog;
}

void GameSceneBath::beaten(const std::string& caption, int restFrame) {
    hitManDie(bg, kBeatX, kBeatY, true, [this, caption] { gameOver(caption); });
    playEffect(10);
    lele->gotoAndStop(restFrame);
}

// A tap on 乐乐: he shuts his eyes as if that made him unseen; the women scream and beat him.
void GameSceneBath::tapLele() {
    setTouchable(false);
    lele->gotoAndPlay("lose1");
    playEffect(5);
    lele->setLoop(false);
    addScript(lele, kSpotted, [this] {
        lele->gotoAndStop(kSpottedRest);
        auto b = bubble("有色狼啊!", lele->x() + lele->width() / 2 - 100 * 0.7,
                        lele->y() - lele->height() / 2 - 350 * 0.7);
        if (b) addChild(b);
        playEffect(3);
        setTimeout(2, [this, b] {
            if (b) b->setVisible(false);
            lele->play();
        });
    });
    addScript(lele, kBeatenWait, [this] {
        lele->gotoAndStop(kBeatenWait - 1);
        setTimeout(1, [this] { beaten("乐乐，你这是在自欺欺人！", kBeatenWait); });
    });
}

void GameSceneBath::feed() {
    setTouchable(false);
    binggan->setVisible(false);
    lele->setLoop(false);
    playEffect(1, [this] { playEffect(5); });
    setZIndex(lele, 100);
    switch (binggan->currentFrame()) {
    case kFrog:
        frog();
        break;
    case kMouse:
        mouse();
        break;
    default:
        chameleon();
        break;
    }
}

// As a frog he hops into the hot water.
void GameSceneBath::frog() {
    lele->gotoAndPlay("lose3");
    addScript(lele, kFrogBoiled, [this] {
        playEffect(4);
        if (auto b = bubble("烫死了~~~", lele->x() + lele->width() / 2, lele->y() - lele->height())) addChild(b);
    });
    addScript(lele, kFrogEnd, [this] {
        lele->gotoAndStop(kFrogEnd - 1);
        setTimeout(2, [this] { gameOver("你可是青蛙，脑子进水了吧！"); });
    });
}

// As a mouse he sets the women screaming, and they beat him.
void GameSceneBath::mouse() {
    lele->gotoAndPlay("lose2");
    auto b = bubble("有老鼠!", lele->x() + lele->width() / 2, lele->y() - lele->height() / 2 - 400 * 0.7);
    addScript(lele, kMouseSeen, [this, b] {
        if (b) addChild(b);
        playEffect(3);
    });
    addScript(lele, kMouseWait, [this, b] {
        lele->stop();
        setTimeout(1, [this, b] {
            if (b) b->setVisible(false);
            beaten("过街老鼠，人人叫打！", kMouseGone);
        });
    });
}

// As a chameleon he takes the colours of the bath and is gone.
void GameSceneBath::chameleon() {
    lele->gotoAndPlay("win");
    lele->setOnComplete([this] {
        if (hasLeft()) return;
        setTimeout(2.5, [this] { gameWin("看不到我，看不到我~"); });
    });
}

} // namespace wugo
