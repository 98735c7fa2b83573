#pragma once
// Level 6, the magic magnifier: a club-wielding villain threatens 乐乐; beside them lie a tiny
// spiked mace and a magnifier that makes big whatever it is dropped on, and a crow flies back
// and forth overhead. Taking the mace, tapping the villain or magnifying 乐乐, the villain or
// the mace all end with 乐乐 clubbed or cracked; magnified while it is above the villain, the
// crow's giant dropping knocks him out.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
struct Touch;
} // namespace engine

namespace wugo {

class GameSceneMagnifier : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneMagnifier";
    GameSceneMagnifier();
    void onInit() override;
    void onFrame() override;

private:
    void onTouch(engine::TouchEvent& e);
    void began(const std::string& name);
    void dropFdj();
    // The endings.
    void takeArms();
    void touchEnemy();
    void bigHead();
    void bigEnemy();
    void bigArms();
    void birdWin();
    // The villain walks up to (x, y) angry and swings at 乐乐; the blow ends with the caption.
    void enemyAttacks(double x, double y, int swaySteps, Fn beforeBlow, const std::string& caption);
    // The ending shared by every failure in which the villain strikes 乐乐.
    void attckMan(const std::string& caption);
    // The crow is above the villain: its x inside his (lopsided) window.
    bool birdOverEnemy() const;

    engine::SpritePtr _game;
    MovieClipPtr man, enemy, bird, arms, shit;
    DisplayObjectPtr fdj, tree;

    bool isOver = false;
    double birdSpeed = 2;
    double birdDir = -1;
    Home fdjHome;
};

} // namespace wugo
