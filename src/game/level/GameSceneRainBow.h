#pragma once
// Level 4, the rainbow bridge: 乐乐 at a cliff edge under a dark cloud, a bottle of water beside
// him and a crow flying back and forth. Jumping, drinking under the cloud or catching the crow
// all end in the abyss; with the cloud swiped away the sun comes out, he drinks, pees a rainbow
// in the sunshine and walks over it.
#include "engine/display/Geometry.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneRainBow : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneRainBow";
    GameSceneRainBow();
    void onInit() override;

    // One flight cycle of the crow, to the right and back, restarting itself.
    void wuyaFly();
    // The crow ending: he jumps for the crow he caught and tries to fly with it.
    void xkCatchWY();

private:
    void onTouch(engine::TouchEvent& e);
    void onTouchEnd(engine::TouchEvent& e);
    // Whether the crow is inside the stretch of its flight where a tap catches it.
    bool crowCatchable() const;
    void jumpEnding();
    void bottleEnding();
    void drinkWithoutSun();
    void drinkInSunshine();
    void walkOverRainbow();
    // He falls from the label given: down by `distance` in `seconds`, the caption `after` later.
    void fall(const std::string& label, double distance, double seconds, double after, const std::string& caption);

    engine::SpritePtr _game;
    MovieClipPtr lele, wuya, wuya2, qiao;
    DisplayObjectPtr yun, shuiping, bg3;
    MovieClipPtr _bubble;

    bool isOver = false;
    bool isMove = false;
    bool direction = true;
    bool isClickWy = false;
    engine::Point xkPoint, wyPoint, yunPoint;

    const std::string jumpCaption = "难度系数高达3.5，然而没啥用！";
    const std::string drinkCaption = "大写的惨，失足少年！";
    const std::string crowCaption = "说好的带我飞呢！";
    const std::string winCaption = "世上本没有路 ，我尿得多了，也便成了路！";
};

} // namespace wugo
