/*
 * Holds the table of playable levels and builds a level object from its name. Each row pairs a
 * class name with a function that makes a fresh instance, so no level is constructed until one is
 * asked for. Both lookups walk the same table from the top, comparing names exactly, case
 * included.
 */
#include "game/level/Include.h"

#include "Log.h"
#include "game/LevelRef.h"
#include "game/level/GameSceneBath.h"
#include "game/level/GameSceneAntigravity.h"
#include "game/level/GameSceneDoomsday.h"
#include "game/level/GameSceneFlyBroom.h"
#include "game/level/GameSceneHorse.h"
#include "game/level/GameSceneKillFish.h"
#include "game/level/GameSceneMagicalPen.h"
#include "game/level/GameSceneMagnifier.h"
#include "game/level/GameSceneMermaid.h"
#include "game/level/GameSceneMosquitoes.h"
#include "game/level/GameScenePrecog.h"
#include "game/level/GameSceneSmallCountry.h"
#include "game/level/GameSceneRainBow.h"
#include "game/level/GameSceneStatue.h"
#include "game/level/GameSceneTest.h"
#include "game/level/GameSceneTheCloudLadder.h"
#include "game/level/GameSceneTheSmile.h"
#include "game/level/GameSceneTheVampire.h"
#include "game/level/GameSceneThunder.h"
#include "game/level/GameSceneET.h"
#include "game/level/GameSceneBaiMu.h"
#include "game/level/GameSceneCupid.h"
#include "game/level/GameSceneElevator.h"
#include "game/level/GameSceneWarriors.h"
#include "game/level/GameSceneWaterproofFoam.h"

#include <algorithm>

namespace wugo {

namespace {
// A leading "game.level." is 11 characters, so "game.level.GameSceneHorse" is cut to
// "GameSceneHorse" before the search.
constexpr std::string_view Package = "game.level.";

// Name and factory come from the same T, so a row cannot pair one class's name with another's
// constructor. make_shared needs the complete type, hence a header above for each listed level.
template <class T> Include::Entry entry() {
    return {T::CLASS_NAME, [] { return std::make_shared<T>(); }};
}
} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<Include::Entry>& Include::CLASS() {
    // One line per level class; a level joins the game by being listed here.
    static const std::vector<Entry> classes = {
        entry<GameSceneHorse>(),
        entry<GameScenePrecog>(),
        entry<GameSceneMosquitoes>(),
        entry<GameSceneRainBow>(),
        entry<GameSceneDoomsday>(),
        entry<GameSceneMagnifier>(),
        entry<GameSceneThunder>(),
        entry<GameSceneFlyBroom>(),
        entry<GameSceneTheSmile>(),
        entry<GameSceneMagicalPen>(),
        entry<GameSceneMermaid>(),
        entry<GameSceneTest>(),
        entry<GameSceneKillFish>(),
        entry<GameSceneET>(),
        entry<GameSceneBaiMu>(),
        entry<GameSceneCupid>(),
        entry<GameSceneElevator>(),
        entry<GameSceneBath>(),
        entry<GameSceneAntigravity>(),
        entry<GameSceneTheVampire>(),
        entry<GameSceneSmallCountry>(),
        entry<GameSceneWarriors>(),
        entry<GameSceneTheCloudLadder>(),
        entry<GameSceneStatue>(),
        entry<GameSceneWaterproofFoam>(),
    };
    return classes;
}

// Takes the bare class name only: the prefix is not cut here, so a full name gives false even
// where create() would accept it.
bool Include::has(const std::string& className) {
    const auto& all = CLASS();
    return std::any_of(all.begin(), all.end(), [&](const Entry& e) { return e.className == className; });
}

std::shared_ptr<LevelRef> Include::create(const std::string& fullName) {
    std::string className = fullName;
    if (className.starts_with(Package)) className.erase(0, Package.size());
    for (const auto& e : CLASS()) {
        // The first match wins, so a second row of the same name is never reached.
        if (e.className == className) return e.make();
    }
    log("关卡类不存在", fullName);
    return nullptr;
}

} // namespace wugo
