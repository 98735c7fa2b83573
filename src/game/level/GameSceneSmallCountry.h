#pragma once
// Level 13, the land of little people: 乐乐 lies tied to the ground among ten little archers and
// three little houses. Tapping his body tightens the ropes, a house sends food flying into his
// face, an archer sets off a volley of all ten; rubbing either sole tickles him until his tears
// flood the land.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
}

namespace wugo {

class GameSceneSmallCountry : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneSmallCountry";
    GameSceneSmallCountry();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    // The rule of a counted move: the 1 × 1 square at the touch moved right by the sole's width.
    bool onSole(const engine::DisplayObject& sole, engine::Point scenePoint) const;
    // The endings.
    void tighten();
    void throwFood();
    void shotArrow();
    void tickled();

    engine::SpritePtr spr_game;
    MovieClipPtr man, cai, houseSmallMan, water, footerRect1, footerRect2;
    std::vector<MovieClipPtr> smallManList, arrowList, houseList;

    bool isOver = false;
    bool isTouchFooter = false;
    double laughtPower; // counted tickle moves of the current touch; not a number until one starts

    const std::string bangString = "这是在玩捆绑么！";
    const std::string houseString = "别扔脸，我还要靠脸吃饭的~";
    const std::string arrowString = "妈妈咪呀，都快变成刺猬了！";
    const std::string winString = "看来真的不能得罪小人~";
};

} // namespace wugo
