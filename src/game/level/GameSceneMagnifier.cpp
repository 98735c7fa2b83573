#include "game/level/GameSceneMagnifier.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts (counted from 1) and where they fall in the clips (from 0): the hero's skull
// cracks 193 and has cracked 245 (in "bigHead"), he holds the small mace 290 ("takeArms"); the
// villain is down 40 ("die"), lands his blow 63 ("attck"), has grown 146 ("big"), lands the
// giant's blow 164 ("attck2"); the dropping lands 23.
constexpr int kSkullCracks = 193;
constexpr int kSkullCracked = 245;
constexpr int kMaceInHand = 290;
constexpr int kEnemyDown = 40;
constexpr int kBlow = 63;
constexpr int kGrown = 146;
constexpr int kGiantBlow = 164;
constexpr int kDroppingLands = 23;

// Every thing the player taps or drops the magnifier on has a named part where a player aims:
// the hero's and the villain's head, the mace itself, the crow's body.
const SymbolRequirements kGameSceneMagnifierNeeds("GameSceneMagnifier", {
    {.symbol = "spr_game", .children = {"man", "enemy", "bird", "arms", "shi", "fdj", "tree"}},
    {.symbol = "mc_man", .labels = {"normal", "takeArms", "takeBigArms", "bigHead", "laught", "walk"},
     .minFrames = kMaceInHand, .frames = {kSkullCracks - 1, kSkullCracked - 1, kMaceInHand - 1},
     .children = {"head"}},
    {.symbol = "mc_enemy", .labels = {"normal", "angry", "attck", "attck2", "big", "die"},
     .minFrames = kGiantBlow, .frames = {kEnemyDown - 1, kBlow - 1, kGrown - 1, kGiantBlow - 1},
     .children = {"head"}},
    {.symbol = "mc_bird", .labels = {"normal"}, .children = {"body"}},
    {.symbol = "mc_arms", .labels = {"normal", "big", "action1"}, .children = {"mace"}},
    {.symbol = "mc_shi", .labels = {"normal"}, .minFrames = kDroppingLands, .frames = {kDroppingLands - 1}},
});

} // namespace

GameSceneMagnifier::GameSceneMagnifier()
    : LevelRef(CLASS_NAME, {"GameSceneMagnifier/tips.xml", "GameSceneMagnifier/sound.xml",
                            "GameSceneMagnifier/sound/ohNo.mp3", "GameSceneMagnifier/sound/guzhe.mp3",
                            "GameSceneMagnifier/sound/angry.mp3", "GameSceneMagnifier/GameSceneMagnifier.xml",
                            "GameSceneMagnifier/GameSceneMagnifier.bytes",
                            "GameSceneMagnifier/GameSceneMagnifier.atf"}) {}

void GameSceneMagnifier::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    bottomCentrePivot(*_game);
    align(*_game, none, none, none, -2 * 0.7, 0.0, none);

    man = _game->getChild<MovieClip>("man");
    enemy = _game->getChild<MovieClip>("enemy");
    bird = _game->getChild<MovieClip>("bird");
    arms = _game->getChild<MovieClip>("arms");
    shit = _game->getChild<MovieClip>("shi");
    fdj = _game->getChildByName("fdj");
    tree = _game->getChildByName("tree");
    if (!man || !enemy || !bird || !arms || !shit || !fdj) {
        log("GameSceneMagnifier: spr_game lacks one of man, enemy, bird, arms, shi, fdj; nothing reacts");
        return;
    }
    shit->setVisible(false);
    shit->gotoAndStop("normal");
    arms->gotoAndStop("normal");
    man->gotoAndPlay("normal");
    enemy->gotoAndPlay("normal");
    bird->gotoAndPlay("normal");
    if (tree) tree->setTouchable(false);
    // A touch anywhere on the villain or the mace reaches the clip itself, which the taps go by.
    enemy->setTouchGroup(true);
    arms->setTouchGroup(true);

    fdjHome = homeOf(*fdj);
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneMagnifier::onFrame() {
    LevelRef::onFrame();
    if (isPause() || !bird) return;
    bird->setX(bird->x() + birdSpeed * birdDir);
    const double w = bird->width();
    const bool turn = birdDir < 0 ? bird->x() < -w : bird->x() > 860 * 0.7 + w;
    if (turn) {
        birdDir = -birdDir;
        bird->setScaleX(-bird->scaleX());
    }
}

void GameSceneMagnifier::onTouch(TouchEvent& e) {
    if (isOver || !fdj) return;
    if (const Touch* t = e.getTouch(this, TouchPhase::Began)) began(touchedName(*t));
    if (const Touch* t = e.getTouch(this, TouchPhase::Moved); t && touchedName(*t) == "fdj") {
        fdj->setX(fdj->x() + t->globalX - t->previousGlobalX);
        fdj->setY(fdj->y() + t->globalY - t->previousGlobalY);
    }
    if (const Touch* t = e.getTouch(this, TouchPhase::Ended); t && touchedName(*t) == "fdj") dropFdj();
}

void GameSceneMagnifier::began(const std::string& name) {
    if (name == "arms") {
        takeArms();
    } else if (name == "enemy") {
        touchEnemy();
    } else if (name == "fdj") {
        _game->setChildIndex(fdj.get(), _game->getChildIndex(bird.get()) + 1);
    }
}

bool GameSceneMagnifier::birdOverEnemy() const {
    const double w = enemy->width();
    return bird->x() > enemy->x() - w / 2.2 && bird->x() < enemy->x() + w / 2;
}

// The first rule that holds decides: the hero before the villain, the villain before the
// mace, the mace before the crow.
void GameSceneMagnifier::dropFdj() {
    isOver = true;
    const Rectangle glass = fdj->getBounds(_game.get());
    auto over = [&](const MovieClipPtr& clip) { return glass.intersects(clip->getBounds(_game.get())); };
    if (over(man)) {
        bigHead();
    } else if (over(enemy)) {
        bigEnemy();
    } else if (over(arms)) {
        bigArms();
    } else if (over(bird) && birdOverEnemy()) {
        birdWin();
    } else {
        isOver = false;
        sendHome(*fdj, fdjHome);
    }
}

// 乐乐 picks up the tiny mace; the villain laughs at it and clubs him.
void GameSceneMagnifier::takeArms() {
    isOver = true;
    const double homeX = man->x(), homeY = man->y();
    // He walks there rather than slide.
    man->gotoAndPlay("walk");
    animate(man, 1, {{"x", homeX + 100 * 0.7}})->onComplete([this, homeX, homeY] {
        if (hasLeft()) return;
        // The clip draws him where the walk left him.
        man->setX(homeX);
        man->setY(homeY);
        man->setLoop(false);
        man->gotoAndPlay("takeArms");
        addScript(man, kMaceInHand, [this] {
            arms->setVisible(false);
            setRunAction(man);
            setTimeout(1, [this] {
                enemyAttacks(man->x() + 185 * 0.7, man->y() - 50 * 0.7, 16, {},
                             "这么小的狼牙棒，平时我都是用来当牙签的！");
            });
        });
    });
}

// Tapped, the villain charges and clubs 乐乐.
void GameSceneMagnifier::touchEnemy() {
    isOver = true;
    enemyAttacks(man->x() + 30 * 0.7, man->y() - 60 * 0.7, 10, [this] { arms->gotoAndStop("normal"); },
                 "你这是在作死的节奏！");
}

void GameSceneMagnifier::enemyAttacks(double x, double y, int swaySteps, Fn beforeBlow, const std::string& caption) {
    enemy->gotoAndStop("angry");
    playEffect(4);
    setRunAction(enemy, 0.2, swaySteps);
    animate(enemy, 2, {{"x", x}, {"y", y}})->onComplete([this, beforeBlow, caption] {
        if (hasLeft()) return;
        enemy->setLoop(false);
        enemy->gotoAndPlay("attck");
        addScript(enemy, kBlow, [this, beforeBlow, caption] {
            if (beforeBlow) beforeBlow();
            attckMan(caption);
        });
    });
}

void GameSceneMagnifier::attckMan(const std::string& caption) {
    man->stop();
    playEffect(3);
    auto mark = createCommonImg("b1");
    if (mark) {
        mark->setX(man->x());
        mark->setY(man->y() - 140 * 0.7);
        mark->setScale(0.4);
        _game->addChild(mark);
    }
    setTimeout(0.2, [this, mark, caption] {
        if (mark) mark->removeFromParent();
        man->setVisible(false);
        hitManDie(_game, man->x(), man->y(), false, [this, caption] { gameOver(caption); }, -40 * 0.7, -70 * 0.7,
                  true);
    });
}

// Magnified, 乐乐's head swells until it cracks.
void GameSceneMagnifier::bigHead() {
    fdj->setVisible(false);
    man->setLoop(false);
    man->gotoAndPlay("bigHead");
    playEffect(5);
    addScript(man, kSkullCracks, [this] { playEffect(6); });
    addScript(man, kSkullCracked, [this] { setTimeout(1.5, [this] { gameOver("喝毒奶粉头都变不了那么大！"); }); });
}

// Magnified, the villain grows huge and clubs 乐乐.
void GameSceneMagnifier::bigEnemy() {
    fdj->setVisible(false);
    enemy->setLoop(false);
    enemy->gotoAndPlay("big");
    playEffect(4);
    addScript(enemy, kGrown, [this] {
        setTimeout(1, [this] {
            playEffect(4);
            setRunAction(enemy);
            animate(enemy, 2, {{"x", man->x() + 90 * 0.7}, {"y", man->y() - 60 * 0.7}})->onComplete([this] {
                if (hasLeft()) return;
                enemy->setLoop(false);
                enemy->gotoAndPlay("attck2");
            });
            addScript(enemy, kGiantBlow, [this] { attckMan("你这是在火上加油！"); });
        });
    });
}

// Magnified, the mace is too big to lift, and the villain clubs 乐乐 anyway.
void GameSceneMagnifier::bigArms() {
    fdj->setVisible(false);
    arms->gotoAndStop("big");
    setTimeout(1, [this] {
        man->gotoAndPlay("takeBigArms");
        arms->gotoAndPlay("action1");
        setTimeout(1, [this] {
            enemyAttacks(man->x() + 110 * 0.7, man->y() - 50 * 0.7, 10, [this] { arms->gotoAndStop("big"); },
                         "不是越大就越好！");
        });
    });
}

// Magnified above the villain, the crow lets fall a giant dropping that knocks him out.
void GameSceneMagnifier::birdWin() {
    fdj->setVisible(false);
    bird->setScaleX(bird->scaleX() < 0 ? -1 : 1);
    bird->setScaleY(1);
    setTimeout(0.3, [this] {
        shit->setX(bird->x());
        shit->setVisible(true);
        shit->gotoAndPlay("normal");
        playEffect(2);
        addScript(shit, kDroppingLands, [this] {
            enemy->setLoop(false);
            enemy->gotoAndPlay("die");
            playEffect(3);
            setTimeout(3, [this] { gameWin("天降巨翔！"); });
        });
        addScript(enemy, kEnemyDown, [this] {
            playEffect(1);
            man->gotoAndPlay("laught");
        });
    });
}

} // namespace wugo
