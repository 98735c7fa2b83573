#include "game/view/GameSettingLayer.h"

#include "engine/assets/SymbolRequirements.h"
#include "game/Game.h"
#include "game/view/GameAbout.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kNeeds("CommonShop", {
    {.symbol = "spr_setting_web", .children = {"close", "about", "dianping", "tousu", "music_close", "music_open"}},
});
} // namespace

void GameSettingLayer::onInit() {
    openPanel("spr_setting_web");
    updateBtn();
    listenToButtons();
}

void GameSettingLayer::updateBtn() {
    if (!_main) return;
    const bool off = Game::getBGVolume() == 0;
    if (auto b = _main->getChildByName("music_close")) b->setVisible(off);
    if (auto b = _main->getChildByName("music_open")) b->setVisible(!off);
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
    } else if (button == "music_close" || button == "music_open") {
        // music_close stands for sound being off: pressing it turns sound on.
        const double volume = button == "music_close" ? 1 : 0;
        Game::setBGVolume(volume);
        Game::setEffectVolume(volume);
        updateBtn();
    }
}

} // namespace wugo
