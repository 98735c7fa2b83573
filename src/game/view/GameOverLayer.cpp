/*
 * Drops a win or a failure panel over the dimmed level and carries out the player's choice there.
 * The tag passed to the constructor settles the sound, the art symbol and which share button is
 * looked up; presses on the panel reach one handler that passes them on to Game or the host. A
 * failure can also add to the saved loss count.
 */
#include "game/view/GameOverLayer.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/display/TextField.h"
#include "game/Game.h"
#include "game/Screens.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameOverLayerNeeds("CommonShop", {
    {.symbol = "spr_failure", .children = {"overText", "menu", "f5", "next", "help"}},
    {.symbol = "spr_win", .children = {"overText", "menu", "f5", "next", "showoff"}},
});
} // namespace

using namespace engine;

GameOverLayer::GameOverLayer(std::string caption, std::string tag) : _caption(std::move(caption)), _tag(std::move(tag)) {
    log("GameOverLayer super");
    // A tag other than "gameOver" counts as a win, here and in onInit.
    Game::playUISound(_tag == "gameOver" ? "over" : "win");
}

void GameOverLayer::onInit() {
    auto dim = Quad::create(stageWidth(), stageHeight(), 0x000000);
    // Centred on its pivot, so the layer's own origin is the middle of the picture; that is why
    // the drop below ends at y 0.
    dim->setPivotX(stageWidth() / 2);
    dim->setPivotY(stageHeight() / 2);
    dim->setAlpha(0);
    addChild(dim);
    animate(dim, 1, {{"alpha", 0.3}});

    const bool lost = _tag == "gameOver";
    auto main = Game::create<Sprite>(lost ? "spr_failure" : "spr_win");
    if (main) {
        main->setName("main");
        addChild(main);
        centrePivot(*main);
        main->setY(-1500);
        animate(main, 1, {{"y", 0}}, "easeOutBack");
        if (auto text = main->getChild<TextField>("overText")) text->setText(_caption);
        main->addEventListener(EventType::Triggered, [this](Event& e) { onTriggered(e.data()); });
        if (auto share = main->getChildByName(lost ? "help" : "showoff")) {
            share->setVisible(WugoSDKConfig::getOnlineString("open_share", "false") == "true");
        }
    }
    // Losses stop counting once GameAllPass has saved isAllPass, which freezes the figure its card
    // shows.
    if (lost && !Game::readBoolean("isAllPass")) Game::save("lossTimes", Game::readInt("lossTimes") + 1);
}

void GameOverLayer::onTriggered(const std::string& button) {
    if (button == "menu") {
        Game::startClass(screenNamed("GameSelect"));
        if (WugoSDKConfig::getReview()) {
            backToSelectTimes += 1;
            // With a setting of 3, counted presses 3, 6 and 9 ask for an advertisement; the
            // default of 1 asks each time.
            if (WugoSDKConfig::isMultipleOf("backToSelectHz", "1", static_cast<int>(backToSelectTimes)))
                WugoSDKConfig::showAd();
        }
    } else if (button == "f5") {
        Game::reset();
    } else if (button == "next") {
        Game::next();
    } else if (button == "help") {
        WugoSDKConfig::share("help");
    } else if (button == "showoff") {
        WugoSDKConfig::share("win");
    }
}

} // namespace wugo
