#pragma once
// Level 2, the fortune teller: a witch offers three readings (love, wealth, health), each one a
// comic disaster; closing her dialog is the way out.
#include "game/LevelRef.h"

namespace wugo {

class GameScenePrecog : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameScenePrecog";
    GameScenePrecog();
    void onInit() override;

private:
    void onTriggered(const std::string& name);
    void readLove();
    void readWealth();
    void readHealth();
    void closeDialog();
    // A speech bubble over the hero's head, added to the scene.
    MovieClipPtr heroBubble(const std::string& text, double size);
    void removeBubble(MovieClipPtr& bubble);

    engine::SpritePtr _game;
    MovieClipPtr _man, _wupo, _dialog;
    DisplayObjectPtr _ball;
    MovieClipPtr _bubble;
    bool _isOver = false;
};

} // namespace wugo
