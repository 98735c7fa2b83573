/*
 * Builds the title scene from the mc_home symbol and turns its button events into screen changes,
 * pushed panels or host calls. onInit runs build, which sets which entries show from the host's
 * online settings, and the scene's Triggered event then brings a button name to onTriggered. When
 * a symbol or child is missing, build throws and onInit shows the error on a DebugMessage screen.
 */
#include "game/GameStart.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/display/Quad.h"
#include "game/DebugMessage.h"
#include "game/Game.h"
#include "game/Screens.h"
#include "game/view/GameIdeaLayer.h"
#include "game/view/GameSettingLayer.h"
#include "game/utils/WugoSDKConfig.h"

#include <stdexcept>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameStartNeeds("CommonMenu", {
    {.symbol = "mc_home", .children = {"playBtn", "setting", "idea", "feedback", "moreGame", "portal"}},
});
} // namespace

using namespace engine;

void GameStart::onInit() {
    try {
        build();
    } catch (const std::exception& e) {
        Game::pushClass<DebugMessage>(ScreenArgs{std::any(GameError::from(e))});
    }
    // Outside the try block, so the music is requested even when the scene could not be built.
    Game::playBGSound("Game");
}

void GameStart::build() {
    addChild(Quad::create(stageWidth(), stageHeight(), 0xDBCDBB));
    auto home = Game::create<MovieClip>("mc_home");
    if (!home) throw std::runtime_error("找不到开始界面 mc_home");
    centrePivot(*home);
    addChild(home);
    align(*home);
    home->setY(home->y() + 5);

    // Throws on a missing child, so the lines below use the result without a null test, and one
    // absent button stops the build.
    auto child = [&](const char* name) {
        auto found = home->getChildByName(name);
        if (!found) throw std::runtime_error(std::string("开始界面缺少 ") + name);
        return found;
    };
    child("portal")->setVisible(false);
    const bool review = WugoSDKConfig::getReview();
    auto moreGame = child("moreGame");
    // Shown only if isShowLink is something other than "false" and review is off; with no online
    // value the default hides it. The next line overrides both for the channel "play": even with
    // review on, the button shows there.
    moreGame->setVisible(!(WugoSDKConfig::getOnlineString("isShowLink", "false") == "false" || review));
    if (WugoSDKConfig::getChannel() == "play") moreGame->setVisible(true);
    child("feedback")->setVisible(!(WugoSDKConfig::getOnlineString("isOpenFeedback", "false") == "false" || review));

    // Registered last, so a build that threw leaves no button handling behind.
    home->addEventListener(EventType::Triggered, [this](Event& e) { onTriggered(e.data()); });
}

// Names without a branch here do nothing. playBtn replaces the whole scene, while setting and idea
// open a panel on top of it.
void GameStart::onTriggered(const std::string& button) {
    if (button == "playBtn") {
        Game::startClass(screenNamed("GameSelect"));
    } else if (button == "setting") {
        Game::pushClass<GameSettingLayer>();
    } else if (button == "idea") {
        Game::pushClass<GameIdeaLayer>();
    } else if (button == "feedback") {
        WugoSDKConfig::feedback();
    } else if (button == "moreGame") {
        WugoSDKConfig::openMoreGames();
    }
}

} // namespace wugo
