#pragma once

#include "engine/display/Sprite.h"
#include "engine/display/TouchProcessor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// The root of the display tree, sized in canvas units. Touches that hit nothing else hit the
// stage itself.
class Stage : public Sprite {
public:
    Stage(double width, double height) : _width(width), _height(height), _touches(*this) {}
    static std::shared_ptr<Stage> create(double width, double height) {
        return std::make_shared<Stage>(width, height);
    }

    double stageWidth() const { return _width; }
    double stageHeight() const { return _height; }
    void setStageSize(double w, double h);
    std::uint32_t color() const { return _color; }
    void setColor(std::uint32_t rgb);

    TouchProcessor& touches() { return _touches; }

    // Events that wait for their place in the frame: button "triggered" events are raised after
    // every touch of the frame has been delivered.
    void queueEvent(std::shared_ptr<DisplayObject> target, std::shared_ptr<Event> event);
    void deliverQueuedEvents();

    // Raises the per-frame event on every object on the stage that listens for it, in drawing
    // order (a parent before its children), each as it was when the frame began.
    void broadcastEnterFrame();
    // Something on the stage changed what listens for the per-frame event or the order of the
    // tree: the list of listeners is made again before the next broadcast.
    void frameListenersChanged() { _frameListenersDirty = true; }

    DisplayObject* hitTest(Point local, bool grouped = true) override;
    std::string className() const override { return "Stage"; }

private:
    double _width, _height;
    std::uint32_t _color = 0xFFFFFF;
    TouchProcessor _touches;
    std::vector<std::pair<std::shared_ptr<DisplayObject>, std::shared_ptr<Event>>> _queued;
    // Who listens for the per-frame event, in drawing order; kept between frames, so a steady
    // frame neither walks the tree nor allocates.
    std::vector<std::weak_ptr<DisplayObject>> _frameListeners;
    bool _frameListenersDirty = true;
    void collectFrameListeners(DisplayObject& o);
};

using StagePtr = std::shared_ptr<Stage>;

} // namespace engine
