/*
 * Lets the player press one of three losing objects or drag two loose clouds onto a third. onTouch
 * sends a press to an ending or to grabCloud, and dropCloud records each cloud that lands and asks
 * dealCould whether both are there. Once they are, the ladder clip replaces the clouds and
 * climbLadder walks the hero up it to the win. Every ending sets _gameOver at its start, so later
 * touches are ignored while frame scripts, animations and timeouts carry the ending through.
 */
#include "game/level/GameSceneTheCloudLadder.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts on 乐乐, counted from 1, all past his standby stretch: he is half way up the
// tree at 80 and falls at 110 (in "pushi"); the stick is in his hands at 200, it tears the kite
// at 270 and he stands still at 275 (in "chuo"); the shoe flies at 150 and is gone at 170 (in
// "tuoxie").
constexpr int kHalfWayUp = 80, kFall = 110;
constexpr int kStickTaken = 200, kTear = 270, kTorn = 275;
// The three endings put their scripts on the same clip without clashing, because _gameOver lets
// just one of them run and add its own.
constexpr int kShoeThrown = 150, kShoeGone = 170;

// Where a player aims: 乐乐's head, the girl, the kite's sail, the tree's crown, the
// loose clouds and the third one as drawn; the sun is open sky to drop a cloud where nothing is.
const SymbolRequirements kGameSceneTheCloudLadderNeeds("GameSceneTheCloudLadder", {
    {.symbol = "mc_gameScene",
     .children = {"lele", "meizhi", "fengzheng", "cloud", "cloud1", "cloud2", "cloud3", "gun", "tree", "sun"}},
    {.symbol = "mc_hero", .labels = {"standby", "pushi", "chuo", "tuoxie", "wugowin"}, .minFrames = kTorn,
     .frames = {kHalfWayUp - 1, kFall - 1, kStickTaken - 1, kTear - 1, kTorn - 1, kShoeThrown - 1, kShoeGone - 1},
     .children = {"head"}},
    {.symbol = "mc_meizhi", .labels = {"standby", "win", "angry"}, .children = {"girl"}},
    {.symbol = "mc_kite", .labels = {"standby", "po"}, .children = {"sail"}},
    {.symbol = "mc_cloudLadder", .children = {"c1", "c2", "c3"}},
    {.symbol = "spr_tree", .children = {"crown"}},
});

} // namespace

GameSceneTheCloudLadder::GameSceneTheCloudLadder()
    : LevelRef(CLASS_NAME,
               {"GameSceneTheCloudLadder/tips.xml", "GameSceneTheCloudLadder/sound.xml",
                "GameSceneTheCloudLadder/sound/yun.mp3", "GameSceneTheCloudLadder/sound/shuashuai.mp3",
                "GameSceneTheCloudLadder/sound/pashu.mp3", "GameSceneTheCloudLadder/sound/fengzheng.mp3",
                "GameSceneTheCloudLadder/GameSceneTheCloudLadder.xml",
                "GameSceneTheCloudLadder/GameSceneTheCloudLadder.bytes",
                "GameSceneTheCloudLadder/GameSceneTheCloudLadder.atf"}) {}

void GameSceneTheCloudLadder::onInit() {
    addBackground("bgGreen");
    _game = addScene<MovieClip>("mc_gameScene");
    if (!_game) return;
    align(*_game);
    _game->gotoAndPlay(0);

    lele = _game->getChild<MovieClip>("lele");
    meizhi = _game->getChild<MovieClip>("meizhi");
    cloud = _game->getChild<MovieClip>("cloud");
    kite = _game->getChild<MovieClip>("fengzheng");
    cloud1 = _game->getChildByName("cloud1");
    cloud2 = _game->getChildByName("cloud2");
    cloud3 = _game->getChildByName("cloud3");
    gun = _game->getChildByName("gun");
    // Leaving before the touch handler is registered keeps the other methods, which use these
    // pointers unchecked, from running on a null one.
    if (!lele || !meizhi || !cloud || !kite || !cloud1 || !cloud2 || !cloud3 || !gun) {
        log("GameSceneTheCloudLadder: mc_gameScene lacks one of lele, meizhi, cloud, fengzheng, cloud1, cloud2,",
            "cloud3, gun; nothing reacts");
        _game = nullptr;
        return;
    }
    lele->gotoAndPlay("standby");
    kite->gotoAndPlay("standby");
    meizhi->gotoAndPlay("standby");
    // The flag stops the clips nested in the ladder too, which is why dealCould has to start them
    // again one by one.
    cloud->stop(true);
    cloud->setVisible(false);

    setContainerTouchGroup(*_game);
    // A touch anywhere on 乐乐 reaches his clip, whose name the taps go by.
    lele->setTouchGroup(true);
    setContainerIsNullTouch(*_game);
    // Where the loose clouds return to after a miss. The third cloud is the target and is not
    // dragged, so its place needs no record.
    rex1 = cloud1->x();
    rey1 = cloud1->y();
    rex2 = cloud2->x();
    rey2 = cloud2->y();
    _game->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneTheCloudLadder::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this);
    // One check shuts out both new presses and the clean-up below once an ending has begun.
    if (!t || _gameOver) return;
    if (t->phase == TouchPhase::Began) {
        const std::string name = touchedName(*t);
        // Endings and drags start as soon as the finger lands, not when it lifts.
        if (name == "tree") climbTree();
        else if (name == "gun") pokeKite();
        else if (name == "lele") throwShoe();
        else if (name == "cloud1") grabCloud(cloud1, _isTouchC1);
        else if (name == "cloud2") grabCloud(cloud2, _isTouchC2);
    } else if (t->phase == TouchPhase::Ended) {
        // Every touch that ends closes any cloud drag; a new grab registers it again.
        removeDragEvent(cloud1);
        removeDragEvent(cloud2);
    }
}

void GameSceneTheCloudLadder::grabCloud(const DisplayObjectPtr& c, bool placed) {
    // The flag is read at the moment of the press: a cloud that has landed cannot be picked up
    // again.
    if (placed) return;
    // Raised to the front so that the cloud is not hidden behind other pictures while it is
    // dragged.
    setZIndex(c, _game->numChildren());
    // The parameter is a reference, but the capture copies the pointer, so the callback still has
    // its cloud after this method returns.
    setDragEvent(c, [this, c](DisplayObject&) { dropCloud(c); });
}

void GameSceneTheCloudLadder::dropCloud(const DisplayObjectPtr& c) {
    if (overlaps(*c, *cloud3, *_game)) {
        // The drag is closed here as well as in onTouch: when the second cloud lands, dealCould
        // sets _gameOver, and onTouch then returns before its own clean-up.
        removeDragEvent(c);
        (c == cloud1 ? _isTouchC1 : _isTouchC2) = true;
        // Called after each landing. The first one finds the other flag still false and changes
        // nothing.
        dealCould();
    } else if (c == cloud1) {
        cloud1->setX(rex1);
        cloud1->setY(rey1);
    } else {
        cloud2->setX(rex2);
        cloud2->setY(rey2);
    }
}

void GameSceneTheCloudLadder::climbTree() {
    _gameOver = true;
    meizhi->stop();
    // The id is kept so that the climbing sound can be cut off at the fall.
    const int climbing = playEffect(3);
    // He starts up the tree 0.8 seconds after the press. The scripts below can be added before
    // that, since their frames lie outside the standby stretch he is still playing.
    setTimeout(0.8, [this] { lele->gotoAndPlay("pushi"); });
    addScript(lele, kHalfWayUp, [this] { playEffect(9); });
    addScript(lele, kFall, [this, climbing] {
        removeSoundFormID(climbing);
        playEffect(4);
        lele->stop(true);
        setTimeout(2, [this] { gameOver(gameOverString2); });
    });
}

void GameSceneTheCloudLadder::pokeKite() {
    _gameOver = true;
    lele->gotoAndPlay("chuo");
    // The sound's id is known only when frame 270 is reached and is needed at frame 275, in a
    // different callback. Both outlive this method, so they share the number through a pointer; a
    // plain int captured by value would still be -1 in the second one.
    auto tearing = std::make_shared<int>(-1);
    addScript(lele, kStickTaken, [this] { gun->setVisible(false); });
    addScript(lele, kTear, [this, tearing] {
        *tearing = playEffect(7);
        kite->gotoAndPlay("po");
    });
    addScript(lele, kTorn, [this, tearing] {
        lele->stop();
        removeSoundFormID(*tearing);
        meizhi->setLoop(true);
        meizhi->gotoAndPlay("angry");
        // The beating waits for the girl to arrive. Only then is the hero hidden and hitManDie
        // played 100 units to the left of where he stood, and the failure follows 2 seconds after
        // that has finished.
        moveBy(meizhi, 1, 100, -20, [this] {
            meizhi->stop();
            lele->setVisible(false);
            playEffect(8);
            playEffect(10);
            hitManDie(
                _game, lele->x() - 100, lele->y(), true,
                [this] { setTimeout(2, [this] { gameOver(gameOverString3); }); }, 0, 0, false);
        });
    });
}

void GameSceneTheCloudLadder::throwShoe() {
    _gameOver = true;
    meizhi->stop();
    lele->gotoAndPlay("tuoxie");
    addScript(lele, kShoeThrown, [this] { playEffect(5); });
    addScript(lele, kShoeGone, [this] {
        lele->stop();
        // Both timers start at frame 170, so effect 6 is heard half a second later and the caption
        // comes 1.5 seconds after the effect.
        setTimeout(0.5, [this] { playEffect(6); });
        setTimeout(2, [this] { gameOver(gameOverString1); });
    });
}

void GameSceneTheCloudLadder::dealCould() {
    // Nothing happens until both clouds lie on the third, in whichever order they were brought.
    if (!_isTouchC1 || !_isTouchC2) return;
    // Set before the wait below, so that a press on the tree, stick or hero during those 2 seconds
    // cannot start a second ending.
    _gameOver = true;
    cloud1->setVisible(false);
    cloud2->setVisible(false);
    cloud3->setVisible(false);
    cloud->setVisible(true);
    cloud->gotoAndPlay(0);
    // gotoAndPlay starts the ladder's own timeline; the clips inside it were stopped separately in
    // onInit and need their own play().
    for (const auto& child : cloud->children()) {
        if (auto nested = std::dynamic_pointer_cast<MovieClip>(child)) nested->play();
    }
    playEffect(1);
    cloud->setLoop(false);
    setTimeout(2, [this] { climbLadder(); });
}

// The steps' positions in the ladder's own coordinates serve as the scene's: the ladder stands at
// the scene's origin, unscaled.
void GameSceneTheCloudLadder::climbLadder() {
    auto c1 = cloud->getChildByName("c1");
    auto c2 = cloud->getChildByName("c2");
    auto c3 = cloud->getChildByName("c3");
    if (!c1 || !c2 || !c3) {
        log("GameSceneTheCloudLadder: the cloud ladder lacks one of c1, c2, c3; 乐乐 stays below");
        return;
    }
    // He first moves sideways until he is under the step, 20 units left of its middle: a step at x
    // 200 that is 100 wide gives 200 + 50 - 20 = 230. Each stage starts when the one before
    // completes and passes on the steps still to come.
    animate(lele, 0.3, {{"x", c1->x() + c1->width() / 2 - 20}})->onComplete([this, c1, c2, c3] {
        // The rise is a multiple of the step's height and grows on the way up: for steps 60 high
        // he ends 90, then 108, then 120 units above the step's own y.
        animate(lele, 0.3, {{"y", c1->y() - c1->height() * 1.5}})->onComplete([this, c2, c3] {
            meizhi->gotoAndPlay("win");
            animate(lele, 0.5, {{"x", c2->x() + c2->width() / 2 - 20}, {"y", c2->y() - c2->height() * 1.8}})
                ->onComplete([this, c3] {
                    animate(lele, 0.5, {{"x", c3->x() + c3->width() / 2 - 20}, {"y", c3->y() - c3->height() * 2}})
                        ->onComplete([this] {
                            // The kite disappears as he reaches the last step, 1.6 seconds after
                            // the climb began, and the win follows 2 seconds later.
                            kite->setVisible(false);
                            playEffect(2);
                            lele->gotoAndPlay("wugowin");
                            setTimeout(2, [this] { gameWin(gameWinString); });
                        });
                });
        });
    });
}

} // namespace wugo
