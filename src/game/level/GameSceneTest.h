#pragma once
// The development level: a tiny scene that exercises the level framework (symbols, effects,
// frame scripts, dragging, a win and a failure). No catalogue row names it.
#include "game/LevelRef.h"

namespace wugo {

class GameSceneTest : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneTest";
    GameSceneTest();
    void onInit() override;

private:
    void onTap(const std::string& name);
    void findStar();
    void touchBomb();

    engine::SpritePtr _game;
    engine::MovieClipPtr _lele, _cheer;
    DisplayObjectPtr _star, _bomb, _box;
    double _boxX = 0, _boxY = 0;
    bool _ending = false;
};

} // namespace wugo
