#pragma once
// Level 8, the flying broom: a thief runs off from a crying lady. Beside 乐乐 stand a passer-by
// with a full head of hair and a plain wooden stick. Tapping 乐乐, the passer-by or the stick ends
// badly; the passer-by's hair, dragged off his head (he is bald beneath) and dropped on the stick,
// makes a flying broom on which 乐乐 chases the thief and brings the lady's things back.
#include "engine/display/Geometry.h"
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
} // namespace engine

namespace wugo {

class GameSceneFlyBroom : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneFlyBroom";
    GameSceneFlyBroom();
    void onInit() override;

private:
    void onTouch(engine::TouchEvent& e);
    void onHairMove();
    void onHairDrop();
    // The endings.
    void broom();
    void touchLele();
    void touchYellowMan();
    void touchMugun();

    engine::SpritePtr _game;
    MovieClipPtr lele, meinv, xiaotou, yellowMan, toufa, feibiao, mugun;

    bool isOver = false;
    // The hair has left its home at least once; never cleared.
    bool isMove = false;
    engine::Point tfPoint;
};

} // namespace wugo
