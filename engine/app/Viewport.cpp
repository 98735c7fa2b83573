#include "engine/app/Viewport.h"

#include <algorithm>

namespace engine {

int Viewport::canvasWidthFor(int w, int h) {
    if (w <= 0 || h <= 0) return 447;
    double r = h / CanvasHeight;
    return static_cast<int>((w - h) / r + CanvasHeight);
}

void Viewport::fit(int outW, int outH) {
    if (outW <= 0 || outH <= 0) return;
    scale = std::min(outW / canvasWidth, outH / canvasHeight);
    offsetX = (outW - canvasWidth * scale) / 2;
    offsetY = (outH - canvasHeight * scale) / 2;
}

} // namespace engine
