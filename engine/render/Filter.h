#pragma once

#include <memory>

namespace engine {

class DisplayObject;
class Painter;

// Changes how an object and its subtree are drawn. The painter already holds the object's
// transform, alpha and blend mode when `draw` runs; a filter that does nothing special just
// calls object.render(painter).
class Filter {
public:
    virtual ~Filter() = default;
    virtual void draw(const DisplayObject& object, Painter& painter) = 0;
    virtual void dispose() {}
};

using FilterPtr = std::shared_ptr<Filter>;

} // namespace engine
