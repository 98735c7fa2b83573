#pragma once
// Level 5, doomsday: the Earth and the moon hang in space under a red countdown. Tapping either
// planet, or waiting, ends the world; pinching the picture small shows it was all a dream in
// 乐乐's head, and tapping the dream bubble wakes him.
#include "game/LevelRef.h"

#include <vector>

namespace engine {
class TextField;
class TouchEvent;
struct Touch;
} // namespace engine

namespace wugo {

class GameSceneDoomsday : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneDoomsday";
    GameSceneDoomsday();
    void onInit() override;
    void onFrame() override;

private:
    void onTouch(engine::TouchEvent& e);
    // The explosion ending: the Earth blows up and the level is lost with the caption.
    void boom(const std::string& caption = "世界末日啦~");
    // The zoom out of the dream: the planets shrink into the bubble over the sleeping hero.
    void changeScene();
    void getPointLength(const std::vector<const engine::Touch*>& touches);
    void wakeUp();

    engine::SpritePtr _game;
    MovieClipPtr _sleepLayer, _diqiu, _yueqiu, _man;
    DisplayObjectPtr _dialog;
    std::shared_ptr<engine::TextField> _timeLabel;

    bool isOver = false;
    int curTime = 0;
    // 0: space, countdown running; -1: zooming out, input ignored; 1: the dream is showing.
    int curLayer = 0;
    // Widest distance between the first two fingers in this gesture, and the latest one.
    double beganLength = 0;
    double movedLength = 0;
};

} // namespace wugo
