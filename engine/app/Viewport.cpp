/*
 * Works out the canvas width for a screen and the scale and bars that place the canvas in an
 * output.
 */
#include "engine/app/Viewport.h"

#include <algorithm>
#include <cmath>

namespace engine {

int Viewport::canvasWidthFor(int w, int h) {
    if (w <= 0 || h <= 0) return 447;
    double r = h / CanvasHeight;
    // For 1920 x 1080 this gives 1413.
    return static_cast<int>((w - h) / r + CanvasHeight);
}

void Viewport::fit(int outW, int outH) {
    // An empty output keeps the previous fit.
    if (outW <= 0 || outH <= 0) return;
    // The tighter direction decides; the other gets the bars.
    scale = std::min(outW / canvasWidth, outH / canvasHeight);
    offsetX = (outW - canvasWidth * scale) / 2;
    offsetY = (outH - canvasHeight * scale) / 2;
}

SDL_Rect Viewport::outputRect() const {
    const int left = static_cast<int>(std::floor(offsetX)), top = static_cast<int>(std::floor(offsetY));
    const int right = static_cast<int>(std::ceil(offsetX + canvasWidth * scale));
    const int bottom = static_cast<int>(std::ceil(offsetY + canvasHeight * scale));
    return {left, top, right - left, bottom - top};
}

} // namespace engine
