#pragma once
// Level 20, Cupid's arrow: 乐乐 stands with his buddy and the girl he loves; Cupid shoots at whoever
// is tapped. The heart dragged onto Cupid's arrow and then a tap on the girl makes her fall in love.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneCupid : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneCupid";
    GameSceneCupid();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void onHeartBegin();
    void onHeartDrop();
    // The endings.
    void shootBoy();
    void shootGirl();
    void propose();

    engine::SpritePtr _game;
    MovieClipPtr man, cupid, boy, girl, bigHeart, arrow, heart;
    DisplayObjectPtr girlRect, arrowRect;

    bool isOver = false;
    bool isStart = false;
    bool isSetHeart = false;
    bool isTouchHeart = true;
    double heartX = 0, heartY = 0;

    const std::string gameOverString1 = "耍流氓，我只服陶乐乐！";
    const std::string gameOverString2 = "这丘比特有病吧！";
    const std::string gameOverString3 = "夭寿啦，丘比特杀人啦！！！";
    const std::string gameWinString = "爱神之箭可不是吹的！";
};

} // namespace wugo
