/*
 * Keeps an ordered list of children and passes bounds, touches, drawing and broadcast events down
 * through it. The list holds shared pointers while each child points back to its parent, so the
 * methods that add or remove children update both sides together. Adding and removing raise events
 * whose listeners may change the tree, which is why indices are checked again after them. Changes
 * to the list also tell the stage that its per-frame listeners must be collected again.
 */
#include "engine/display/Sprite.h"

#include "engine/display/Stage.h"
#include "engine/render/Painter.h"

#include <algorithm>

namespace engine {

Sprite::~Sprite() {
    for (auto& c : _children)
        c->setParent(nullptr);
}

DisplayObjectPtr Sprite::addChild(DisplayObjectPtr child) {
    return addChildAt(std::move(child), numChildren());
}

DisplayObjectPtr Sprite::addChildAt(DisplayObjectPtr child, int index) {
    if (!child || child.get() == this) return child;
    if (child->parent() == this) {
        // A child that is already here is only reordered: no added or removed events are raised.
        setChildIndex(child.get(), std::min(index, numChildren() - 1));
        return child;
    }
    index = std::clamp(index, 0, numChildren());
    if (child->parent()) child->parent()->removeChild(child.get());
    // Listeners called by removeChild() may have changed this sprite's own list, so the index is
    // clamped again to keep the insertion within it.
    index = std::clamp(index, 0, numChildren());
    _children.insert(_children.begin() + index, child);
    child->setParent(this);
    markChanged();
    // Without this the stage would go on using its old list and skip any per-frame listeners in
    // the new subtree.
    if (Stage* s = stage()) s->frameListenersChanged();
    // Raised only after the child is in the list and has its parent, so listeners see the finished
    // tree.
    child->dispatchEventWith(EventType::Added, true);
    if (isOnStage()) {
        Event e(EventType::AddedToStage);
        child->broadcastEvent(e);
    }
    return child;
}

DisplayObjectPtr Sprite::removeChild(DisplayObject* child, bool dispose) {
    int index = getChildIndex(child);
    return index < 0 ? nullptr : removeChildAt(index, dispose);
}

DisplayObjectPtr Sprite::removeChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren()) return nullptr;
    DisplayObjectPtr child = _children[index];
    // Both events go out while the child is still attached, so its listeners can still reach the
    // parent and the stage.
    child->dispatchEventWith(EventType::Removed, true);
    if (isOnStage()) {
        Event e(EventType::RemovedFromStage);
        child->broadcastEvent(e);
    }
    // Listeners may have moved things: find the child again.
    index = getChildIndex(child.get());
    if (index >= 0) {
        child->setParent(nullptr);
        _children.erase(_children.begin() + index);
        markChanged();
        if (Stage* s = stage()) s->frameListenersChanged();
    }
    if (dispose) child->dispose();
    return child;
}

void Sprite::removeChildren(int begin, int end, bool dispose) {
    // Any end outside the list, negative or too large, means the last child.
    if (end < 0 || end >= numChildren()) end = numChildren() - 1;
    for (int i = begin; i <= end; ++i) {
        // Each removal shifts the rest down, so the same index is removed again: begin 1, end 3
        // removes index 1 three times. The check stops the loop if listeners have already emptied
        // that place.
        if (begin >= numChildren()) break;
        removeChildAt(begin, dispose);
    }
}

DisplayObjectPtr Sprite::getChildAt(int index) const {
    // With four children, −1 becomes 3 and −5 becomes −1, which returns null.
    if (index < 0) index += numChildren();
    if (index < 0 || index >= numChildren()) return nullptr;
    return _children[index];
}

DisplayObjectPtr Sprite::getChildByName(std::string_view name) const {
    for (const auto& c : _children) {
        if (c->name() == name) return c;
    }
    return nullptr;
}

int Sprite::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < _children.size(); ++i) {
        if (_children[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

void Sprite::setChildIndex(const DisplayObject* child, int index) {
    int old = getChildIndex(child);
    if (old < 0) return;
    index = std::clamp(index, 0, numChildren() - 1);
    if (old == index) return;
    DisplayObjectPtr c = _children[old];
    _children.erase(_children.begin() + old);
    // The index counts in the list without the child: moving a from 0 to 2 in a, b, c, d gives b,
    // c, a, d.
    _children.insert(_children.begin() + index, std::move(c));
    markChanged();
    if (Stage* s = stage()) s->frameListenersChanged();
}

void Sprite::swapChildren(const DisplayObject* a, const DisplayObject* b) {
    int ia = getChildIndex(a), ib = getChildIndex(b);
    if (ia < 0 || ib < 0) return;
    std::swap(_children[ia], _children[ib]);
    markChanged();
    if (Stage* s = stage()) s->frameListenersChanged();
}

bool Sprite::contains(const DisplayObject* object) const {
    for (const DisplayObject* o = object; o; o = o->parent()) {
        if (o == this) return true;
    }
    return false;
}

Rectangle Sprite::getBounds(const DisplayObject* targetSpace) const {
    // An empty sprite still has a position: its origin in the target space, with no size.
    if (_children.empty()) {
        Point p = getTransformationMatrix(targetSpace).transform(0, 0);
        return {p.x, p.y, 0, 0};
    }
    bool first = true;
    Rectangle r;
    for (const auto& c : _children) {
        Rectangle b = c->getBounds(targetSpace);
        // The first child's box starts the union, so a default rectangle cannot widen the result.
        if (first) {
            r = b;
            first = false;
        } else {
            double l = std::min(r.x, b.x), t = std::min(r.y, b.y);
            double rr = std::max(r.right(), b.right()), bb = std::max(r.bottom(), b.bottom());
            r = {l, t, rr - l, bb - t};
        }
    }
    return r;
}

DisplayObject* Sprite::hitTest(Point local, bool grouped) {
    if (!visible() || !touchable()) return nullptr;
    // Goes from the last child to the first, since the last is drawn on top and must win the
    // touch.
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObject* c = _children[i].get();
        Point p = c->transformationMatrix().inverted().transform(local);
        // Each touch group replaces the hit on the way up, so the outermost group is the one
        // reported. With grouped false the deepest object is returned.
        if (DisplayObject* hit = c->hitTest(p, grouped)) return grouped && _touchGroup ? this : hit;
    }
    return nullptr;
}

void Sprite::render(Painter& painter) const { painter.drawChildren(_children); }

void Sprite::dispose() {
    for (auto& c : _children) {
        // Detached before being disposed, so the child no longer points at this sprite while it
        // cleans up.
        c->setParent(nullptr);
        c->dispose();
    }
    _children.clear();
    DisplayObject::dispose();
}

namespace {
void collect(const DisplayObjectPtr& o, ScratchObjects& out) {
    out.push(o);
    if (auto* s = dynamic_cast<Sprite*>(o.get())) {
        for (const auto& c : s->children())
            collect(c, out);
    }
}
} // namespace

void Sprite::broadcastEvent(Event& event) {
    // Everyone in the subtree now gets the event, in drawing order, whatever the listeners change.
    auto me = std::const_pointer_cast<DisplayObject>(weak_from_this().lock());
    // The lock gives null when no shared pointer owns this sprite, and then nothing is sent.
    if (!me) return;
    ScratchObjects all;
    collect(me, all);
    // The base version is named on purpose: the list already holds every descendant, and Sprite's
    // override would walk each nested container again and deliver the event more than once.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->DisplayObject::broadcastEvent(event);
}

} // namespace engine
