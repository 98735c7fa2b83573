#pragma once

#include "engine/render/Filter.h"

namespace engine {

// Brightens, darkens or tints an object and its subtree through the painter's colour state, so
// it costs no offscreen pass: every colour channel becomes channel · tint + brightness.
//
// Darkening (a negative brightness) is done with the tint multipliers: the channel is scaled by
// 1 + brightness instead of lowered by it. White goes exactly where a true offset would take it,
// darker colours stay a little lighter than with an offset.
class ColorMatrixFilter : public Filter {
public:
    // Adds `v` (−1..1) to every colour channel, on top of earlier adjustments; the sum is kept
    // within −1..1.
    void adjustBrightness(double v);
    // Multiplies every channel by its factor (0..1 darkens, 1 keeps), on top of earlier tints.
    void tint(double r, double g, double b);
    // Back to drawing the object unchanged.
    void reset();

    double brightness() const { return _brightness; }
    bool isIdentity() const { return _brightness == 0 && _tintR == 1 && _tintG == 1 && _tintB == 1; }

    void draw(const DisplayObject& object, Painter& painter) override;

private:
    double _brightness = 0;
    double _tintR = 1, _tintG = 1, _tintB = 1;
};

} // namespace engine
