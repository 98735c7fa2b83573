/*
 * Draws an object blurred by rendering it small and stretching it back. draw works out a pixel
 * area around the object's bounds, renders the object into level 0, halves that from level to
 * level, and copies the last level over the same area. The levels stay allocated between draws, so
 * each use clears its target and resets the texture settings an earlier draw left. Without custom
 * blending, unpremultiply runs between the last halving and the copy, while the last level is
 * still the render target it reads from.
 */
#include "engine/render/BlurFilter.h"

#include "engine/display/DisplayObject.h"
#include "engine/render/Painter.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kMaxPasses = 6;
constexpr int kMaxTargetSize = 4096;

// Halvings that give a blur of about `pixels`: each one doubles the reach.
int passesFor(double pixels) {
    if (pixels <= 0) return 0;
    if (pixels <= 2) return 1;
    // 8 pixels give 3 passes, and 100 pixels would give 7 but stop at kMaxPasses.
    return std::clamp(static_cast<int>(std::lround(std::log2(pixels))), 1, kMaxPasses);
}

// Integer division drops the remainder: with step 64, 64 stays 64 and 65 becomes 128.
int roundUp(int v, int step) { return (v + step - 1) / step * step; }

// A reused target still holds an earlier picture, so it is wiped to zero alpha before drawing.
void clearTarget(SDL_Renderer* r) {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
}

Uint8 toByte(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }
} // namespace

BlurFilter::BlurFilter(double blurX, double blurY)
    : _blurX(std::max(0.0, blurX)), _blurY(std::max(0.0, blurY)) {}

BlurFilter::~BlurFilter() = default;

// Negative values count as 0, and setting the value already held does not mark the display as
// changed.
void BlurFilter::setBlurX(double v) {
    v = std::max(0.0, v);
    if (v != _blurX) {
        _blurX = v;
        DisplayObject::markChanged();
    }
}

void BlurFilter::setBlurY(double v) {
    v = std::max(0.0, v);
    if (v != _blurY) {
        _blurY = v;
        DisplayObject::markChanged();
    }
}

void BlurFilter::dispose() {
    _levels.clear();
    _pixels = {};
    _plain = {};
}

SDL_Texture* BlurFilter::level(std::size_t index, int width, int height) {
    if (index >= _levels.size()) _levels.resize(index + 1);
    auto& page = _levels[index];
    // Neither side shrinks on regrowth: a 128×64 page asked for 100×90 becomes 128×128.
    if (!page || page->width() < width || page->height() < height) {
        // Grow in steps so an object that moves or changes size a little reuses its targets.
        int w = roundUp(std::max(width, page ? page->width() : 0), 64);
        int h = roundUp(std::max(height, page ? page->height() : 0), 64);
        page = TexturePage::renderTarget(w, h);
    }
    return page->texture();
}

void BlurFilter::draw(const DisplayObject& object, Painter& painter) {
    SDL_Renderer* r = painter.renderer();
    if (!painter.rasterizes() || (_blurX <= 0 && _blurY <= 0)) {
        // Nothing is drawn anyway: the plain subtree keeps the batch counts meaningful.
        object.render(painter);
        return;
    }
    // This is a copy because its matrix, alpha and blend are still needed after the states pushed
    // and popped below.
    const Painter::State outer = painter.state();
    const Matrix& projection = painter.projection();
    // The length of each projection axis turns stage points into target pixels: a blur of 4 at
    // scale 2 is 8 pixels, so 3 passes and a step of 8.
    int passesX = passesFor(_blurX * std::hypot(projection.a, projection.b));
    int passesY = passesFor(_blurY * std::hypot(projection.c, projection.d));
    int passes = std::max(passesX, passesY);
    int stepX = 1 << passesX, stepY = 1 << passesY;

    // The area to capture, in target pixels: the bounds, a margin for the spread, nothing that
    // lies so far outside the current target that it cannot bleed into it.
    Rectangle bounds = outer.matrix.transformRect(object.getBounds(&object));
    if (bounds.isEmpty()) return;
    SDL_Rect viewport;
    SDL_RenderGetViewport(r, &viewport);
    double marginX = 2.0 * stepX, marginY = 2.0 * stepY;
    double left = std::max(bounds.left(), 0.0) - marginX;
    double top = std::max(bounds.top(), 0.0) - marginY;
    double right = std::min(bounds.right(), static_cast<double>(viewport.w)) + marginX;
    double bottom = std::min(bounds.bottom(), static_cast<double>(viewport.h)) + marginY;
    if (right <= left || bottom <= top) return;
    // Half a block off the grid of the halvings: the object's own outline then falls inside a
    // block and is averaged, instead of on a block border where the halvings would not touch it.
    int originX = static_cast<int>(std::floor(left)) - stepX / 2;
    int originY = static_cast<int>(std::floor(top)) - stepY / 2;
    // Whole steps let every halving divide evenly, and the size cap is itself a multiple of the
    // largest step, 64. With a step of 8, bounds from 100 to 200 widen to 84 to 216, the origin
    // becomes 80 and the width 136, which ends as 17 pixels after three passes.
    int width = std::min(roundUp(static_cast<int>(std::ceil(right)) - originX, stepX), kMaxTargetSize);
    int height = std::min(roundUp(static_cast<int>(std::ceil(bottom)) - originY, stepY), kMaxTargetSize);

    SDL_Texture* source = level(0, width, height);
    // Without an offscreen target the object is drawn sharp rather than left out.
    if (!source) {
        object.render(painter);
        return;
    }
    painter.pushRenderTarget(source);
    clearTarget(r);
    painter.pushState();
    Painter::State& inner = painter.state();
    // The shift comes after the object's own matrix, so the area's corner lands on pixel (0, 0) of
    // the target.
    inner.matrix =
        outer.matrix.then(Matrix{1, 0, 0, 1, -static_cast<double>(originX), -static_cast<double>(originY)});
    // Alpha and blend mode apply to the blurred picture as a whole, when it is drawn back.
    inner.alpha = 1;
    inner.blend = BlendMode::Normal;
    object.render(painter);
    painter.popState();
    // The batched drawing must reach level 0 before the copies below, which bypass the painter,
    // read from it.
    painter.flush();

    int w = width, h = height;
    for (int pass = 1; pass <= passes; ++pass) {
        // An axis that has used up its passes keeps its size while the other goes on: 3 and 1
        // passes take 136×40 to 68×20, 34×20 and 17×20.
        int nw = pass <= passesX ? std::max(1, w / 2) : w;
        int nh = pass <= passesY ? std::max(1, h / 2) : h;
        SDL_Texture* target = level(static_cast<std::size_t>(pass), nw, nh);
        // `source` is still the last level that was filled, so the blur is only weaker.
        if (!target) break;
        SDL_SetRenderTarget(r, target);
        clearTarget(r);
        // No blending and no tint, so colour and alpha are averaged unchanged, even if this
        // texture was the tinted last level of an earlier draw.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        // Pages can be larger than this draw needs, so only the used corner is read.
        SDL_Rect from{0, 0, w, h}, to{0, 0, nw, nh};
        SDL_RenderCopy(r, source, &from, &to);
        source = target;
        w = nw;
        h = nh;
    }
    bool premultiplied = RenderContext::supportsCustomBlending();
    if (!premultiplied) unpremultiply(r, source, w, h);
    painter.popRenderTarget();

    Uint8 alpha = toByte(outer.alpha);
    Uint8 colorScale = 255;
    SDL_BlendMode blend = Painter::sdlBlendMode(outer.blend);
    // A source factor of ONE does not multiply colour by alpha, so the object's alpha has to scale
    // the colours too: at 0.5 both modulations are 128.
    if (premultiplied && (outer.blend == BlendMode::Normal || outer.blend == BlendMode::Auto)) {
        blend = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                           SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        colorScale = alpha;
    } else if (premultiplied && outer.blend == BlendMode::Add) {
        // The factors for alpha, ZERO and ONE, leave the destination's alpha as it was while the
        // colours add up.
        blend = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                           SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        colorScale = alpha;
    }
    SDL_SetTextureBlendMode(source, blend);
    SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(source, colorScale, colorScale, colorScale);
    SDL_SetTextureAlphaMod(source, alpha);
    SDL_Rect from{0, 0, w, h};
    SDL_FRect to{static_cast<float>(originX), static_cast<float>(originY), static_cast<float>(width),
                 static_cast<float>(height)};
    SDL_RenderCopyF(r, source, &from, &to);
}

void BlurFilter::unpremultiply(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height) {
    auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    _pixels.resize(count);
    _plain.resize(count);
    SDL_Rect area{0, 0, width, height};
    // If the read fails, the texture keeps its multiplied colours and is still drawn.
    if (SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, _pixels.data(), width * 4) != 0)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        Uint32 p = _pixels[i];
        Uint32 a = p >> 24;
        if (a == 0 || a == 255) {
            _plain[i] = p;
            continue;
        }
        auto channel = [&](int shift) {
            // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
            // cap catches channels that rounding left above their alpha.
            return std::min<Uint32>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a);
        };
        _plain[i] = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }
    // A transparent pixel next to a visible one takes the mean colour of its visible neighbours:
    // filtering between the two then fades the colour out instead of darkening it.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (_pixels[i] >> 24) continue;
            Uint32 sum[3] = {0, 0, 0}, n = 0;
            auto take = [&](int nx, int ny) {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) return;
                // Neighbours come from _plain, which this pass does not change, so a filled-in
                // colour cannot spread on to further transparent pixels.
                Uint32 q = _plain[static_cast<std::size_t>(ny) * width + nx];
                if (!(q >> 24)) return;
                sum[0] += (q >> 16) & 0xFF;
                sum[1] += (q >> 8) & 0xFF;
                sum[2] += q & 0xFF;
                ++n;
            };
            take(x - 1, y);
            take(x + 1, y);
            take(x, y - 1);
            take(x, y + 1);
            // Only colour is written and alpha stays 0, so the pixel remains invisible and the
            // alpha test below still skips it.
            if (n) _pixels[i] = (sum[0] / n << 16) | (sum[1] / n << 8) | (sum[2] / n);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (_pixels[i] >> 24) _pixels[i] = _plain[i];
    }
    SDL_UpdateTexture(texture, &area, _pixels.data(), width * 4);
}

} // namespace engine
