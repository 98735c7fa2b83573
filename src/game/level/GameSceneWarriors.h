#pragma once
// Level 12, clay figures: four clay warriors guard the way to the toilet, and each of them
// attacks when tapped. A lady's handbag, tapped, drops and lets a wig out; the wig dragged onto
// 乐乐's head disguises him as a beauty, the warriors swoon and he walks through to the toilet.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneWarriors : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneWarriors";
    GameSceneWarriors();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void dropWig(engine::DisplayObject& wig);
    // The handbag falls and the wig comes out of it.
    void dropBag();
    // The endings.
    void win();
    void sword();
    void poke();
    void arrow();
    void whistle();
    // A figure plays its attack once: the puff shows over 乐乐 while the blow lands, and when the
    // figure steps back he is felled and the ending follows a second later.
    void strike(const MovieClipPtr& figure, int soundId, int lands, int done, Fn felled,
                const std::string& caption);
    // The puff over 乐乐 while a blow lands.
    void showBoom();
    void hideBoom();

    engine::SpritePtr _game;
    MovieClipPtr lele, br01, br02, br03, br04, boom;
    DisplayObjectPtr shoubao, dibao, jiafa, wc;

    bool isOver = false;
    double jfX = 0, jfY = 0; // jfPoint, the wig's home

    const std::string gameOverString1 = "吃我一记大宝剑！";
    const std::string gameOverString2 = "这泥陶人偶太调皮了！";
    const std::string gameOverString3 = "暗箭伤人，不算好汉！";
    const std::string gameOverString4 = "想不到泥陶人偶都这么心机！";
    const std::string gameWinString = "自古英雄难过美人关";
};

} // namespace wugo
