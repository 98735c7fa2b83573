#include "engine/display/Stage.h"

namespace engine {

void Stage::setStageSize(double w, double h) {
    _width = w;
    _height = h;
    markChanged();
}

void Stage::setColor(std::uint32_t rgb) {
    _color = rgb;
    markChanged();
}

void Stage::queueEvent(std::shared_ptr<DisplayObject> target, std::shared_ptr<Event> event) {
    _queued.emplace_back(std::move(target), std::move(event));
}

void Stage::deliverQueuedEvents() {
    // Events queued by these listeners wait for the next frame.
    auto batch = std::move(_queued);
    _queued.clear();
    for (auto& [target, event] : batch)
        target->dispatchEvent(*event);
}

void Stage::collectFrameListeners(DisplayObject& o) {
    if (o.hasEventListener(EventType::EnterFrame)) _frameListeners.push_back(o.weak_from_this());
    if (auto* s = dynamic_cast<Sprite*>(&o)) {
        for (const auto& c : s->children())
            collectFrameListeners(*c);
    }
}

void Stage::broadcastEnterFrame() {
    if (_frameListenersDirty) {
        _frameListenersDirty = false;
        _frameListeners.clear();
        collectFrameListeners(*this);
    }
    Event e(EventType::EnterFrame);
    // Listeners may change the tree: the list stays as it was for this frame, and is made again
    // for the next one.
    for (std::size_t i = 0; i < _frameListeners.size(); ++i) {
        const DisplayObjectPtr o = _frameListeners[i].lock();
        // Gone, or taken off the stage by an earlier listener in this frame: skipped.
        if (!o || (o.get() != this && o->stage() != this)) continue;
        o->DisplayObject::broadcastEvent(e);
    }
}

DisplayObject* Stage::hitTest(Point local, bool grouped) {
    if (!visible() || !touchable()) return nullptr;
    if (local.x < 0 || local.y < 0 || local.x > _width || local.y > _height) return nullptr;
    DisplayObject* hit = Sprite::hitTest(local, grouped);
    return hit ? hit : this;
}

} // namespace engine
