#pragma once
// The in-level bar over a running level: pause, hints, skip, the walkthrough page and the coin
// counter.
#include "engine/display/TextField.h"
#include "game/ToolsRef.h"

namespace wugo {

class GameState : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameState";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;
    // Shows the stored coin balance.
    void refreshState();
    // The walkthrough page of a level, by its catalogue index.
    static std::string raidersPath(int levelIndex);

private:
    void onTriggered(const std::string& button);
    engine::SpritePtr _main;
    std::shared_ptr<engine::TextField> _goldTxt;
};

} // namespace wugo
