#pragma once
// Level 7, thunderstrike: thunder rolls over a field with a building, a far tree and a near
// tree. Tapping one sends 乐乐 to shelter there. Lightning strikes him at the building and
// under the far tree; at the near tree the bolt misses him but fells the tree, and only a
// downward swipe on him (a dive) before it falls saves him.
#include "game/LevelRef.h"

#include <limits>

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneThunder : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneThunder";
    GameSceneThunder();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    // The three shelters.
    void nearTree();
    void farTree();
    void building();
    // The tree starts to fall; whether 乐乐 has dived by now decides the ending.
    void treeFalls();
    // 乐乐 walks over 2 s to (x, y), shrinking to the scale, grins, and 1 s later the thunder
    // stops for the strike.
    void shelterAt(double x, double y, double scale, Fn strike);
    // The current goes through him; 3 s later the ending with its caption.
    void electrocuted(const std::string& caption);
    // The name the scene knows the touched object by: that of the scene's child it is part of.
    std::string touchedName(const engine::DisplayObject* target) const;

    MovieClipPtr _scene, light, tree, lele;
    DisplayObjectPtr _tree2, _lou;
    int _thunderId = -1;
    int _treeFallId = -1;
    int _shockId = -1;

    bool _isGameOver = false;
    bool _isCheck1 = false;
    bool _isCheck2 = false;
    bool _isPu = false;
    // y of the last qualifying move; not a number until the first one.
    double oldy = std::numeric_limits<double>::quiet_NaN();

    const std::string gameOverString1 = "天谴之人，鉴定完毕！";
    const std::string gameOverString2 = "妈妈没告诉你打雷天不要站在树底下吗？";
    const std::string gameOverString3 = "哈哈！乐极生悲！";
    const std::string gameWinString = "身手敏捷，天都拿我没办法！";
};

} // namespace wugo
