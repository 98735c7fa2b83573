#pragma once
// Level 15, alien escape: 乐乐 stands before three unfriendly aliens with a fuel can at hand, and a
// rocket waits out of sight beyond the left edge of the scene. Touching an alien provokes it; a
// swipe pulls the rocket in, and the fuel can dragged onto it sends 乐乐 off into space.
#include "game/LevelRef.h"

#include <limits>

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneET : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneET";
    GameSceneET();
    void onInit() override;

    // The rocket follows swipes until its x first reaches this (in the scene's own units): 50
    // inside the left edge of the middle 447 units, so that on every screen shape it stops where
    // a phone shows all of it.
    static constexpr double kRocketStop = (602.0 - 447.0) / 2 + 50;

private:
    void onTouch(engine::TouchEvent& e);
    void onGasDrop();
    // The endings.
    void launch();
    void alienFires();
    void alienLaser();
    void alienLicks();
    // When `clip` has played its attack: 乐乐 lies knocked out, the alien stands again, and 2 s
    // later the level is lost with the caption.
    void knockDownWhenDone(const MovieClipPtr& clip, const MovieClipPtr& alien, const std::string& caption);

    MovieClipPtr bg, lele, et1, et2, et3, gas, rocket;
    double touchX = std::numeric_limits<double>::quiet_NaN();
    double gasX = 0, gasY = 0;

    const std::string gameOverString1 = "外星语:@#$^&%!$# ……";
    const std::string gameOverString2 = "外星语:~@￥#%￥@%#@%￥";
    const std::string gameOverString3 = "外星语:*&%￥&@34%#!";
    const std::string gameWinString = "晕，在他们眼里，原来我才是外星人啊！";
    const std::string remark = "哇擦，这外星人要不是长得太丑，我就把他抓起来了!";
};

} // namespace wugo
