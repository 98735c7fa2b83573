#pragma once
// The toast: a one-line message that fades in near the bottom of the canvas, rises and fades out
// after 1.5 s. One object serves every message; it never takes touches.
#include "game/ToolsRef.h"

namespace wugo {

class GameTips : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameTips";
    std::string className() const override { return CLASS_NAME; }

    GameTips() { setTouchable(false); }
    void setText(const std::string& text) { _text = text; }
    const std::string& text() const { return _text; }
    void onInit() override;

protected:
    // Children and listeners stay, so the same object shows the next message.
    void onRemovedFromStage() override {}

private:
    std::string _text;
};

} // namespace wugo
