#pragma once
// The pause panel: the level stands still (the scheduler's time stops once the panel is in);
// resume, home, replay and the sound switch.
#include "game/view/GamePanel.h"

namespace wugo {

class GamePauseLayer : public GamePanel {
public:
    static constexpr const char* CLASS_NAME = "GamePauseLayer";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;
    // Presses of `home` counted for the advertisement frequency, per panel.
    double backToHomeTimes = 0;

protected:
    void onTriggered(const std::string& button) override;
    void onRemovedFromStage() override;
};

} // namespace wugo
