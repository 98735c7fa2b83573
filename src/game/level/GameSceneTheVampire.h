#pragma once
// Level 16, the vampire: at night 乐乐 faces a vampire in front of a church. Garlic, a blood bag
// and the moon each end with 乐乐 beaten up; the ambulance grabbed out of the traffic behind and
// parked to the left of the church brings a doctor, who takes the vampire for an escaped patient.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneTheVampire : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneTheVampire";
    GameSceneTheVampire();
    void onInit() override;
    void onFrame() override;

    // Switches touch grouping off on every sprite child of the container.
    static void setContainerNotTouchGroup(const engine::Sprite& container);

private:
    void onTouch(engine::TouchEvent& e);
    void grabAmbulance();
    void dropAmbulance();
    // Moves the object in a straight line; `arrived` runs at the end unless the level has left.
    void moveTo(const DisplayObjectPtr& object, double seconds, const Props& props, Fn arrived);
    // A speech bubble added to the scene with its tail at (x, y).
    MovieClipPtr say(const std::string& color, const std::string& text, double size, bool mirrored, double x,
                     double y);
    void removeBubble(MovieClipPtr& bubble);
    // The endings.
    void garlic();
    void moon();
    void bloodBag();
    // The vampire, next to 乐乐, knocks him down; the caption follows 2 s later.
    void beating(const std::string& caption);
    void win();

    MovieClipPtr _game, lele, xixuegui, yisheng;
    DisplayObjectPtr che, che1, che2, che3, suan, xuebao, moonImg, sun;
    MovieClipPtr _bubble1, _bubble2;

    bool _isGameOver = false;
    bool _isClickChe = false;
    double chex = 0, chey = 0;
    Home cheHome; // where the ambulance was taken from

    const std::string gameOverString1 = "吸血鬼不怕大蒜怎么办！";
    const std::string gameOverString2 = "吸血鬼竟然挑食！";
    const std::string gameOverString3 = "阳光都不怕，简直无敌！";
    const std::string gameWinString = "大晚上的出来吓人，看来病的不轻！";
};

} // namespace wugo
