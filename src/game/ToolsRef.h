#pragma once
// The base of every screen, overlay, panel and level: a container that builds its content in
// onInit when it is added to the stage and cleans up when it is removed, with the toolkit scene
// code uses everywhere: positioning against the canvas, timers that belong to the screen,
// tweens, dragging, depth, touch grouping and a rocking animation.
#include "engine/anim/Scheduler.h"
#include "engine/anim/Tween.h"
#include "engine/display/Sprite.h"

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wugo {

// Arguments handed to a screen before it is added (startClass, pushClass).
using ScreenArgs = std::vector<std::any>;
using engine::DisplayObjectPtr;

class ToolsRef : public engine::Sprite {
public:
    using CallId = engine::Scheduler::CallId;
    using DragFn = std::function<void(engine::DisplayObject&)>;
    using Fn = std::function<void()>;
    // A property table of animate: name and end value, in order.
    using Props = std::vector<std::pair<std::string, double>>;
    // An axis value of align that is not given.
    static constexpr std::nullopt_t none = std::nullopt;

    ToolsRef();
    ~ToolsRef() override;

    // ---- hooks ----
    // Receives arguments before the screen is added.
    virtual void onData(const ScreenArgs& args) { (void)args; }
    // Builds the content; runs each time the screen is added to the stage.
    virtual void onInit() {}

    // The screen's class name, as the tree and the driver show it.
    std::string className() const override = 0;
    // The text form of an instance: "[object ClassName]".
    std::string toString() const { return "[object " + className() + "]"; }
    // The class name inside a type's text form ("[class GameState]" -> "GameState").
    static std::string readTClassName(const std::string& text);
    std::string readClassName(const std::string& text) const { return readTClassName(text); }

    // ---- layout ----
    // Positions against the canvas: x from left, right or centerX; y from top, bottom or centerY.
    void align(engine::DisplayObject& object, std::optional<double> left = none,
               std::optional<double> right = none, std::optional<double> top = none,
               std::optional<double> bottom = none, std::optional<double> centerX = 0.0,
               std::optional<double> centerY = 0.0) const;
    // Sets the object's pivot to the centre of its own bounds (then align centres it).
    static void centrePivot(engine::DisplayObject& object);
    // Sets the pivot to the middle of the bottom edge of its bounds (a scene standing on the
    // canvas's bottom edge).
    static void bottomCentrePivot(engine::DisplayObject& object);
    static double stageWidth();
    static double stageHeight();
    // Puts `object`, one of this screen's own children, where the point `at` of `space` shows (a
    // point of the scene, carried over through the stage): it lands on the same spot on every
    // canvas width, above the whole scene.
    void placeAt(engine::DisplayObject& object, const engine::DisplayObject& space, engine::Point at) const;
    // Where a prop rests: its place in its parent and its depth among its siblings, kept so that
    // a drag that ends anywhere but on its target can put it back.
    struct Home {
        double x = 0, y = 0;
        int index = 0;
    };
    static Home homeOf(const engine::DisplayObject& object);
    static void sendHome(engine::DisplayObject& object, const Home& home);
    // Whether the bounds of a and b, both taken in `space`, meet: a drop onto a part of the scene.
    static bool overlaps(const engine::DisplayObject& a, const engine::DisplayObject& b,
                         const engine::DisplayObject& space);

    // ---- timers ----
    CallId setTimeout(double seconds, Fn fn);
    CallId setTimeRepeat(double seconds, Fn fn, int count);
    void removeTimeout(CallId id);
    void removeAllTimeout();
    const std::vector<CallId>& timeouts() const { return _timeout; }

    // ---- tweens ----
    std::shared_ptr<engine::Tween> animate(const DisplayObjectPtr& object, double seconds, const Props& props,
                                           const std::string& easing = "linear", bool run = true);
    void animates(const std::vector<DisplayObjectPtr>& objects, double seconds, const Props& props,
                  const std::string& easing = "linear");
    void removeAnimate(const DisplayObjectPtr& object);

    // ---- dragging ----
    void setDragEvent(const DisplayObjectPtr& object, DragFn onDragBack = {}, Fn onBeginBack = {},
                      Fn onMoveBack = {});
    void removeDragEvent(const DisplayObjectPtr& object);

    // ---- depth and touch ----
    void setZIndex(const DisplayObjectPtr& object, int index);
    int getZIndex(const DisplayObjectPtr& object) const;
    void setContainerTouchGroup(const engine::Sprite& container);
    void setContainerIsNullTouch(const engine::Sprite& container);

    // Rocks the object: its rotation to −0.15 rad and back, count runs of `seconds`.
    void setRunAction(const DisplayObjectPtr& object, double seconds = 0.2, int count = 10);

protected:
    // Added to the stage: opens the curtain when this is a scene of the root, then onInit.
    virtual void onAddedToStage();
    // Removed from the stage: drops the drag map, disposes every child, drops every listener.
    virtual void onRemovedFromStage();
    // Listens for its own stage events again (after onRemovedFromStage dropped every listener).
    void listenToStage();

    // The clock this screen's timers and tweens run on: the interface's for menus and panels, which
    // never stops, the game's for levels, which the pause panel stops.
    engine::Scheduler& scheduler() const;
    // The game's clock, whose time scale pauses the level.
    static engine::Scheduler& gameClock();

    std::vector<CallId> _timeout;
    std::map<engine::DisplayObject*, DragFn> _dragEvent;
};

using ToolsRefPtr = std::shared_ptr<ToolsRef>;

} // namespace wugo
