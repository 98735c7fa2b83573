#pragma once
// Level 3, the mutant mosquito: a mosquito bigger than 乐乐 hovers at the campsite. Swatting,
// spraying or hiding in the tent all end with him sucked dry; swiping the two grass tufts apart
// calls out the frog hiding behind them, which eats the mosquito.
#include "game/LevelRef.h"

#include <limits>

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneMosquitoes : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneMosquitoes";
    GameSceneMosquitoes();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void gameWinHandler();
    void tentEnding();
    void sprayEnding();
    void swatterEnding();
    // The swatter leaves his hand at the top of the swing and hits the mosquito.
    void swing();
    // The name the scene knows the touched object by: its own, or that of the scene's child it is part of.
    std::string touchedName(const engine::DisplayObject* target) const;
    // A child of the scene clip, logged when the art lacks it.
    DisplayObjectPtr sceneChild(const std::string& name) const;

    MovieClipPtr _scene, _wenzi, _tent, _pikman, _frog, _pai;

    bool _isGameOver = false;
    bool _isClickCao1 = false, _isClickCao2 = false;
    bool _isCao1 = false, _isCao2 = false;
    // The last position a move reported; not a number until the first move of the level.
    double oldx = std::numeric_limits<double>::quiet_NaN();
    double oldy = std::numeric_limits<double>::quiet_NaN();

    const std::string gameOverString1 = "这么干的人都不存在世上了！";
    const std::string gameOverString2 = "蚊子表示平时都是拿这个当饮料喝！";
    const std::string gameOverString3 = "这是在自寻死路！";
    const std::string gameWinString = "看来还是要以大制大！";
};

} // namespace wugo
