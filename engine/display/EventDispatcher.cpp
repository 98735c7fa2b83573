#include "engine/display/EventDispatcher.h"

#include "engine/display/DisplayObject.h"

#include <algorithm>

namespace engine {

DisplayObject* Event::targetObject() const { return dynamic_cast<DisplayObject*>(_target); }
DisplayObject* Event::currentTargetObject() const { return dynamic_cast<DisplayObject*>(_currentTarget); }

EventDispatcher::ListenerId EventDispatcher::addEventListener(const std::string& type, Listener listener) {
    ListenerId id = _nextId++;
    _listeners.push_back({type, id, std::move(listener)});
    return id;
}

void EventDispatcher::removeEventListener(ListenerId id) {
    std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
}

void EventDispatcher::removeEventListeners(const std::string& type) {
    if (type.empty()) {
        _listeners.clear();
    } else {
        std::erase_if(_listeners, [&](const Entry& e) { return e.type == type; });
    }
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(_listeners.begin(), _listeners.end(), [&](const Entry& e) { return e.type == type; });
}

bool EventDispatcher::invokeListeners(Event& event) {
    event._currentTarget = this;
    // Ids of the listeners present now; each is looked up again before it runs, so a listener
    // removed by an earlier one is skipped and the list may change freely meanwhile.
    std::vector<ListenerId> ids;
    for (const Entry& e : _listeners) {
        if (e.type == event.type()) ids.push_back(e.id);
    }
    for (ListenerId id : ids) {
        auto it =
            std::find_if(_listeners.begin(), _listeners.end(), [id](const Entry& e) { return e.id == id; });
        if (it == _listeners.end()) continue;
        Listener fn = it->fn; // a copy: the listener may remove itself
        fn(event);
        if (event.stopsImmediatePropagation()) return false;
    }
    return !event.stopsPropagation();
}

void EventDispatcher::dispatchEvent(Event& event) {
    if (!event._target) event._target = this;
    invokeListeners(event);
}

void EventDispatcher::dispatchEventWith(const std::string& type, bool bubbles, const std::string& data) {
    Event e(type, bubbles, data);
    dispatchEvent(e);
}

} // namespace engine
