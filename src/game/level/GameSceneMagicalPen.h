#pragma once
// Level 23, the magic pen: a fire has broken out and 乐乐 means to escape by drawing something
// with his magic pen. A thought bubble shows his idea: a door, then a girl, then an aeroplane.
// Tapping an idea draws it, and only the aeroplane saves him; rubbing an idea out in one touch
// shows the next. Tapping the room's door lets a fireball in.
#include "engine/display/EventDispatcher.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
} // namespace engine

namespace wugo {

class GameSceneMagicalPen : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneMagicalPen";
    GameSceneMagicalPen();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    // The rubbing of the door idea and of the girl idea, one touch event at a time.
    void onMenMove(engine::TouchEvent& e);
    void onNsMove(engine::TouchEvent& e);
    // Lowers the idea's alpha for a touch that moved; once it is gone, shows the next idea.
    void rub(engine::TouchEvent& e, const DisplayObjectPtr& idea, engine::EventDispatcher::ListenerId& listener,
             const DisplayObjectPtr& next);
    // The finger lifted off an idea: a tap draws it, a rub that stopped short restores it.
    void lifted(const DisplayObjectPtr& idea, Fn drawIt);
    void unsubscribe(const DisplayObjectPtr& idea, engine::EventDispatcher::ListenerId& listener);

    // The endings.
    void openDoor();
    void drawDoor();
    void drawGirl();
    void drawPlane();
    void conjure(const DisplayObjectPtr& idea, const std::string& label, double puffX, double puffY, int frame,
                 const DisplayObjectPtr& drawn, Fn then);
    // The drawn door's last steps: out into the air, and down behind the roofs.
    void fallFromDoor();
    // The plane's last steps: out of the window and away over the town.
    void flyOut();

    // The common explosion at a point of the scene, added to the level itself.
    MovieClipPtr makeBoom(double sceneX, double sceneY);

    engine::SpritePtr _game;
    MovieClipPtr lele, huo1, huo2, huo3, huo4, huo5, men1, men2, nvshen, qunhuo, yun;
    DisplayObjectPtr hxmen, hxnvshen, hxfeiji, feiji, bg2, bg1, chuang;
    MovieClipPtr _boom;

    bool isOver = false;
    bool isMove = false;
    bool isFinishCa = false;
    engine::EventDispatcher::ListenerId _menMove = 0;
    engine::EventDispatcher::ListenerId _nsMove = 0;
};

} // namespace wugo
