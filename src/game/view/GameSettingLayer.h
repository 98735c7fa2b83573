#pragma once
// Settings: one switch for all sound, and the ways to the about screen, a rating and feedback.
#include "game/view/GamePanel.h"

namespace wugo {

class GameSettingLayer : public GamePanel {
public:
    static constexpr const char* CLASS_NAME = "GameSettingLayer";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;

protected:
    void onTriggered(const std::string& button) override;
};

} // namespace wugo
