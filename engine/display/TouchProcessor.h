#pragma once

#include "engine/display/Touch.h"

#include <deque>
#include <vector>

namespace engine {

class Stage;

// Turns raw finger input into touch events. Input queued between frames is delivered in one
// event at the start of the next frame (a finger that appears twice in the queue closes the
// event and starts another, so every phase of every finger is seen).
class TouchProcessor {
public:
    explicit TouchProcessor(Stage& stage) : _stage(stage) {}

    void enqueue(int id, TouchPhase phase, double stageX, double stageY);
    bool hasQueued() const { return !_queue.empty(); }
    // Delivers what is queued. Returns true when any event was dispatched.
    bool advance();
    // Ends every live touch at its current place (the app lost focus mid-gesture).
    void cancelAll();
    // Forgets every touch and everything queued, without events (a new screen or a restart).
    void reset();
    const std::vector<Touch>& currentTouches() const { return _current; }

private:
    struct Queued {
        int id;
        TouchPhase phase;
        double x, y;
    };
    void dispatchCurrent();

    Stage& _stage;
    std::vector<Touch> _current;
    std::deque<Queued> _queue;
};

} // namespace engine
