#include "game/level/GameSceneSmallCountry.h"

#include "Log.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/display/Geometry.h"
#include "engine/display/TouchEvent.h"

#include <limits>

namespace wugo {

using namespace engine;

namespace {

constexpr int kArchers = 10;
constexpr int kHouses = 3;
// Counted moves of one touch that make him laugh his eyes out.
constexpr int kLaughtPower = 60;

// Frame scripts, counted from 1. The flood rises behind the scene and comes to the front at 95;
// at 127 the hero floats up on it. The little man in the house has his food ready at 26. The
// food is thrown at 19, 24, 35 and 45 and lands at 36, 41, 52 and 61; the last splat has sunk in
// at 65. An archer lets go at 9; the first arrow has stuck long enough at 39.
constexpr int kWaterFront = 95;
constexpr int kHeroAfloat = 127;
constexpr int kFoodReady = 26;
constexpr int kThrows[] = {19, 24, 35, 45};
constexpr int kHits[] = {36, 41, 52, 61};
constexpr int kFoodDone = 65;
constexpr int kArrowLoosed = 9;
constexpr int kFirstArrowStuck = 39;

// The width of the middle of the scene a 9:16 phone shows.
constexpr double kPhoneColumn = 447;

std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(stem + std::to_string(i));
    return names;
}

std::vector<std::string> sceneChildren() {
    std::vector<std::string> names = {"man", "footerRect1", "footerRect2", "cai", "houseSmallMan", "water",
                                      "flower"};
    for (const auto& stem : {std::pair{"smallMan", kArchers}, {"arrow", kArchers}, {"house", kHouses}}) {
        for (auto& name : numbered(stem.first, stem.second)) names.push_back(name);
    }
    return names;
}

std::vector<SymbolRequirements::Symbol> needs() {
    std::vector<SymbolRequirements::Symbol> symbols = {
        {.symbol = "spr_game", .children = sceneChildren()},
        {.symbol = "mc_man", .labels = {"normal", "bang", "die", "laught", "win"}, .children = {"bodyRect", "head"}},
        // The body the player taps carries the rope across his belly.
        {.symbol = "spr_man_body", .children = {"rope"}},
        {.symbol = "mc_sole_left", .children = {"sole"}},
        {.symbol = "mc_sole_right", .children = {"sole"}},
        {.symbol = "mc_cai", .labels = {"normal", "diu"}, .minFrames = kFoodDone,
         .frames = {kThrows[0] - 1, kThrows[1] - 1, kThrows[2] - 1, kThrows[3] - 1, kHits[0] - 1, kHits[1] - 1,
                    kHits[2] - 1, kHits[3] - 1, kFoodDone - 1}},
        {.symbol = "mc_houseSmallMan", .labels = {"normal", "show"}, .minFrames = kFoodReady,
         .frames = {kFoodReady - 1}},
        {.symbol = "mc_water", .labels = {"show"}, .minFrames = kHeroAfloat,
         .frames = {kWaterFront - 1, kHeroAfloat - 1}},
        {.symbol = "mc_smallMan", .labels = {"normal", "attck"}, .minFrames = kArrowLoosed,
         .frames = {kArrowLoosed - 1}, .children = {"figure", "bow"}},
        {.symbol = "mc_house", .children = {"walls", "door"}},
    };
    for (int i = 1; i <= kArchers; ++i) {
        symbols.push_back({.symbol = "mc_arrow" + std::to_string(i), .labels = {"normal", "shot"},
                           .minFrames = i == 1 ? kFirstArrowStuck : 0,
                           .frames = i == 1 ? std::vector<int>{kFirstArrowStuck - 1} : std::vector<int>{}});
    }
    return symbols;
}

// Where a player aims: the rope across the hero's belly, the soles, each house's door, each
// archer's figure; the flower by his feet is ground to start a slide from.
const SymbolRequirements kGameSceneSmallCountryNeeds("GameSceneSmallCountry", needs());

} // namespace

GameSceneSmallCountry::GameSceneSmallCountry()
    : LevelRef(CLASS_NAME, {"GameSceneSmallCountry/tips.xml", "GameSceneSmallCountry/sound.xml",
                            "GameSceneSmallCountry/sound/shot.mp3", "GameSceneSmallCountry/sound/lejin.mp3",
                            "GameSceneSmallCountry/sound/hit.mp3", "GameSceneSmallCountry/GameSceneSmallCountry.xml",
                            "GameSceneSmallCountry/GameSceneSmallCountry.bytes",
                            "GameSceneSmallCountry/GameSceneSmallCountry.atf"}),
      laughtPower(std::numeric_limits<double>::quiet_NaN()) {}

void GameSceneSmallCountry::onInit() {
    addBackground("bgGreen");
    spr_game = addScene<Sprite>("spr_game");
    if (!spr_game) return;
    bottomCentrePivot(*spr_game);
    align(*spr_game, none, none, none, 0.0, 0.0, none);

    man = spr_game->getChild<MovieClip>("man");
    cai = spr_game->getChild<MovieClip>("cai");
    houseSmallMan = spr_game->getChild<MovieClip>("houseSmallMan");
    water = spr_game->getChild<MovieClip>("water");
    footerRect1 = spr_game->getChild<MovieClip>("footerRect1");
    footerRect2 = spr_game->getChild<MovieClip>("footerRect2");
    for (int i = 1; i <= kArchers; ++i) {
        const std::string n = std::to_string(i);
        auto archer = spr_game->getChild<MovieClip>("smallMan" + n);
        auto arrow = spr_game->getChild<MovieClip>("arrow" + n);
        if (archer && arrow) {
            smallManList.push_back(archer);
            arrowList.push_back(arrow);
        }
    }
    for (int i = 1; i <= kHouses; ++i) {
        if (auto house = spr_game->getChild<MovieClip>("house" + std::to_string(i))) houseList.push_back(house);
    }
    if (!man || !cai || !houseSmallMan || !water || !footerRect1 || !footerRect2 ||
        smallManList.size() != kArchers || houseList.size() != kHouses) {
        log("GameSceneSmallCountry: spr_game lacks one of man, cai, houseSmallMan, water, footerRect1, footerRect2,",
            "smallMan1-10, arrow1-10, house1-3; nothing reacts");
        spr_game = nullptr;
        return;
    }
    man->gotoAndPlay("normal");
    cai->gotoAndStop("normal");
    houseSmallMan->gotoAndStop("normal");
    water->stop();
    water->setVisible(false);
    for (int i = 0; i < kArchers; ++i) {
        smallManList[i]->gotoAndStop("normal");
        arrowList[i]->gotoAndStop("normal");
    }
    for (const auto& house : houseList) house->stop();

    // A touch anywhere on a target reaches the target itself, whose name the rules go by.
    for (const auto& clip : smallManList) clip->setTouchGroup(true);
    for (const auto& clip : houseList) clip->setTouchGroup(true);
    footerRect1->setTouchGroup(true);
    footerRect2->setTouchGroup(true);
    if (auto body = std::dynamic_pointer_cast<Sprite>(man->getChildByName("bodyRect"))) body->setTouchGroup(true);

    addScript(water, kWaterFront, [this] { setZIndex(water, 99); });
    addScript(water, kHeroAfloat, [this] {
        setZIndex(man, 100);
        man->gotoAndPlay("win");
        playEffect(1);
        setTimeout(2, [this] { gameWin(winString); });
    });
    addScript(houseSmallMan, kFoodReady, [this] { cai->gotoAndPlay("diu"); });
    for (int frame : kThrows) addScript(cai, frame, [this] { playEffect(2); });
    for (int frame : kHits) {
        addScript(cai, frame, [this, frame] {
            playEffect(6);
            playEffect(8);
            if (frame == kHits[0]) man->gotoAndStop("die");
        });
    }
    addScript(cai, kFoodDone, [this] { setTimeout(1.4, [this] { gameOver(houseString); }); });

    spr_game->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
}

void GameSceneSmallCountry::onTouch(TouchEvent& e) {
    if (isOver || !spr_game) return;
    if (const Touch* t = e.getTouch(spr_game.get(), TouchPhase::Began)) {
        const std::string name = touchedName(*t);
        const auto named = [&name](const std::vector<MovieClipPtr>& list) {
            for (const auto& clip : list)
                if (clip->name() == name) return true;
            return false;
        };
        if (name == "bodyRect") {
            tighten();
        } else if (name == "footerRect1" || name == "footerRect2") {
            isTouchFooter = true;
            laughtPower = 0;
        } else if (named(houseList)) {
            throwFood();
        } else if (named(smallManList)) {
            shotArrow();
        }
    }
    if (isTouchFooter) {
        if (const Touch* t = e.getTouch(spr_game.get(), TouchPhase::Moved)) {
            const Point p = spr_game->globalToLocal({t->globalX, t->globalY});
            if (onSole(*footerRect1, p) || onSole(*footerRect2, p)) {
                laughtPower += 1;
                if (laughtPower == kLaughtPower) tickled();
            }
        }
    }
    if (isTouchFooter && e.getTouch(spr_game.get(), TouchPhase::Ended)) isTouchFooter = false;
}

// The rule moves the touch right by the sole's width because it was made for a phone's column:
// the scene is wider than that column by twice a sole's width, so a touch's x in the column, moved
// so, is its x in the scene. Taken from the scene's own coordinates, with the column centred on
// the scene as the screen centres both, it holds on every screen shape; the scene is as tall as
// the canvas, so its y is the touch's.
bool GameSceneSmallCountry::onSole(const DisplayObject& sole, Point scenePoint) const {
    const double columnLeft = spr_game->pivotX() - kPhoneColumn / 2;
    const Rectangle probe{scenePoint.x - columnLeft + sole.width(), scenePoint.y, 1, 1};
    return probe.intersects(sole.getBounds(spr_game.get()));
}

void GameSceneSmallCountry::tighten() {
    isOver = true;
    man->gotoAndPlay("bang");
    playEffect(3);
    playEffect(7);
    setTimeout(2, [this] {
        man->stop();
        gameOver(bangString);
    });
}

void GameSceneSmallCountry::throwFood() {
    isOver = true;
    houseSmallMan->gotoAndPlay("show");
}

void GameSceneSmallCountry::shotArrow() {
    if (isOver) return;
    isOver = true;
    addScript(arrowList[0], kFirstArrowStuck, [this] { man->gotoAndStop("die"); });
    for (int i = 0; i < kArchers; ++i) {
        setTimeout(0.13 * i, [this, i] {
            const MovieClipPtr& archer = smallManList[i];
            archer->setLoop(false);
            archer->gotoAndPlay("attck");
            addScript(archer, kArrowLoosed, [this, i] {
                arrowList[i]->gotoAndPlay("shot");
                playEffect(4);
                if (i == kArchers - 1) setTimeout(1.5, [this] { gameOver(arrowString); });
            });
        });
    }
}

void GameSceneSmallCountry::tickled() {
    isOver = true;
    playEffect(5);
    man->gotoAndPlay("laught");
    setTimeout(0.6, [this] {
        water->setVisible(true);
        water->gotoAndPlay("show");
    });
}

} // namespace wugo
