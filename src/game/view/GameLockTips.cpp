#include "game/view/GameLockTips.h"

#include "engine/display/TextField.h"

namespace wugo {

void GameLockTips::onInit() {
    if (auto main = openPanel("spr_unpass")) {
        if (auto content = main->getChild<engine::TextField>("content")) content->setText("少年，先征服前面的关卡吧！");
    }
    listenToButtons();
}

} // namespace wugo
