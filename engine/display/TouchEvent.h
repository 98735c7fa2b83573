#pragma once

#include "engine/display/Event.h"
#include "engine/display/Touch.h"

#include <optional>
#include <vector>

namespace engine {

// Carries every touch of the frame; listeners pick the ones over their object.
class TouchEvent : public Event {
public:
    explicit TouchEvent(std::vector<Touch> touches)
        : Event(EventType::Touch, true), _touches(std::move(touches)) {}

    const std::vector<Touch>& touches() const { return _touches; }
    // The first touch over the object (its target is the object or a descendant), optionally
    // only in one phase and of one finger; null when there is none.
    const Touch* getTouch(const DisplayObject* object, std::optional<TouchPhase> phase = std::nullopt,
                          int id = -1) const;
    std::vector<const Touch*> getTouches(const DisplayObject* object,
                                         std::optional<TouchPhase> phase = std::nullopt) const;
    bool interactsWith(const DisplayObject* object) const { return getTouch(object) != nullptr; }

private:
    std::vector<Touch> _touches;
};

} // namespace engine
