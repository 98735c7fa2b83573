#pragma once

#include <string>
#include <string_view>

namespace engine {

class EventDispatcher;
class DisplayObject;

// Names of the events the engine raises.
namespace EventType {
inline constexpr const char* Added = "added";               // bubbles, on the added object
inline constexpr const char* AddedToStage = "addedToStage"; // broadcast to the whole subtree
inline constexpr const char* Removed = "removed";           // bubbles, on the removed object
inline constexpr const char* RemovedFromStage = "removedFromStage";
inline constexpr const char* EnterFrame = "enterFrame"; // every object on stage, once per frame
inline constexpr const char* Touch = "touch";           // bubbles, a TouchEvent
inline constexpr const char* Triggered = "triggered";   // bubbles, data = the button's name
inline constexpr const char* Complete = "complete";
inline constexpr const char* Activate = "activate";
inline constexpr const char* Deactivate = "deactivate";
inline constexpr const char* KeyDown = "keyDown";               // a KeyboardEvent
inline constexpr const char* ContextCreated = "contextCreated"; // the graphics context was created (again)
inline constexpr const char* TexturesRestored = "texturesRestored"; // every texture is uploaded again
inline constexpr const char* Resize = "resize";
} // namespace EventType

class Event {
public:
    // A type held by the event.
    explicit Event(std::string type, bool bubbles = false, std::string data = {})
        : _ownType(std::move(type)), _type(_ownType), _data(std::move(data)), _bubbles(bubbles) {}
    // A type whose text outlives the event, as the EventType names do: nothing is copied, so the
    // engine's own events cost no allocation.
    explicit Event(const char* type, bool bubbles = false, std::string data = {})
        : _type(type), _data(std::move(data)), _bubbles(bubbles) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event() = default;

    std::string_view type() const { return _type; }
    bool bubbles() const { return _bubbles; }
    // Free-form payload: the button name of "triggered", a label of "complete"...
    const std::string& data() const { return _data; }

    // The object the event was dispatched on, and the one whose listener runs now.
    EventDispatcher* target() const { return _target; }
    EventDispatcher* currentTarget() const { return _currentTarget; }
    DisplayObject* targetObject() const;
    DisplayObject* currentTargetObject() const;

    void stopPropagation() { _stopsPropagation = true; }
    void stopImmediatePropagation() { _stopsPropagation = _stopsImmediatePropagation = true; }
    bool stopsPropagation() const { return _stopsPropagation; }
    bool stopsImmediatePropagation() const { return _stopsImmediatePropagation; }

    void preventDefault() { _defaultPrevented = true; }
    bool isDefaultPrevented() const { return _defaultPrevented; }

private:
    friend class EventDispatcher;
    friend class TouchProcessor;
    std::string _ownType;
    std::string_view _type;
    std::string _data;
    bool _bubbles;
    bool _stopsPropagation = false;
    bool _stopsImmediatePropagation = false;
    bool _defaultPrevented = false;
    EventDispatcher* _target = nullptr;
    EventDispatcher* _currentTarget = nullptr;
};

// A key press. `keyCode` uses the codes of the hardware keys the game knows (Back = 16777238).
class KeyboardEvent : public Event {
public:
    static constexpr int BackKey = 16777238;
    KeyboardEvent(std::string type, int keyCode) : Event(std::move(type)), _keyCode(keyCode) {}
    int keyCode() const { return _keyCode; }

private:
    int _keyCode;
};

} // namespace engine
