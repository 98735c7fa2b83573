#include "engine/display/TouchProcessor.h"

#include "engine/display/Stage.h"
#include "engine/display/TouchEvent.h"

#include <algorithm>

namespace engine {

void TouchProcessor::enqueue(int id, TouchPhase phase, double x, double y) {
    _queue.push_back({id, phase, x, y});
}

bool TouchProcessor::advance() {
    bool any = false;
    while (!_queue.empty()) {
        for (Touch& t : _current) {
            if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
                t.phase = TouchPhase::Stationary;
            t.previousGlobalX = t.globalX;
            t.previousGlobalY = t.globalY;
        }
        std::vector<int> seen;
        while (!_queue.empty() && std::find(seen.begin(), seen.end(), _queue.front().id) == seen.end()) {
            Queued q = _queue.front();
            _queue.pop_front();
            seen.push_back(q.id);
            auto it =
                std::find_if(_current.begin(), _current.end(), [&](const Touch& t) { return t.id == q.id; });
            if (it == _current.end()) {
                if (q.phase != TouchPhase::Began && q.phase != TouchPhase::Hover)
                    continue; // a stray move or end
                Touch t;
                t.id = q.id;
                t.previousGlobalX = q.x;
                t.previousGlobalY = q.y;
                _current.push_back(t);
                it = _current.end() - 1;
            }
            it->phase = q.phase;
            it->globalX = q.x;
            it->globalY = q.y;
            if (q.phase == TouchPhase::Began || q.phase == TouchPhase::Hover) {
                DisplayObject* hit = _stage.hitTest({q.x, q.y});
                it->target = hit ? hit->self() : nullptr;
            }
        }
        // A touch on something that has left the stage ends there: the object is gone for the
        // player, and later moves of that finger are strays.
        std::erase_if(_current, [](const Touch& t) { return t.target && !t.target->isOnStage(); });
        dispatchCurrent();
        any = true;
        std::erase_if(_current, [](const Touch& t) {
            return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Hover;
        });
    }
    return any;
}

void TouchProcessor::dispatchCurrent() {
    if (_current.empty()) return;
    TouchEvent event(_current);
    // Each object hears the event once, however many of the touches bubble through it. The
    // event's own copy of the touches is walked: a listener may change what this processor holds.
    std::vector<std::shared_ptr<DisplayObject>> visited;
    for (const Touch& t : event.touches()) {
        if (!t.target) continue;
        std::vector<std::shared_ptr<DisplayObject>> chain;
        for (DisplayObject* o = t.target.get(); o; o = o->parent())
            chain.push_back(o->self());
        event._target = t.target.get();
        event._stopsPropagation = event._stopsImmediatePropagation = false;
        for (auto& o : chain) {
            if (std::find(visited.begin(), visited.end(), o) != visited.end()) continue;
            visited.push_back(o);
            if (!o->invokeListeners(event)) break;
        }
    }
}

void TouchProcessor::cancelAll() {
    _queue.clear();
    for (const Touch& t : _current)
        _queue.push_back({t.id, TouchPhase::Ended, t.globalX, t.globalY});
    advance();
}

void TouchProcessor::reset() {
    _queue.clear();
    _current.clear();
}

} // namespace engine
