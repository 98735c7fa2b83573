#pragma once
// The result panel over a finished level: the jingle, the caption and the ways on (level
// select, replay, next level, and sharing when it is switched on).
#include "engine/display/Quad.h"
#include "game/ToolsRef.h"

namespace wugo {

class GameOverLayer : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameOverLayer";
    std::string className() const override { return CLASS_NAME; }

    // `tag`: "gameOver" or "gameWin". The jingle starts at once.
    GameOverLayer(std::string caption, std::string tag);
    void onInit() override;

    const std::string& tag() const { return _tag; }
    // Presses of `menu` counted for the advertisement frequency, for the whole run.
    static inline double backToSelectTimes = 0;

private:
    void onTriggered(const std::string& button);
    std::string _caption;
    std::string _tag;
};

} // namespace wugo
