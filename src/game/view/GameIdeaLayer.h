#pragma once
// The idea panel: a few words about the game, and a close button.
#include "game/view/GamePanel.h"

namespace wugo {

class GameIdeaLayer : public GamePanel {
public:
    static constexpr const char* CLASS_NAME = "GameIdeaLayer";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override {
        openPanel("spr_idea");
        listenToButtons();
    }

protected:
    void onTriggered(const std::string& button) override {
        if (button == "close") closePanel();
    }
};

} // namespace wugo
