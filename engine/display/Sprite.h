#pragma once

#include "engine/display/DisplayObject.h"

#include <vector>

namespace engine {

// A container. Children draw in order, the last one on top.
class Sprite : public DisplayObject {
public:
    static std::shared_ptr<Sprite> create() { return std::make_shared<Sprite>(); }
    Sprite() = default;
    // Children that outlive the container (someone else holds them) no longer point at it.
    ~Sprite() override;

    // Adding a child that has a parent takes it from there first; adding it to its own parent
    // again moves it to the given index. Returns the child.
    DisplayObjectPtr addChild(DisplayObjectPtr child);
    DisplayObjectPtr addChildAt(DisplayObjectPtr child, int index);
    // Removing a child that is not ours does nothing. With `dispose` the child is disposed too.
    DisplayObjectPtr removeChild(DisplayObject* child, bool dispose = false);
    DisplayObjectPtr removeChild(const DisplayObjectPtr& child, bool dispose = false) {
        return removeChild(child.get(), dispose);
    }
    DisplayObjectPtr removeChildAt(int index, bool dispose = false);
    // Removes the children from `begin` up to and including `end` (−1: the last one).
    void removeChildren(int begin = 0, int end = -1, bool dispose = false);

    int numChildren() const { return static_cast<int>(_children.size()); }
    DisplayObjectPtr getChildAt(int index) const; // negative counts from the end; null outside
    // The first direct child with that instance name, or null.
    DisplayObjectPtr getChildByName(std::string_view name) const;
    // Typed lookup: getChild<Sprite>("lele") is null when missing or of another class.
    template <class T> std::shared_ptr<T> getChild(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }
    int getChildIndex(const DisplayObject* child) const; // −1 when not a child
    void setChildIndex(const DisplayObject* child, int index);
    void swapChildren(const DisplayObject* a, const DisplayObject* b);
    // True for the object itself and every descendant.
    bool contains(const DisplayObject* object) const;
    const std::vector<DisplayObjectPtr>& children() const { return _children; }

    // A touch group reports every touch on its children as a touch on itself.
    bool isTouchGroup() const { return _touchGroup; }
    void setTouchGroup(bool v) { _touchGroup = v; }

    Rectangle getBounds(const DisplayObject* targetSpace) const override;
    DisplayObject* hitTest(Point local, bool grouped = true) override;
    void render(Painter& painter) const override;
    void dispose() override;
    std::string className() const override { return "Sprite"; }
    void broadcastEvent(Event& event) override;

private:
    std::vector<DisplayObjectPtr> _children;
    bool _touchGroup = false;
};

using SpritePtr = std::shared_ptr<Sprite>;

} // namespace engine
