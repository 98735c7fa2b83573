#pragma once
// Level 24, the mermaid: a mermaid is locked in a tank that a device opens once it is fed exactly
// 4 litres of water. 乐乐 has a 5-litre and a 3-litre jug and a pool of water. Dropped on the pool
// a jug is emptied, or filled when it is empty; dropped on the other jug it pours as much as fits;
// dropped on the device it pours everything and the level ends: 4 litres power the device, the
// tank opens and the mermaid dives back into the sea; any other amount blows the device up.
#include "game/LevelRef.h"

namespace engine {
class TouchEvent;
struct Touch;
} // namespace engine

namespace wugo {

class GameSceneMermaid : public LevelRef {
public:
    static constexpr const char* CLASS_NAME = "GameSceneMermaid";
    GameSceneMermaid();
    void onInit() override;

    // Puts a jug back home (position and depth) and frees the input.
    void resetPos(const MovieClipPtr& target, Fn callback = {});

    int cup1Volume = 0; // litres in the 5-litre jug
    int cup2Volume = 0; // litres in the 3-litre jug

private:
    void onTouch(engine::TouchEvent& e);
    // A jug as a drop handles it: its clip, content, capacity, content frames and labels.
    struct Jug {
        MovieClipPtr clip;
        int& volume;
        int capacity;
        const int* volumeList;
        const char* fill;
        const char* pourLeft;  // into the pool or the other jug
        const char* pourRight; // into the device
    };
    Jug jug1();
    Jug jug2();
    void dropCup(Jug jug, Jug other);
    // Where a jug stands to pour into the pool, to be filled in it, or to pour into a vessel.
    void placeAbovePool(const MovieClipPtr& cup) const;
    void placeInPool(const MovieClipPtr& cup) const;
    void placeAbove(const MovieClipPtr& cup, const DisplayObjectPtr& vessel) const;
    void failure();
    void win();

    engine::SpritePtr _game;
    MovieClipPtr man, cup1, cup2, cup3, electric, mermaid, guanzi;
    DisplayObjectPtr waterBox;

    bool isOver = false;
    bool isAnimate = false;
    std::string touchTargetName;
    Home cup1Pos, cup2Pos;

    // Element v: the frame (counted from 1) that shows v litres.
    static constexpr int cup1VolumeList[] = {1, 20, 40, 70, 110, 160};
    static constexpr int cup2VolumeList[] = {1, 20, 40, 70};
    // Frames at which a pour into the device ends: the first four fail, the last wins.
    static constexpr int cup3VolumeList[] = {20, 41, 70, 197, 110};
};

} // namespace wugo
