#include "game/LevelRef.h"

#include "game/Game.h"

namespace wugo {

void LevelRef::onRemovedFromStage() {
    removeAllTimeout();
    if (Game::currentLevel().get() == this) Game::setCurrentLevel(nullptr);
    Game::clearAllSoundChannel();
    ToolsRef::onRemovedFromStage();
}

} // namespace wugo
