#include "engine/display/EventDispatcher.h"

#include "engine/display/DisplayObject.h"

#include <algorithm>

namespace engine {

DisplayObject* Event::targetObject() const { return dynamic_cast<DisplayObject*>(_target); }
DisplayObject* Event::currentTargetObject() const { return dynamic_cast<DisplayObject*>(_currentTarget); }

namespace {
// The ids of every dispatch under way, innermost last: one buffer for all dispatches, nested ones
// included, so that a steady frame allocates nothing once it has grown.
std::vector<EventDispatcher::ListenerId>& dispatchIds() {
    static std::vector<EventDispatcher::ListenerId> ids;
    return ids;
}
} // namespace

EventDispatcher::ListenerId EventDispatcher::addEventListener(const std::string& type, Listener listener) {
    ListenerId id = _nextId++;
    _listeners.push_back({type, id, std::make_shared<const Listener>(std::move(listener))});
    listenersChanged(type);
    return id;
}

void EventDispatcher::removeEventListener(ListenerId id) {
    auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const Entry& e) { return e.id == id; });
    if (it == _listeners.end()) return;
    const std::string type = it->type;
    _listeners.erase(it);
    listenersChanged(type);
}

void EventDispatcher::removeEventListeners(const std::string& type) {
    if (type.empty()) {
        _listeners.clear();
    } else {
        std::erase_if(_listeners, [&](const Entry& e) { return e.type == type; });
    }
    listenersChanged(type);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(_listeners.begin(), _listeners.end(), [&](const Entry& e) { return e.type == type; });
}

bool EventDispatcher::invokeListeners(Event& event) {
    event._currentTarget = this;
    // Ids of the listeners present now; each is looked up again before it runs, so a listener
    // removed by an earlier one is skipped and the list may change freely meanwhile.
    auto& ids = dispatchIds();
    const std::size_t first = ids.size();
    for (const Entry& e : _listeners) {
        if (e.type == event.type()) ids.push_back(e.id);
    }
    const std::size_t end = ids.size();
    bool go = true;
    for (std::size_t i = first; i < end && go; ++i) {
        const ListenerId id = ids[i];
        auto it =
            std::find_if(_listeners.begin(), _listeners.end(), [id](const Entry& e) { return e.id == id; });
        if (it == _listeners.end()) continue;
        const std::shared_ptr<const Listener> fn = it->fn; // held: the listener may remove itself
        (*fn)(event);
        go = !event.stopsImmediatePropagation();
    }
    ids.resize(first);
    return go && !event.stopsPropagation();
}

void EventDispatcher::dispatchEvent(Event& event) {
    if (!event._target) event._target = this;
    invokeListeners(event);
}

void EventDispatcher::dispatchEventWith(const std::string& type, bool bubbles, const std::string& data) {
    Event e(type, bubbles, data);
    dispatchEvent(e);
}

void EventDispatcher::dispatchEventWith(const char* type, bool bubbles, const std::string& data) {
    Event e(type, bubbles, data);
    dispatchEvent(e);
}

} // namespace engine
