#pragma once
// Level 11, the island statue: rows of giant stone statues block 乐乐's way. Tapping him, the
// grass or the statues ends badly; the sun dragged down onto him becomes a bowling ball that
// knocks every statue down.
#include "engine/display/ClipHold.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneStatue : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneStatue";
    GameSceneStatue();
    void onInit() override;
    void onStop() override;
    void resume() override;

private:
    void onTouch(engine::TouchEvent& e);
    void dropSun(engine::DisplayObject& sun);
    // Shuts every touch out of the scene once an ending has begun, a sun drag included.
    void endInput();
    // The endings.
    void win();
    void rollAway();
    void grassRay();
    void statueRay();

    MovieClipPtr bg, lele, gun, sun, grass, statue;
    double startX = 0, startY = 0;
    // The clips a pause stopped, to go on when it ends.
    engine::ClipHold _held;
};

} // namespace wugo
