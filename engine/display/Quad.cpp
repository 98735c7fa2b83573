/*
 * Draws a one-colour rectangle and reports its bounds from the same size; setting the colour it
 * already has marks no change.
 */
#include "engine/display/Quad.h"

#include "engine/render/Painter.h"

namespace engine {

void Quad::setColor(std::uint32_t rgb) {
    if (_color != rgb) {
        _color = rgb;
        markChanged();
    }
}

Rectangle Quad::getBounds(const DisplayObject* targetSpace) const {
    return getTransformationMatrix(targetSpace).transformRect({0, 0, _w, _h});
}

void Quad::render(Painter& painter) const { painter.drawRect({0, 0, _w, _h}, _color); }

} // namespace engine
