#pragma once

#include "engine/display/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Listeners by event type. Listeners are plain functions, so they are removed by the id that
// adding them returned, or all at once per type.
class EventDispatcher {
public:
    using Listener = std::function<void(Event&)>;
    using ListenerId = std::uint64_t;

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    ListenerId addEventListener(const std::string& type, Listener listener);
    // Typed form: the listener receives the event as E (TouchEvent, KeyboardEvent...).
    template <class E, class F> ListenerId on(const std::string& type, F&& fn) {
        return addEventListener(type, [f = std::forward<F>(fn)](Event& e) { f(static_cast<E&>(e)); });
    }
    void removeEventListener(ListenerId id);
    // Every listener of the type; with an empty type, every listener at all.
    void removeEventListeners(const std::string& type = {});
    bool hasEventListener(const std::string& type) const;

    // Runs the listeners of this object and, for a bubbling event on a display object, those of
    // its parents up to the root. A listener added during dispatch runs from the next event on;
    // one removed during dispatch does not run.
    virtual void dispatchEvent(Event& event);
    void dispatchEventWith(const std::string& type, bool bubbles = false, const std::string& data = {});
    // The same for a type whose text outlives the event (the EventType names): nothing is copied.
    void dispatchEventWith(const char* type, bool bubbles = false, const std::string& data = {});

protected:
    friend class TouchProcessor;
    // Runs this object's own listeners for the event; false once propagation was stopped.
    bool invokeListeners(Event& event);
    static void setTarget(Event& e, EventDispatcher* t) { e._target = t; }
    // Told when a listener of the type is added or removed (display objects keep the stage's
    // list of per-frame listeners up to date).
    virtual void listenersChanged(const std::string& type) { (void)type; }

private:
    struct Entry {
        std::string type;
        ListenerId id;
        // Shared, so a dispatch holds the listener while it runs (it may remove itself) without
        // copying the function.
        std::shared_ptr<const Listener> fn;
    };
    std::vector<Entry> _listeners;
    ListenerId _nextId = 1;
};

} // namespace engine
