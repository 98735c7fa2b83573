#pragma once
// Level 9, the smile: 乐乐 stands in a gallery before the glum Mona Lisa. Her hair, her lower
// part and the toilet sign each end badly; the handsome man's picture dragged onto the empty spot
// facing her makes her fall for him and smile.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneTheSmile : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneTheSmile";
    GameSceneTheSmile();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void dropHandsome();
    // Plays the row and runs `then` when it has finished, or at once when it does not play.
    void afterSound(int rowId, Fn then);
    // The endings.
    void win();
    void hairDrops();
    void giggle();
    void gotoWc();

    MovieClipPtr _scene, mona, lele;
    DisplayObjectPtr handsome, hua, wc, zi;

    bool isGameOver = false;
    bool _isCilckHandSome = false;
    Home handsomeHome;

    const std::string gameOverString1 = "大姐，你的秀发掉了！";
    const std::string gameOverString2 = "优雅懂么？要微笑不是傻笑！";
    const std::string gameOverString3 = "“人”有三急！";
    const std::string gameWinString = "蒙娜丽莎原来是个花痴！";
};

} // namespace wugo
