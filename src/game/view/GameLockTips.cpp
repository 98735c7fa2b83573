#include "game/view/GameLockTips.h"

#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TextField.h"

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameLockTipsNeeds("CommonShop", {
    {.symbol = "spr_unpass", .children = {"content", "close", "sure"}},
});
} // namespace

void GameLockTips::onInit() {
    if (auto main = openPanel("spr_unpass")) {
        if (auto content = main->getChild<engine::TextField>("content")) content->setText("少年，先征服前面的关卡吧！");
    }
    listenToButtons();
}

} // namespace wugo
