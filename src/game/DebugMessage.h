#pragma once
// The error overlay: shows an error and its trace over the game. It has no buttons.
#include "game/ToolsRef.h"

#include <exception>

namespace wugo {

// An error as the overlay shows it.
struct GameError {
    std::string name = "Error";
    int errorID = 0;
    std::string message;
    std::string stackTrace;

    static GameError from(const std::exception& e);
};

class DebugMessage : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "DebugMessage";
    std::string className() const override { return CLASS_NAME; }

    void onData(const ScreenArgs& args) override;
    void onInit() override;
    const std::string& message() const { return _message; }

private:
    std::string _message;
};

} // namespace wugo
