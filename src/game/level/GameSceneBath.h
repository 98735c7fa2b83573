#pragma once
// Level 19, the animal crackers: 乐乐 has wandered into the women's bath. Beside him lie a magic
// animal cracker, which turns whoever eats it into the animal it shows, and a chameleon. A tap
// switches the cracker between frog and mouse; the chameleon dragged onto it makes it a
// chameleon cracker. Fed to 乐乐, the frog hops into the hot water and the mouse is beaten; only
// the chameleon lets him vanish. A tap on 乐乐 himself gets him beaten too.
#include "engine/display/Geometry.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
} // namespace engine

namespace wugo {

class GameSceneBath : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneBath";
    GameSceneBath();
    void onInit() override;
    void onStop() override;
    void resume() override;

private:
    void onTouch(engine::TouchEvent& e);
    void dropLong();
    void dropBinggan();
    // The endings.
    void feed();
    void frog();
    void mouse();
    void chameleon();
    void tapLele();
    // A green bubble whose point is given in bg's coordinates, added to the level at that place.
    MovieClipPtr bubble(const std::string& text, double x, double y);
    // The women beat 乐乐 where he stands, and the level ends with the caption.
    void beaten(const std::string& caption, int restFrame);

    MovieClipPtr bg, lele, binggan, long_;
    bool _lelePlayedBeforePause = false;
    engine::Point bingganHome, longHome;
};

} // namespace wugo
