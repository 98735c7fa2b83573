#pragma once
// Level 1, the unicorn: a white horse behind a gate, 乐乐 with an ice cream. Pulled out of his
// hand, tapped over into a horn and put on the horse's head, the ice cream makes a unicorn.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneHorse : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneHorse";
    GameSceneHorse();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void touchHorse();
    void touchMan();
    void touchDoor();
    void touchIcecream();
    void dropHorn(engine::DisplayObject& cream);

    engine::MovieClipPtr _bg, _mix, _duishi, _icecream, _man, _horse, _door;
    DisplayObjectPtr _door2;
    double _startX = 0, _startY = 0;
    double _hornX = 0, _hornY = 0;
    bool _isMoved = false;
    bool _isTouch = false;
};

} // namespace wugo
