#pragma once
// Level 17, the Bermuda triangle: an alarm sounds in a stricken aeroplane. 乐乐 stands by the exit
// door beside a rich passenger and a stall that sells parachutes at a million apiece. The door,
// the stall and the passenger each end badly; the curtain under the lamp, dragged onto 乐乐,
// becomes his cape and he flies out of the door like a superhero.
#include "engine/display/Geometry.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneBaiMu : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneBaiMu";
    GameSceneBaiMu();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void dropFlag();
    // Moves `object` in a straight line to (x, y) over `seconds`; `arrived` runs at the end,
    // unless the level has left the stage.
    void moveTo(const DisplayObjectPtr& object, double seconds, double x, double y, Fn arrived);
    // The alarm stops just before every outcome.
    void stopAlarm();
    // The endings.
    void win();
    void jumpOut();
    void seePrice();
    void richManJumps();

    MovieClipPtr bg, door, flag, lele, yangwei, shop;
    int soundID = -1;
    engine::Point flagHome;
};

} // namespace wugo
