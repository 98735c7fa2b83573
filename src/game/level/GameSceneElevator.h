#pragma once
// Level 21, the time lift: a floor button sends the lift up while the display counts the floors,
// and every floor opens on a strange world. The arrow that points down, swiped upwards during
// the ride, brings the doors open on the normal ground floor and 乐乐 walks out.
#include "engine/display/ClipHold.h"
#include "engine/display/Geometry.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneElevator : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneElevator";
    GameSceneElevator();
    void onInit() override;
    void onStop() override;
    void resume() override;
    // The doors open on the ground floor, whichever floor `floor` ("2", "3" or "4") was pressed.
    void winGame(const std::string& floor);

private:
    void onTouch(engine::TouchEvent& e);
    void endTouch(engine::TouchEvent& e);
    void press(int floor);
    void decide(int floor);
    // The endings.
    void floorTwo();
    void floorThree();
    void floorFour();
    // The explosion under 乐乐 and his fall, then the outcome with `caption`.
    void fall(const std::string& caption);

    engine::SpritePtr _game;
    engine::ClipHold _held;
    MovieClipPtr lele, men, num1, num2, num3, num4, num, jiantou, girl1, girl2, twolou, threelou, bing, boom;
    DisplayObjectPtr onelou, fourlou, shuibo, shuitong;

    bool isOver = false;
    bool isMove = false;
    engine::Point beginTouch;
};

} // namespace wugo
