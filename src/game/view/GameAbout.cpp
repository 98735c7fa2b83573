/*
 * Shows the about art from the top of the stage, lets the host's channel and settings decide which
 * notices are visible, and returns to GameStart on the back button. The named parts are looked up
 * one by one, so art that lacks one simply goes without it.
 */
#include "game/view/GameAbout.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/display/MovieClip.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameAboutNeeds("CommonMenu", {
    {.symbol = "spr_about", .children = {"back", "list"}},
});
} // namespace

using namespace engine;

void GameAbout::onInit() {
    auto about = Game::create<Sprite>("spr_about");
    if (!about) {
        // Without its art the screen still leads home.
        setTimeout(0.5, [] { Game::startClass<GameStart>(); });
        return;
    }
    // Bounds in the sprite's own space need not begin at 0, so x and y are added into the pivot.
    auto bounds = about->getBounds(about.get());
    about->setPivotX(bounds.x + bounds.width / 2);
    about->setPivotY(bounds.y);
    addChild(about);
    align(*about, none, none, 0.0);

    if (auto back = about->getChildByName("back")) back->setX(10 + back->width() + (about->x() - stageWidth() / 2));
    if (auto list = about->getChild<MovieClip>("list")) {
        list->gotoAndPlay(0);
        if (auto mianze = list->getChildByName("mianze")) {
            mianze->setVisible(WugoSDKConfig::getChannel() == "play");
        }
        // Without a host the setting is an empty optional, which never equals "false", so only
        // getReview can hide this part.
        if (auto weChat = list->getChildByName("weChat")) {
            weChat->setVisible(!(WugoSDKConfig::getOnlineString("isShowLink", "true") == "false" ||
                                 WugoSDKConfig::getReview()));
        }
    }
    about->addEventListener(EventType::Triggered, [](Event& e) {
        if (e.data() == "back") Game::startClass<GameStart>();
    });
}

} // namespace wugo
