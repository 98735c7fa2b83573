/*
 * Runs the bar shown over a level. onInit places the art's buttons and fills the coin text from
 * the stored balance, and a single listener on the art passes each button name to onTriggered.
 * That acts on whatever level is current at the moment of the press, so the bar keeps no level of
 * its own.
 */
#include "game/view/GameState.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/view/GamePauseLayer.h"
#include "game/view/GameTipsLayer.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameStateNeeds("LevelCommonMenu", {
    {.symbol = "spr_state", .children = {"skip", "pause", "strategy", "tips", "gold"}},
});
} // namespace

using namespace engine;

void GameState::onInit() {
    _main = Game::create<Sprite>("spr_state");
    // Without the art no listener is added and _goldTxt stays null, which refreshState tolerates.
    if (!_main) return;
    addChild(_main);
    if (auto pause = _main->getChildByName("pause")) align(*pause, none, 60.0, none, none, none, none);
    if (auto strategy = _main->getChildByName("strategy")) align(*strategy, 10.0, none, none, 100.0);
    if (auto gold = _main->getChild<Sprite>("gold")) _goldTxt = gold->getChild<TextField>("goldTxt");
    if (_goldTxt) _goldTxt->setTouchable(false);
    refreshState();
    _main->addEventListener(EventType::Triggered, [this](Event& e) { onTriggered(e.data()); });
}

void GameState::refreshState() {
    if (_goldTxt) _goldTxt->setText(std::to_string(Game::readInt("gold")));
}

std::string GameState::raidersPath(int levelIndex) {
    // Page names count from 1 and the index from 0, so index 0 gives 1.html and index 11 gives
    // 12.html.
    return "file:///android_asset/Raiders/" + std::to_string(levelIndex + 1) + ".html";
}

void GameState::onTriggered(const std::string& button) {
    log(button);
    auto level = Game::currentLevel();
    if (button == "skip") {
        // A level whose skip() returns true ends the press here, before any coins are touched.
        if (!level || level->skip()) return;
        // The price and the win it buys are saved together.
        Game::transaction([&] {
            // The result decides the win: on false the level is left as it is and only the message
            // appears.
            if (Game::consumeGold(100)) {
                log("关卡跳过");
                level->gameWin("鄙视用金币过关的人！");
            } else {
                Game::showMessage("金币已不足");
            }
        });
    } else if (button == "pause") {
        // One panel at a time: two fingers on pause and hints open only the first.
        if (!Game::getDisplayObjectFormClass<GamePanel>()) Game::pushClass<GamePauseLayer>();
    } else if (button == "strategy") {
        if (level) WugoSDKConfig::openRaiders(raidersPath(Game::getLevelIndex(level->levelTag())));
    } else if (button == "tips") {
        if (!Game::getDisplayObjectFormClass<GamePanel>()) Game::pushClass<GameTipsLayer>();
    }
}

} // namespace wugo
