/*
 * Ties a screen's content to its time on the stage and gives scene code helpers for placing,
 * timing, tweening and dragging. Being added leads to onInit; being removed disposes the children
 * and registers the stage listeners anew, so one instance can be added again and build afresh.
 * Timers and tweens go through scheduler(), which reads the clock on each call, so a cancel goes
 * to the clock selected at that moment. Timer ids gather in _timeout so that they can be cancelled
 * together.
 */
#include "game/ToolsRef.h"

#include "Log.h"
#include "engine/app/Application.h"
#include "engine/display/Stage.h"
#include "engine/display/TouchEvent.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"

#include <algorithm>
#include <cmath>

namespace wugo {

using namespace engine;

ToolsRef::ToolsRef() {
    // Screens move on the interface's clock; levels say otherwise.
    setClock(Clock::Interface);
    listenToStage();
}

ToolsRef::~ToolsRef() = default;

void ToolsRef::listenToStage() {
    // The listeners belong to this object, so `this` outlives them.
    addEventListener(EventType::AddedToStage, [this](Event& e) {
        if (e.target() == this) onAddedToStage();
    });
    addEventListener(EventType::RemovedFromStage, [this](Event& e) {
        if (e.target() == this) onRemovedFromStage();
    });
}

void ToolsRef::onAddedToStage() {
    auto cloud = Game::cloud();
    // Only a direct child of the root closes the cloud; a screen nested in another one leaves it
    // alone.
    if (cloud && parent() && parent() == Game::root().get()) cloud->close();
    onInit();
}

void ToolsRef::onRemovedFromStage() {
    _dragEvent.clear();
    removeChildren(0, -1, true);
    // Listeners that onInit put on this object go too, so the next onInit can add them without
    // doubling. One added in a constructor does not come back.
    removeEventListeners();
    // Taken off the stage is not the end of every screen (the toast comes back), so it keeps
    // hearing its own stage events.
    listenToStage();
}

// Takes what lies between the first space after '[' and the next ']'. In "[class GameState]" these
// are at 6 and 16, so 9 characters from 7 give "GameState". Text without that shape comes back
// unchanged.
std::string ToolsRef::readTClassName(const std::string& text) {
    auto open = text.find('[');
    if (open == std::string::npos) return text;
    auto space = text.find(' ', open);
    auto close = text.find(']', open);
    if (space == std::string::npos || close == std::string::npos || close < space) return text;
    return text.substr(space + 1, close - space - 1);
}

// The bounds are taken in the object's own space, where content need not start at 0: with x = -20
// and width 100 the pivot becomes 30.
void ToolsRef::centrePivot(DisplayObject& object) {
    const Rectangle bounds = object.getBounds(&object);
    object.setPivotX(bounds.x + bounds.width / 2);
    object.setPivotY(bounds.y + bounds.height / 2);
}

void ToolsRef::bottomCentrePivot(DisplayObject& object) {
    const Rectangle bounds = object.getBounds(&object);
    object.setPivotX(bounds.x + bounds.width / 2);
    object.setPivotY(bounds.bottom());
}

// The result is in this screen's coordinates, so it fits only a direct child.
void ToolsRef::placeAt(DisplayObject& object, const DisplayObject& space, Point at) const {
    const Point here = globalToLocal(space.localToGlobal(at));
    object.setX(here.x);
    object.setY(here.y);
}

ToolsRef::Home ToolsRef::homeOf(const DisplayObject& object) {
    return {object.x(), object.y(), object.parent() ? object.parent()->getChildIndex(&object) : -1};
}

// The index counts the siblings as they stood at homeOf; if some were added or removed since, it
// means another depth.
void ToolsRef::sendHome(DisplayObject& object, const Home& home) {
    object.setX(home.x);
    object.setY(home.y);
    if (object.parent()) object.parent()->setChildIndex(&object, home.index);
}

// Compares bounding rectangles, so shapes whose empty corners cross also meet.
bool ToolsRef::overlaps(const DisplayObject& a, const DisplayObject& b, const DisplayObject& space) {
    return a.getBounds(&space).intersects(b.getBounds(&space));
}

double ToolsRef::stageWidth() {
    auto* app = Application::current();
    return app ? app->stage().stageWidth() : 0;
}

double ToolsRef::stageHeight() {
    auto* app = Application::current();
    return app ? app->stage().stageHeight() : 795;
}

// On each axis the first value given wins, so the centre defaults apply only when no edge is
// named; with none for all three the coordinate stays. The object's pivot is what gets placed: on
// a canvas 800 wide, right = 100.7 gives x = 700. Only the offset loses its fraction, not the
// halved canvas size.
void ToolsRef::align(DisplayObject& object, std::optional<double> left, std::optional<double> right,
                     std::optional<double> top, std::optional<double> bottom, std::optional<double> centerX,
                     std::optional<double> centerY) const {
    const double w = stageWidth(), h = stageHeight();
    if (left) {
        object.setX(std::trunc(*left));
    } else if (right) {
        object.setX(w - std::trunc(*right));
    } else if (centerX) {
        object.setX(w / 2 + std::trunc(*centerX));
    }
    if (top) {
        object.setY(std::trunc(*top));
    } else if (bottom) {
        object.setY(h - std::trunc(*bottom));
    } else if (centerY) {
        object.setY(h / 2 + std::trunc(*centerY));
    }
}

Scheduler& ToolsRef::scheduler() const {
    auto* app = Application::current();
    return clock() == Clock::Interface ? app->interfaceScheduler() : app->scheduler();
}

Scheduler& ToolsRef::gameClock() { return Application::current()->scheduler(); }

ToolsRef::CallId ToolsRef::setTimeout(double seconds, Fn fn) {
    CallId id = scheduler().delayCall(seconds, std::move(fn));
    _timeout.push_back(id);
    return id;
}

ToolsRef::CallId ToolsRef::setTimeRepeat(double seconds, Fn fn, int count) {
    CallId id = scheduler().repeatCall(seconds, std::move(fn), count);
    _timeout.push_back(id);
    return id;
}

void ToolsRef::removeTimeout(CallId id) {
    auto it = std::find(_timeout.begin(), _timeout.end(), id);
    if (it != _timeout.end()) _timeout.erase(it);
    scheduler().cancel(id);
}

void ToolsRef::removeAllTimeout() {
    // The ids are moved out first, so the loop walks a local list while the member is already
    // empty.
    auto ids = std::move(_timeout);
    _timeout.clear();
    for (CallId id : ids)
        scheduler().cancel(id);
}

std::shared_ptr<Tween> ToolsRef::animate(const DisplayObjectPtr& object, double seconds, const Props& props,
                                         const std::string& easing, bool run) {
    auto tween = std::make_shared<Tween>(object, seconds, Easing::get(easing));
    for (const auto& [name, value] : props)
        tween->animate(name, value);
    if (run) {
        scheduler().add(tween);
    } else {
        // The tween is returned unscheduled; nothing moves until the caller adds it to a
        // scheduler.
        log("no run animate");
    }
    return tween;
}

void ToolsRef::animates(const std::vector<DisplayObjectPtr>& objects, double seconds, const Props& props,
                        const std::string& easing) {
    for (const auto& o : objects)
        animate(o, seconds, props, easing);
}

void ToolsRef::removeAnimate(const DisplayObjectPtr& object) {
    if (object) scheduler().removeTweens(object.get());
}

void ToolsRef::setDragEvent(const DisplayObjectPtr& object, DragFn onDragBack, Fn onBeginBack, Fn onMoveBack) {
    if (!object) return;
    _dragEvent[object.get()] = onDragBack;
    DisplayObject* target = object.get();
    // The listener is held by the object itself, so it captures a plain pointer; a shared one
    // would keep the object alive through its own listener.
    object->on<TouchEvent>(EventType::Touch, [target, onDragBack, onBeginBack, onMoveBack](TouchEvent& e) {
        const Touch* t = e.getTouch(target);
        if (!t) return;
        switch (t->phase) {
        case TouchPhase::Moved:
            // Adds the finger's movement since the last event: x = 100 with a touch going from 50
            // to 58 gives 108. onMoveBack runs afterwards and sees the new place.
            target->setX(target->x() - (t->previousGlobalX - t->globalX));
            target->setY(target->y() - (t->previousGlobalY - t->globalY));
            if (onMoveBack) onMoveBack();
            break;
        case TouchPhase::Began:
            if (onBeginBack) onBeginBack();
            break;
        case TouchPhase::Ended:
            if (onDragBack) onDragBack(*target);
            break;
        default:
            break;
        }
    });
}

void ToolsRef::removeDragEvent(const DisplayObjectPtr& object) {
    if (!object) return;
    // Removes all Touch listeners of the object, including those other code added.
    object->removeEventListeners(EventType::Touch);
    _dragEvent.erase(object.get());
}

void ToolsRef::setZIndex(const DisplayObjectPtr& object, int index) {
    if (object && object->parent()) object->parent()->setChildIndex(object.get(), index);
}

int ToolsRef::getZIndex(const DisplayObjectPtr& object) const {
    return object && object->parent() ? object->parent()->getChildIndex(object.get()) : -1;
}

void ToolsRef::setContainerTouchGroup(const Sprite& container) {
    // Looks at direct children only, and the cast relies on the exact class name.
    for (const auto& child : container.children()) {
        // Symbol sprites only: clips, buttons and screens keep their own touch targets.
        if (child->className() == "Sprite") static_cast<Sprite&>(*child).setTouchGroup(true);
    }
}

// A direct child without an instance name stops taking touches; named ones keep their setting.
void ToolsRef::setContainerIsNullTouch(const Sprite& container) {
    for (const auto& child : container.children()) {
        if (child->name().empty()) child->setTouchable(false);
    }
}

void ToolsRef::setRunAction(const DisplayObjectPtr& object, double seconds, int count) {
    if (!object) return;
    auto tween = animate(object, seconds, {{"rotation", -0.15}});
    // Alternate runs go back, so an even count such as the default 10 ends at the starting
    // rotation and an odd one ends tilted.
    tween->setRepeatCount(count).setReverse(true);
}

} // namespace wugo
