/*
 * Fills the completion card from saved play statistics, records that the game is cleared, and
 * wires the card's buttons. The numbers come from Game's saved values, while the host decides
 * whether the share and more buttons show. Missing art leaves only the coloured background, but
 * the completion is still saved.
 */
#include "game/view/GameAllPass.h"

#include "engine/assets/SymbolRequirements.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/utils/WugoSDKConfig.h"

#include <cmath>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameAllPassNeeds("CommonShop", {
    {.symbol = "spr_allPass", .children = {"seal", "lossTimes", "time", "minute", "home", "share", "more"}},
});
} // namespace

using namespace engine;

// Both parts round down. For 5430000 ms, 1.508 hours gives 1, and 90.5 minutes modulo 60 gives
// 30.5, so 30; seconds are dropped.
std::pair<long long, long long> GameAllPass::hoursAndMinutes(double t) {
    const auto hours = static_cast<long long>(std::floor(t / 1000 / 60 / 60));
    const auto minutes = static_cast<long long>(std::floor(std::fmod(t / 1000 / 60, 60)));
    return {hours, minutes};
}

void GameAllPass::onInit() {
    addChild(Quad::create(stageWidth(), stageHeight(), 0xD2C6AD));
    auto card = Game::create<Sprite>("spr_allPass");
    const double t = Game::readNumber("gameTime");
    if (card) {
        centrePivot(*card);
        addChild(card);
        align(*card);
        if (auto seal = card->getChild<MovieClip>("seal")) seal->gotoAndPlay("action");
        auto text = [&](const char* name, const std::string& value) {
            if (auto field = card->getChild<TextField>(name)) field->setText(value);
        };
        auto [hours, minutes] = hoursAndMinutes(t);
        text("lossTimes", std::to_string(Game::readInt("lossTimes")));
        text("time", std::to_string(hours));
        text("minute", std::to_string(minutes));
    }
    // Saved outside the card check so that missing art cannot lose it. From then on GameOverLayer
    // stops adding to lossTimes.
    Game::save("isAllPass", true);
    if (card) {
        // Sharing has to be switched on: without a host the empty optional is not "true", so the
        // button stays hidden.
        if (auto share = card->getChildByName("share"))
            share->setVisible(WugoSDKConfig::getOnlineString("open_share", "false") == "true");
        if (auto more = card->getChildByName("more"); more && WugoSDKConfig::getReview()) more->setVisible(false);
        card->addEventListener(EventType::Triggered, [](Event& e) {
            if (e.data() == "home") Game::startClass<GameStart>();
            else if (e.data() == "share") WugoSDKConfig::share("wugo");
            else if (e.data() == "more") WugoSDKConfig::openMoreGames();
        });
    }
}

} // namespace wugo
