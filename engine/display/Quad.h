/*
 * Describes a solid rectangle whose bounds and drawing share one size, so what is measured matches
 * what is painted.
 */
#pragma once

#include "engine/display/DisplayObject.h"

#include <cstdint>

namespace engine {

// A solid rectangle from (0, 0) to (width, height) in its own space.
class Quad : public DisplayObject {
public:
    Quad(double width, double height, std::uint32_t rgb = 0xFFFFFF) : _w(width), _h(height), _color(rgb) {}
    static std::shared_ptr<Quad> create(double width, double height, std::uint32_t rgb = 0xFFFFFF) {
        return std::make_shared<Quad>(width, height, rgb);
    }

    std::uint32_t color() const { return _color; }
    void setColor(std::uint32_t rgb);

    Rectangle getBounds(const DisplayObject* targetSpace) const override;
    void render(Painter& painter) const override;
    std::string className() const override { return "Quad"; }

protected:
    // The size before any transform; a subclass that changes it must call markChanged() itself, as
    // setColor() does for the colour.
    double _w, _h;
    std::uint32_t _color;
};

} // namespace engine
