/*
 * Shows the settings panel and routes its buttons. onInit opens the art, brings the sound buttons
 * up to date and then starts listening; from then on onTriggered sends each press by its button
 * name to the panel, another screen, the host or the inherited sound handling.
 */
#include "game/view/GameSettingLayer.h"

#include "engine/assets/SymbolRequirements.h"
#include "game/Game.h"
#include "game/view/GameAbout.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameSettingLayerNeeds("CommonShop", {
    {.symbol = "spr_setting_web", .children = {"close", "about", "dianping", "tousu", "music_close", "music_open"}},
});
} // namespace

void GameSettingLayer::onInit() {
    openPanel("spr_setting_web");
    updateSoundButtons();
    listenToButtons();
}

void GameSettingLayer::onTriggered(const std::string& button) {
    if (button == "close") {
        closePanel();
    } else if (button == "about") {
        Game::startClass<GameAbout>();
    } else if (button == "dianping") {
        WugoSDKConfig::goComment();
    } else if (button == "tousu") {
        WugoSDKConfig::feedback();
    } else {
        // Takes every name not matched above, music_close and music_open among them, so a new
        // button needs its own branch before this one.
        onSoundButton(button);
    }
}

} // namespace wugo
