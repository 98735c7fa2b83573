#pragma once
// The intro card before a level: its number, name, icon and premise, a start and a back button.
#include "game/ToolsRef.h"

namespace wugo {

class GameReady : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameReady";
    std::string className() const override { return CLASS_NAME; }
    // The level to start; kept for the class, every opening passes a new one.
    static inline std::string levelTag;

    void onData(const ScreenArgs& args) override;
    void onInit() override;
};

} // namespace wugo
