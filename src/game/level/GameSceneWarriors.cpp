#include "game/level/GameSceneWarriors.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TouchEvent.h"

namespace wugo {

using namespace engine;

namespace {

// Frame scripts, counted from 1, inside the figures' "da": the sword and the spear land 23 and
// the figure steps back 39; the arrow lands 22 and the archer lowers his bow 38.
constexpr int kBlowLands = 23;
constexpr int kBlowDone = 39;
constexpr int kArrowLands = 22;
constexpr int kArrowDone = 38;

// Every figure carries its head and body, where a player taps; 乐乐's head is where the wig goes,
// and his body is a place to drop it that misses.
const SymbolRequirements
    kGameSceneWarriorsNeeds("GameSceneWarriors",
           {
               {.symbol = "spr_game",
                .children = {"lele", "br01", "br02", "br03", "br04", "shoubao", "dibao", "jiafa", "cesuo"}},
               {.symbol = "mc_hero",
                .labels = {"normal", "daifa", "zoucesuo", "daodi", "pidao", "zhongjian", "niaoniao", "ku"},
                .frames = {1},
                .children = {"head", "body"}},
               {.symbol = "mc_br01",
                .labels = {"normal", "da", "love"},
                .frames = {kBlowLands - 1, kBlowDone - 1},
                .children = {"head", "body"}},
               {.symbol = "mc_br02",
                .labels = {"normal", "da", "love"},
                .frames = {kBlowLands - 1, kBlowDone - 1},
                .children = {"head", "body"}},
               {.symbol = "mc_br03",
                .labels = {"normal", "da", "love"},
                .frames = {kArrowLands - 1, kArrowDone - 1},
                .children = {"head", "body"}},
               {.symbol = "mc_br04", .labels = {"normal", "da", "love"}, .children = {"head", "body"}},
           });

// The wig sits on 乐乐's head when its registration point lands in this box below his.
constexpr double kHeadHalfWidth = 50;
constexpr double kHeadDepth = 50;

} // namespace

GameSceneWarriors::GameSceneWarriors()
    : LevelRef(CLASS_NAME,
               {"GameSceneWarriors/tips.xml", "GameSceneWarriors/sound.xml", "GameSceneWarriors/sound/wa.mp3",
                "GameSceneWarriors/sound/tong.mp3", "GameSceneWarriors/sound/shejian.mp3",
                "GameSceneWarriors/sound/koushao.mp3", "GameSceneWarriors/sound/jingya.mp3",
                "GameSceneWarriors/sound/diaodi.mp3", "GameSceneWarriors/sound/daji.mp3",
                "GameSceneWarriors/GameSceneWarriors.xml", "GameSceneWarriors/GameSceneWarriors.bytes",
                "GameSceneWarriors/GameSceneWarriors.atf"}) {}

void GameSceneWarriors::onInit() {
    addBackground("bgGreen");
    _game = addScene<Sprite>("spr_game");
    if (!_game) return;
    centrePivot(*_game);
    align(*_game, none, none, none, none, 0.0, -10 * 0.7);

    lele = _game->getChild<MovieClip>("lele");
    br01 = _game->getChild<MovieClip>("br01");
    br02 = _game->getChild<MovieClip>("br02");
    br03 = _game->getChild<MovieClip>("br03");
    br04 = _game->getChild<MovieClip>("br04");
    shoubao = _game->getChildByName("shoubao");
    dibao = _game->getChildByName("dibao");
    jiafa = _game->getChildByName("jiafa");
    wc = _game->getChildByName("cesuo");
    if (!lele || !br01 || !br02 || !br03 || !br04 || !shoubao || !dibao || !jiafa || !wc) {
        log("GameSceneWarriors: spr_game lacks one of lele, br01, br02, br03, br04, shoubao, dibao, jiafa, "
            "cesuo;",
            "nothing reacts");
        _game = nullptr;
        return;
    }
    // The puff goes on the level, over the scene, at 乐乐's shoulder. The point is taken in the
    // scene and carried over to the level, so it shows at the same place on every screen width.
    boom = createCommonMovieClip("boom");
    if (boom) {
        boom->setName("boom");
        boom->setTouchable(false);
        placeAt(*boom, *_game, {lele->x() - 100 * 0.7, lele->y() + 100 * 0.7});
    }

    lele->gotoAndPlay("normal");
    for (const MovieClipPtr& figure : {br01, br02, br03, br04}) {
        figure->gotoAndPlay("normal");
        // A touch anywhere on a figure reaches the clip, whose name the taps go by.
        figure->setTouchGroup(true);
    }
    lele->setTouchGroup(true);
    dibao->setVisible(false);
    jiafa->setVisible(false);
    jfX = jiafa->x();
    jfY = jiafa->y();

    setContainerIsNullTouch(*_game);
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    setDragEvent(
        jiafa, [this](DisplayObject& wig) { dropWig(wig); },
        [this] { _game->setChildIndex(jiafa.get(), _game->getChildIndex(dibao.get())); });
}

void GameSceneWarriors::onTouch(TouchEvent& e) {
    const Touch* t = e.getTouch(this, TouchPhase::Began);
    if (isOver || !t || !_game) return;
    const std::string name = touchedName(*t);
    if (name == "shoubao") {
        dropBag();
    } else if (name == "br01") {
        sword();
    } else if (name == "br02") {
        poke();
    } else if (name == "br03") {
        arrow();
    } else if (name == "br04") {
        whistle();
    }
}

void GameSceneWarriors::dropBag() {
    shoubao->setVisible(false);
    playEffect(2);
    dibao->setVisible(true);
    jiafa->setVisible(true);
}

void GameSceneWarriors::dropWig(DisplayObject& wig) {
    if (isOver) return;
    // Both points in the scene, unscaled: the box lies under 乐乐's registration point.
    const double dx = wig.x() - lele->x();
    const double dy = wig.y() - lele->y();
    if (dx > -kHeadHalfWidth && dx < kHeadHalfWidth && dy > 0 && dy < kHeadDepth) {
        win();
        return;
    }
    _game->setChildIndex(dibao.get(), _game->getChildIndex(jiafa.get()));
    animate(jiafa, 0.3, {{"x", jfX}, {"y", jfY}});
}

void GameSceneWarriors::win() {
    isOver = true;
    jiafa->setVisible(false);
    lele->gotoAndStop("daifa");
    setTimeout(0.6, [this] {
        lele->gotoAndPlay("daifa");
        playEffect(6);
        for (const MovieClipPtr& figure : {br01, br02, br03, br04})
            figure->gotoAndPlay("love");
        moveBy(lele, 1, 80 * 0.7, -300 * 0.7, [this] {
            // The walk to the toilet is drawn this much higher: he goes on from where he stands.
            lele->setY(lele->y() + 300 * 0.7);
            lele->gotoAndPlay("zoucesuo");
            // He passes behind the figures and into the toilet.
            for (const DisplayObjectPtr& o : {DisplayObjectPtr(br01), DisplayObjectPtr(br02),
                                              DisplayObjectPtr(br03), DisplayObjectPtr(br04), wc})
                _game->setChildIndex(o.get(), _game->getChildIndex(lele.get()));
            moveBy(lele, 1, 300 * 0.7, 0, [this] { gameWin(gameWinString); });
        });
        // The figures step aside.
        setTimeout(0.2, [this] {
            moveBy(br01, 0.2, -20 * 0.7, 0);
            moveBy(br02, 0.2, -20 * 0.7, 0);
            moveBy(br03, 0.2, 30 * 0.7, 0);
            moveBy(br04, 0.2, 20 * 0.7, 0);
        });
    });
}

void GameSceneWarriors::showBoom() {
    if (!boom) return;
    addChild(boom);
    boom->gotoAndPlay(0);
}

void GameSceneWarriors::hideBoom() {
    if (boom && boom->parent()) removeChild(boom);
}

void GameSceneWarriors::strike(const MovieClipPtr& figure, int soundId, int lands, int done, Fn felled,
                               const std::string& caption) {
    isOver = true;
    figure->setLoop(false);
    figure->gotoAndPlay("da");
    playEffect(soundId);
    addScript(figure, lands, [this] {
        showBoom();
        playEffect(10);
    });
    addScript(figure, done, [this, clip = figure.get(), felled, caption] {
        clip->gotoAndPlay("normal");
        hideBoom();
        felled();
        setTimeout(1, [this, caption] { gameOver(caption); });
    });
}

void GameSceneWarriors::sword() {
    strike(
        br01, 1, kBlowLands, kBlowDone,
        [this] {
            lele->gotoAndPlay("daodi");
            playEffect(10);
        },
        gameOverString1);
}

void GameSceneWarriors::poke() {
    strike(
        br02, 5, kBlowLands, kBlowDone,
        [this] {
            lele->setLoop(false);
            lele->gotoAndPlay("pidao");
            playEffect(7);
        },
        gameOverString2);
}

void GameSceneWarriors::arrow() {
    strike(
        br03, 4, kArrowLands, kArrowDone,
        [this] {
            lele->setLoop(false);
            lele->gotoAndPlay("zhongjian");
            playEffect(10);
        },
        gameOverString3);
}

void GameSceneWarriors::whistle() {
    isOver = true;
    br04->gotoAndPlay("da");
    playEffect(3);
    lele->gotoAndStop(1);
    setTimeout(1, [this] {
        playEffect(9);
        setTimeout(0.3, [this] {
            br04->setLoop(false);
            lele->gotoAndPlay("niaoniao");
            setTimeout(1, [this] {
                lele->gotoAndPlay("ku");
                playEffect(7);
                setTimeout(2, [this] { gameOver(gameOverString4); });
            });
        });
    });
}

} // namespace wugo
