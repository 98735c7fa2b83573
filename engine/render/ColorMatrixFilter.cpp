#include "engine/render/ColorMatrixFilter.h"

#include "engine/display/DisplayObject.h"
#include "engine/render/Painter.h"

#include <algorithm>

namespace engine {

void ColorMatrixFilter::adjustBrightness(double v) {
    double b = std::clamp(_brightness + v, -1.0, 1.0);
    if (b != _brightness) {
        _brightness = b;
        DisplayObject::markChanged();
    }
}

void ColorMatrixFilter::tint(double r, double g, double b) {
    _tintR *= std::max(0.0, r);
    _tintG *= std::max(0.0, g);
    _tintB *= std::max(0.0, b);
    DisplayObject::markChanged();
}

void ColorMatrixFilter::reset() {
    if (isIdentity()) return;
    _brightness = 0;
    _tintR = _tintG = _tintB = 1;
    DisplayObject::markChanged();
}

void ColorMatrixFilter::draw(const DisplayObject& object, Painter& painter) {
    if (isIdentity()) {
        object.render(painter);
        return;
    }
    painter.pushState();
    Painter::State& s = painter.state();
    // This filter's colour change comes first, then what the ancestors already set: their tint
    // scales our offset (by its mean, the state holding one offset for all channels).
    if (_brightness > 0) {
        s.brightness += static_cast<float>(_brightness) * (s.tintR + s.tintG + s.tintB) / 3.0f;
    }
    float darken = _brightness < 0 ? static_cast<float>(1 + _brightness) : 1.0f;
    s.tintR *= static_cast<float>(_tintR) * darken;
    s.tintG *= static_cast<float>(_tintG) * darken;
    s.tintB *= static_cast<float>(_tintB) * darken;
    object.render(painter);
    painter.popState();
}

} // namespace engine
