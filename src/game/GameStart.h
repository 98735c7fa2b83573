#pragma once
// The start screen: the animated title scene with the play button and the entries to settings,
// the idea panel, feedback and the host's other games.
#include "engine/display/MovieClip.h"
#include "game/ToolsRef.h"

namespace wugo {

class GameStart : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameStart";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;

private:
    void build();
    void onTriggered(const std::string& button);
};

} // namespace wugo
