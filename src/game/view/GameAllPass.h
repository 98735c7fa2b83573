#pragma once
// The all-cleared screen: the seal and the player's statistics; it marks the game completed.
#include "game/ToolsRef.h"

namespace wugo {

class GameAllPass : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameAllPass";
    std::string className() const override { return CLASS_NAME; }
    void onInit() override;
    // Whole hours and the minutes within the last hour of a play time in milliseconds.
    static std::pair<long long, long long> hoursAndMinutes(double milliseconds);
};

} // namespace wugo
