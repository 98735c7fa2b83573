#pragma once
// Level 10, the beached whale: a despairing whale swims in towards the beach where 乐乐 stands by a
// sand pile, and 7 s after the start it throws itself ashore onto him unless something else has
// happened first. A swipe down over the sea makes the tide surge and drown 乐乐; a swipe up makes
// it ebb and leaves the whale to die. The sand pile tapped uncovers a shell; fed to 乐乐 it gives
// him diarrhoea, and the stench sends the whale back out to sea.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
} // namespace engine

namespace wugo {

class GameSceneKillFish : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneKillFish";
    GameSceneKillFish();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void onTouchEnd(engine::TouchEvent& e);
    void dropShell();
    // The endings.
    void beach();
    void surge();
    void ebb();
    void eatShell();
    void runOff();
    // Puts the falling hero where 乐乐 stood, 70 to his left.
    void fallingHero();

    engine::SpritePtr _game;
    MovieClipPtr lele, jingyu, shi, shadui, beike, haishui;

    // Input is blocked (the whale's entrance) or an ending has started.
    bool isOver = false;
    // A touch has begun inside the sea band at least once; never cleared.
    bool isMove = false;
    // The diarrhoea run has started.
    bool isRun = false;
    // Where the last touch inside the sea band began, on the stage.
    int tx = 0, ty = 0;
    // The shell's home.
    int bkPointX = 0, bkPointY = 0;
};

} // namespace wugo
