#pragma once
// Level 18, the water-parting pearl: 乐乐 swims on the seabed by a giant shell. Opened with a tap
// and wedged with the stone, the shell gives up its pearl, and 乐乐 walks in a bubble of air. The
// crab's hole, the octopus and a pearl taken from an unwedged shell end badly.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneWaterproofFoam : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneWaterproofFoam";
    GameSceneWaterproofFoam();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void moveStone();
    void dropStone();
    void openShell();
    // The endings.
    void gropeInHole();
    void provokeOctopus();
    void takePearl();

    engine::SpritePtr _game;
    MovieClipPtr man, zhangyu, beike;
    DisplayObjectPtr pangxie, zhu, stone;

    bool isOver = false;
    bool isOpenShell = false;
    bool isSetStone = false;
    double stoneY = 0;

    const std::string gameOverString1 = "大哥，我知错了，不知道你在里面！";
    const std::string gameOverString2 = "章鱼兄，你搞错对象了！";
    const std::string gameOverString3 = "这贝壳成精了！";
    const std::string gameWinString = "神奇，滴水不沾有木有！";
};

} // namespace wugo
