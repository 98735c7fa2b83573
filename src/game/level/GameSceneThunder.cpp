#include "game/level/GameSceneThunder.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

#include <cmath>

namespace wugo {

using namespace engine;

namespace {

// Frame scripts (counted from 1) and where they fall in the clips (from 0): the near tree starts
// to fall 2 and is half down 6 ("dao"), its trunk lands 16; 乐乐 lies flat and grins 92 ("pu"),
// lies flattened under the trunk 110 ("dao"); the building's bolt strikes 70 ("t3").
constexpr int kTreeStarts = 2;
constexpr int kTreeHalfDown = 6;
constexpr int kTrunkLands = 16;
constexpr int kDivedFlat = 92;
constexpr int kFlattened = 110;
constexpr int kBoltOnBuilding = 70;

// The shelters and the hero carry named parts where a player aims: the trees' crowns and
// trunks, the building's door, 乐乐's body.
const SymbolRequirements kGameSceneThunderNeeds("GameSceneThunder", {
    {.symbol = "mc_gameScene", .children = {"light", "tree1", "tree2", "lou", "lele"}},
    {.symbol = "mc_light", .labels = {"standby", "t1", "t2", "t3"}, .minFrames = kBoltOnBuilding,
     .frames = {kBoltOnBuilding - 1}},
    {.symbol = "mc_tree1", .labels = {"standby", "dao"}, .minFrames = kTrunkLands,
     .frames = {kTreeStarts - 1, kTreeHalfDown - 1, kTrunkLands - 1}, .children = {"crown", "trunk"}},
    {.symbol = "mc_tree2", .children = {"crown", "trunk"}},
    {.symbol = "mc_lou", .children = {"door", "roof"}},
    {.symbol = "mc_hero", .labels = {"standby", "walk", "smile", "pu", "dao", "dian"}, .minFrames = kFlattened,
     .frames = {kDivedFlat - 1, kFlattened - 1}, .children = {"body", "head"}},
});

// A downward step between two moves of more than this is a dive.
constexpr double kDiveStep = 10;

} // namespace

GameSceneThunder::GameSceneThunder()
    : LevelRef(CLASS_NAME, {"GameSceneThunder/tips.xml", "GameSceneThunder/sound.xml",
                            "GameSceneThunder/sound/shudao.mp3", "GameSceneThunder/sound/pudao.mp3",
                            "GameSceneThunder/sound/leisheng.mp3", "GameSceneThunder/sound/dianji.mp3",
                            "GameSceneThunder/GameSceneThunder.xml", "GameSceneThunder/GameSceneThunder.bytes",
                            "GameSceneThunder/GameSceneThunder.atf"}) {}

void GameSceneThunder::onInit() {
    addBackground("bgYellow");
    _scene = addScene<MovieClip>("mc_gameScene");
    if (!_scene) return;
    align(*_scene);

    light = _scene->getChild<MovieClip>("light");
    tree = _scene->getChild<MovieClip>("tree1");
    lele = _scene->getChild<MovieClip>("lele");
    _tree2 = _scene->getChildByName("tree2");
    _lou = _scene->getChildByName("lou");
    if (!light || !tree || !lele || !_tree2 || !_lou) {
        log("GameSceneThunder: mc_gameScene lacks one of light, tree1, lele, tree2, lou; nothing reacts");
        return;
    }
    _thunderId = playEffect(1);
    lele->gotoAndPlay("standby");
    tree->gotoAndPlay("standby");
    light->gotoAndPlay("standby");

    setContainerTouchGroup(*_scene);
    setContainerIsNullTouch(*_scene);
    // The bolt and its flash lie over the whole field: a dive that begins on 乐乐 must reach him.
    light->setTouchable(false);
    _scene->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

std::string GameSceneThunder::touchedName(const DisplayObject* target) const {
    // A touch on a clip lands on one of its parts: climb to the scene's child it belongs to.
    for (const DisplayObject* o = target; o; o = o->parent()) {
        if (o->parent() == _scene.get()) return o->name();
    }
    return target ? target->name() : std::string();
}

void GameSceneThunder::onTouch(TouchEvent& e) {
    const Touch* touch = e.getTouch(this);
    if (!touch) return;
    switch (touch->phase) {
    case TouchPhase::Began: {
        const std::string name = touchedName(touch->target.get());
        if (name == "tree1" || name == "tree2" || name == "lou") {
            if (_isGameOver) return;
            _isGameOver = true;
            if (name == "tree1") {
                nearTree();
            } else if (name == "tree2") {
                farTree();
            } else {
                building();
            }
        } else if (name == "lele") {
            _isCheck1 = true;
        }
        break;
    }
    case TouchPhase::Ended:
        _isCheck1 = false;
        break;
    case TouchPhase::Moved:
        if (_isCheck1 && _isCheck2) {
            // NaN before the first qualifying move: that one only records where it was.
            if (touch->globalY - oldy > kDiveStep) _isPu = true;
            oldy = touch->globalY;
        }
        break;
    default:
        break;
    }
}

// 乐乐 walks into the picture and then to the foot of the near tree, in front of it.
void GameSceneThunder::nearTree() {
    lele->gotoAndPlay("walk");
    animate(lele, 1, {{"y", lele->y() - 100}, {"scaleX", 0.9}, {"scaleY", 0.9}})->onComplete([this] {
        if (hasLeft()) return;
        const double x = tree->x() + tree->width() - 20;
        const double y = tree->y() + tree->height();
        animate(lele, 1, {{"x", x}, {"y", y}, {"scaleX", 0.85}, {"scaleY", 0.85}})->onComplete([this] {
            if (hasLeft()) return;
            _isCheck2 = true;
            lele->gotoAndPlay("smile");
            setTimeout(2, [this] {
                _treeFallId = playEffect(2);
                removeSoundFormID(_thunderId);
                light->gotoAndPlay("t2");
                setTimeout(0.5, [this] { treeFalls(); });
            });
        });
    });
    _scene->setChildIndex(lele.get(), _scene->getChildIndex(tree.get()) + 1);
}

void GameSceneThunder::treeFalls() {
    light->setVisible(false);
    tree->gotoAndPlay("dao");
    if (_isPu) {
        addScript(tree, kTreeStarts, [this] { playEffect(3); });
        addScript(tree, kTreeHalfDown, [this] {
            removeScript(tree, kTreeHalfDown);
            removeSoundFormID(_treeFallId);
            _scene->setChildIndex(lele.get(), _scene->getChildIndex(tree.get()) - 1);
            lele->gotoAndPlay("pu");
        });
        addScript(lele, kDivedFlat, [this] {
            removeScript(lele, kDivedFlat);
            playEffect(6);
            lele->stop(true);
            setTimeout(2, [this] { gameWin(gameWinString); });
        });
    } else {
        addScript(tree, kTrunkLands, [this] {
            removeScript(tree, kTrunkLands);
            removeSoundFormID(_treeFallId);
            _scene->setChildIndex(lele.get(), _scene->getChildIndex(tree.get()) - 1);
            lele->gotoAndPlay("dao");
            playEffect(5);
        });
        addScript(lele, kFlattened, [this] {
            removeScript(lele, kFlattened);
            lele->stop(true);
            setTimeout(4, [this] { gameOver(gameOverString3); });
        });
    }
}

// 乐乐 shelters under the far tree, and the bolt finds him there.
void GameSceneThunder::farTree() {
    const double x = _tree2->x() + _tree2->width() - 40;
    const double y = _tree2->y() + _tree2->height();
    shelterAt(x, y, 0.5, [this] {
        light->gotoAndPlay("t1");
        setTimeout(0.2, [this] {
            light->setVisible(false);
            electrocuted(gameOverString2);
        });
    });
}

// 乐乐 shelters in the doorway of the building, and the bolt strikes it.
void GameSceneThunder::building() {
    const double x = _lou->x() + _lou->width() / 2;
    const double y = _lou->y() + _lou->height() - 50 * 0.7;
    shelterAt(x, y, 0.7, [this] {
        light->gotoAndPlay("t3");
        addScript(light, kBoltOnBuilding, [this] {
            removeScript(light, kBoltOnBuilding);
            light->stop();
            electrocuted(gameOverString1);
        });
    });
}

void GameSceneThunder::shelterAt(double x, double y, double scale, Fn strike) {
    lele->gotoAndPlay("walk");
    animate(lele, 2, {{"x", x}, {"y", y}, {"scaleX", scale}, {"scaleY", scale}})->onComplete([this, strike] {
        if (hasLeft()) return;
        lele->gotoAndPlay("smile");
        playEffect(6);
        setTimeout(1, [this, strike] {
            removeSoundFormID(_thunderId);
            strike();
        });
    });
}

void GameSceneThunder::electrocuted(const std::string& caption) {
    lele->gotoAndPlay("dian");
    _shockId = playEffect(4);
    playEffect(5);
    setTimeout(3, [this, caption] {
        removeSoundFormID(_shockId);
        lele->stop(true);
        gameOver(caption);
    });
}

} // namespace wugo
