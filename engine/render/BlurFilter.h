#pragma once

#include "engine/render/Filter.h"

#include <SDL.h>
#include <memory>
#include <vector>

namespace engine {

class TexturePage;

// Softens an object and its subtree. The subtree is drawn into an offscreen target the size of
// its bounds on screen plus a margin, halved in resolution once per pass with linear filtering
// (each pass doubles the reach), and stretched back over the object, again linearly filtered.
//
// The offscreen picture holds colours multiplied by coverage. Renderers with custom blending
// draw it back with premultiplied equations (normal and add; other modes use their usual
// equation, which darkens soft edges a little); the software renderer gets it converted back to
// plain colours on the CPU first (the smallest level only, so this stays cheap). The copy back
// goes straight to the renderer and is not counted in the painter's draw calls.
class BlurFilter : public Filter {
public:
    // Reach of the blur in stage points along each axis; 0 leaves that axis sharp.
    explicit BlurFilter(double blurX = 4, double blurY = 4);
    ~BlurFilter() override;

    double blurX() const { return _blurX; }
    double blurY() const { return _blurY; }
    void setBlurX(double v);
    void setBlurY(double v);
    void setBlur(double v) {
        setBlurX(v);
        setBlurY(v);
    }

    void draw(const DisplayObject& object, Painter& painter) override;
    // Frees the offscreen targets; the next draw makes them again.
    void dispose() override;

private:
    // The target of level `index`, at least `width`×`height` pixels.
    SDL_Texture* level(std::size_t index, int width, int height);
    // Divides the colours of the current target's top-left `width`×`height` by their alpha and
    // gives fully transparent pixels their neighbours' colour, so linear filtering stays clean.
    void unpremultiply(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height);

    double _blurX, _blurY;
    std::vector<std::shared_ptr<TexturePage>> _levels;
    std::vector<Uint32> _pixels;
    std::vector<Uint32> _plain;
};

} // namespace engine
