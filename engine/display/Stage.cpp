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

namespace {
void collectListeners(const DisplayObjectPtr& o, std::vector<DisplayObjectPtr>& out) {
    if (o->hasEventListener(EventType::EnterFrame)) out.push_back(o);
    if (auto* s = dynamic_cast<Sprite*>(o.get())) {
        for (const auto& c : s->children())
            collectListeners(c, out);
    }
}
} // namespace

void Stage::broadcastEnterFrame() {
    std::vector<DisplayObjectPtr> listeners;
    collectListeners(self(), listeners);
    Event e(EventType::EnterFrame);
    for (auto& o : listeners) {
        // An object taken off the stage by an earlier listener in this frame is skipped.
        if (o.get() != this && o->stage() != this) continue;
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
