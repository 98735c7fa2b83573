#pragma once
// The hint panel: the level's three hints, bought in order for 5, 20 and 50 coins; bought hints
// stay open for good.
#include "game/view/GamePanel.h"

namespace wugo {

class GameTipsLayer : public GamePanel {
public:
    static constexpr const char* CLASS_NAME = "GameTipsLayer";
    std::string className() const override { return CLASS_NAME; }
    static constexpr int consumeGold[3] = {5, 20, 50};

    void onInit() override;
    void updateBtn();
    int curSelect = 1;
    // Hints bought for the current level.
    static int unlockedCount();

protected:
    void onTriggered(const std::string& button) override;
    // Spends the coins of the selected hint and unlocks it.
    void buy();
    void onRemovedFromStage() override;
};

} // namespace wugo
