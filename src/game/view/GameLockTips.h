#pragma once
// The notice over level select when a locked card is tapped.
#include "game/view/GamePanel.h"

namespace wugo {

class GameLockTips : public GamePanel {
public:
    static constexpr const char* CLASS_NAME = "GameLockTips";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;

protected:
    void onTriggered(const std::string& button) override {
        if (button == "close" || button == "sure") closePanel();
    }
};

} // namespace wugo
