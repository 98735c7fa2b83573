/*
 * Turns a caught C++ exception into a plain error record and shows one as text on a
 * half-transparent red sheet over the stage. onData must run before onInit, which displays the
 * message that onData composed.
 */
#include "game/DebugMessage.h"

#include "engine/display/Quad.h"
#include "engine/display/TextField.h"

#include <typeinfo>

namespace wugo {

using namespace engine;

GameError GameError::from(const std::exception& e) {
    GameError error;
    error.message = e.what();
    // No trace is kept for C++ exceptions; the message is where it came from.
    error.stackTrace = std::string("Error: ") + e.what();
    return error;
}

void DebugMessage::onData(const ScreenArgs& args) {
    GameError error;
    if (!args.empty()) {
        // Only the first argument counts. If it is missing or of another type, the default record
        // stays and the text begins "Error_ErrorID:0".
        if (auto* e = std::any_cast<GameError>(&args[0])) error = *e;
    }
    _message = error.name + "_ErrorID:" + std::to_string(error.errorID) + "\n" + error.stackTrace;
}

void DebugMessage::onInit() {
    auto cover = Quad::create(stageWidth(), stageHeight(), 0xFF0000);
    cover->setAlpha(0.5);
    addChild(cover);
    TextFormat format;
    format.font = "Verdana";
    format.size = 12;
    format.color = 0x000000;
    format.hAlign = "left";
    format.vAlign = "top";
    auto txt = TextField::create(stageWidth() - 10, stageHeight() - 10, "[游戏onFrame遇到了异常]\n" + _message, format);
    txt->setName("txt");
    txt->setY(32);
    addChild(txt);
}

} // namespace wugo
