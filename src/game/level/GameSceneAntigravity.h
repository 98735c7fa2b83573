#pragma once
// Level 14, antigravity: 乐乐 stands in a street when, 15 s in, gravity fails and everything
// floats off into the sky. Clinging to the lamp post or to the big boss's leg does not help; the
// tie pulled off the man in the suit and dropped on 乐乐 ties him to the lamp post, and he stays.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneAntigravity : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneAntigravity";
    GameSceneAntigravity();
    void onInit() override;
    void onStop() override;
    void resume() override;

private:
    void onTouch(engine::TouchEvent& e);
    void dropTie();
    // Plays the label's stretch once; the clip then stays on its last frame.
    static void flyC(const MovieClipPtr& clip, const std::string& label);
    // The endings.
    void floatAway();
    void clingToLamp();
    void hugLeg();
    void win();

    MovieClipPtr _game, lele, yangwei, luyiba, zawu;
    DisplayObjectPtr hlj;

    bool _isGameOver = false;
    bool _isCilckHLJ = false;
    Home hljHome;

    const std::string gameOverString1 = "阁下何不同风起，扶摇直上九万里！（译文：你咋不上天呢？）";
    const std::string gameOverString2 = "妈妈，你看那个人会飞！";
    const std::string gameOverString3 = "啧，这大腿不够粗！";
    const std::string gameWinString = "保命要紧，这点节操算什么！";
};

} // namespace wugo
