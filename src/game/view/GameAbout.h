#pragma once
// The about screen: who made the game, a disclaimer and the social-account notice.
#include "game/ToolsRef.h"

namespace wugo {

class GameAbout : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameAbout";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;
};

} // namespace wugo
