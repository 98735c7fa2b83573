/*
 * Answers questions about a touch from its stored positions and target, and picks touches out of
 * an event. The event's filters test the phase and finger first, then let isTouching walk up from
 * the target through its parents. A null space leaves positions in stage units.
 */
#include "engine/display/Touch.h"

#include "engine/display/DisplayObject.h"
#include "engine/display/Sprite.h"
#include "engine/display/TouchEvent.h"

namespace engine {

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Hover:
        return "hover";
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Stationary:
        return "stationary";
    case TouchPhase::Ended:
        return "ended";
    }
    return "?";
}

Point Touch::location(const DisplayObject* space) const {
    return space ? space->globalToLocal({globalX, globalY}) : Point{globalX, globalY};
}

Point Touch::previousLocation(const DisplayObject* space) const {
    return space ? space->globalToLocal({previousGlobalX, previousGlobalY})
                 : Point{previousGlobalX, previousGlobalY};
}

// Both points go through the space's present transform, so only the finger's travel counts, not
// the space's own motion since the last event.
Point Touch::movement(const DisplayObject* space) const {
    Point a = location(space), b = previousLocation(space);
    return {a.x - b.x, a.y - b.y};
}

// A touch without a target matches no object, and neither does a null `object`, as the walk stops
// before comparing null.
bool Touch::isTouching(const DisplayObject* object) const {
    for (const DisplayObject* o = target.get(); o; o = o->parent()) {
        if (o == object) return true;
    }
    return false;
}

// A negative id accepts any finger. The result points into the event's own list, so it must not
// outlive the event.
const Touch* TouchEvent::getTouch(const DisplayObject* object, std::optional<TouchPhase> phase,
                                  int id) const {
    for (const Touch& t : _touches) {
        if ((!phase || t.phase == *phase) && (id < 0 || t.id == id) && t.isTouching(object)) return &t;
    }
    return nullptr;
}

std::vector<const Touch*> TouchEvent::getTouches(const DisplayObject* object,
                                                 std::optional<TouchPhase> phase) const {
    std::vector<const Touch*> out;
    for (const Touch& t : _touches) {
        if ((!phase || t.phase == *phase) && t.isTouching(object)) out.push_back(&t);
    }
    return out;
}

} // namespace engine
