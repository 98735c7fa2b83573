#include "game/view/GamePauseLayer.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/app/Application.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/LevelRef.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGamePauseLayerNeeds("CommonShop", {
    {.symbol = "spr_pause", .children = {"back", "home", "f5", "music_close", "music_open"}},
});
} // namespace

void GamePauseLayer::onInit() {
    // Time stops only once the panel is in, and only while it is still open: closing it during
    // the drop never leaves the game frozen.
    openPanel("spr_pause", [this] {
        if (!isClosing() && isOnStage()) gameClock().setTimeScale(0);
    });
    if (auto level = Game::currentLevel()) level->pause();
    updateSoundButtons();
    listenToButtons();
}

void GamePauseLayer::onTriggered(const std::string& button) {
    log(button);
    // The panel's corner cross resumes too, as `back` does.
    if (button == "back" || button == "close") {
        gameClock().setTimeScale(1);
        closePanel();
    } else if (button == "home") {
        // Leaving: the drop's end must not stop time any more.
        _closing = true;
        gameClock().setTimeScale(1);
        Game::startClass<GameStart>();
        if (WugoSDKConfig::getReview()) {
            backToHomeTimes += 1;
            if (WugoSDKConfig::isMultipleOf("backToStartHz", "1", static_cast<int>(backToHomeTimes)))
                WugoSDKConfig::showAd();
        }
    } else if (button == "f5") {
        _closing = true;
        gameClock().setTimeScale(1);
        Game::reset();
    } else {
        onSoundButton(button);
    }
}

void GamePauseLayer::onRemovedFromStage() {
    _closing = true;
    // However the panel goes, the game's time comes back with it.
    gameClock().setTimeScale(1);
    if (auto level = Game::currentLevel()) level->resume();
    GamePanel::onRemovedFromStage();
}

} // namespace wugo
