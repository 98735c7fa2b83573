#pragma once

#include "engine/display/Geometry.h"

#include <memory>
#include <string>

namespace engine {

class DisplayObject;

enum class TouchPhase { Hover, Began, Moved, Stationary, Ended };
const char* touchPhaseName(TouchPhase phase); // "hover", "began", "moved", "stationary", "ended"

// One finger (or the mouse, finger 0) during one frame. Positions are in stage units.
struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    double globalX = 0, globalY = 0;
    double previousGlobalX = 0, previousGlobalY = 0;
    // The object hit where the touch began; moves and the end keep reporting to it.
    std::shared_ptr<DisplayObject> target;

    Point location(const DisplayObject* space) const;
    Point previousLocation(const DisplayObject* space) const;
    // Movement since the previous touch event, in `space` (null: the stage).
    Point movement(const DisplayObject* space) const;
    // True when the touch's target is the object or one of its descendants.
    bool isTouching(const DisplayObject* object) const;
};

} // namespace engine
