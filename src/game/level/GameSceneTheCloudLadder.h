#pragma once
// Level 22, the cloud ladder: a little girl's kite is stuck high in the sky. The tree, the stick
// and 乐乐's own shoe all end badly; the two loose clouds dragged onto the third merge into a
// ladder of clouds that 乐乐 climbs to fetch the kite.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneTheCloudLadder : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneTheCloudLadder";
    GameSceneTheCloudLadder();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    // Grabs a loose cloud unless it is placed already.
    void grabCloud(const DisplayObjectPtr& cloud, bool placed);
    void dropCloud(const DisplayObjectPtr& cloud);
    void dealCould();
    // The endings.
    void climbTree();
    void pokeKite();
    void throwShoe();
    void climbLadder();

    MovieClipPtr _game, lele, meizhi, kite, cloud;
    DisplayObjectPtr cloud1, cloud2, cloud3, gun;

    bool _gameOver = false;
    bool _isTouchC1 = false, _isTouchC2 = false;
    double rex1 = 0, rey1 = 0, rex2 = 0, rey2 = 0;

    const std::string gameOverString1 = "赔了夫人又折兵！";
    const std::string gameOverString2 = "看看有没有摔坏脑子！";
    const std::string gameOverString3 = "哥哥，你个笨蛋！";
    const std::string gameWinString = "世上竟有这么神奇的东西！";
};

} // namespace wugo
