#pragma once

#include "engine/display/Geometry.h"

#include <SDL_rect.h>

namespace engine {

// Where the canvas lands in the output. The canvas is always 795 units high; its width follows
// the screen the game started on. A window resized later shows the canvas as large as fits,
// undistorted, centred between bars.
struct Viewport {
    static constexpr double CanvasHeight = 795;

    // int((W − H) ÷ r + 795) with r = H ÷ 795, in double precision, truncated: 795 × W ÷ H
    // truncated. A screen of 0 pixels in either direction gives the portrait default.
    static int canvasWidthFor(int screenWidth, int screenHeight);

    double canvasWidth = 447;
    double canvasHeight = CanvasHeight;
    double scale = 1;   // output pixels per canvas unit
    double offsetX = 0; // output pixels of the left bar
    double offsetY = 0; // output pixels of the top bar

    // Fits the canvas into an output of that many pixels.
    void fit(int outputWidth, int outputHeight);
    // Canvas units -> output pixels.
    Matrix projection() const { return {scale, 0, 0, scale, offsetX, offsetY}; }
    // The output pixels the canvas covers, every partly covered pixel included.
    SDL_Rect outputRect() const;
    // Output pixels -> canvas units.
    Point toCanvas(double px, double py) const { return {(px - offsetX) / scale, (py - offsetY) / scale}; }
};

} // namespace engine
