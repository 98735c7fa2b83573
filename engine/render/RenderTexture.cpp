/*
 * Draws display objects into a render target page through a Painter of its own. Draws, clears and
 * reads go through drawBundled, which restores lost content, switches the target once for the
 * outermost call and runs nested calls inside that switch. A restore callback may use the same
 * entry points, so prepare records the new generation and sets a flag before running it. Where the
 * renderer cannot blend an erase, the eraser is drawn to a scratch page and its alpha is
 * subtracted in main memory.
 */
#include "engine/render/RenderTexture.h"

#include "engine/core/EngineLog.h"
#include "engine/display/DisplayObject.h"
#include "engine/render/Filter.h"
#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Extra pixels around an eraser read back on the CPU: linear filtering reaches one pixel past
// the bounds, a filter (a blurred brush) further.
constexpr int kEraseMargin = 2;
constexpr int kFilteredEraseMargin = 32;
} // namespace

RenderTexture::RenderTexture(double width, double height, double scale) {
    if (scale <= 0) scale = 1;
    // Rounded up so that a partly covered last pixel has room: 33.3 points at scale 1.5 are 49.95
    // pixels and get 50.
    auto page = TexturePage::renderTarget(static_cast<int>(std::ceil(width * scale)),
                                          static_cast<int>(std::ceil(height * scale)));
    _texture = Texture::fromPage(std::move(page), scale);
    // Made now when a renderer is there, so any later new device texture means lost content.
    if (RenderContext::renderer()) _texture->page()->texture();
    _generation = _texture->page()->generation();
}

RenderTexture::~RenderTexture() = default;

Matrix RenderTexture::projection() const {
    double s = _texture->scale();
    return {s, 0, 0, s, 0, 0};
}

Painter& RenderTexture::painter() {
    SDL_Renderer* r = RenderContext::renderer();
    // A Painter is tied to the renderer it was made with, so a replaced renderer needs a new one.
    if (!_painter || _painter->renderer() != r) _painter = std::make_unique<Painter>(r);
    return *_painter;
}

SDL_Texture* RenderTexture::prepare() {
    TexturePage& page = *_texture->page();
    SDL_Texture* tex = page.texture();
    // Without a device texture the recorded generation stays as it was, so a loss is still noticed
    // once a texture can be made.
    if (!tex || page.generation() == _generation) return tex;
    // A new device texture: the first one, or one made again after the old content was lost.
    bool lost = _generation != 0;
    // Recorded before the restore runs: the callback's own draws come back through here and must
    // find the generations equal.
    _generation = page.generation();
    if (lost && !_restoring) {
        _restoring = true;
        if (_restore) {
            _restore();
        } else {
            clear(0);
        }
        _restoring = false;
    }
    return page.texture();
}

void RenderTexture::restoreIfLost() {
    if (_bundleDepth == 0) prepare();
}

void RenderTexture::drawBundled(const std::function<void()>& fn) {
    // The target is already current, so a nested call adds its draws to the open bundle, and only
    // the outermost one switches back.
    if (_bundleDepth > 0) {
        fn();
        return;
    }
    SDL_Texture* tex = prepare();
    // `fn` does not run at all in this case: draws are dropped and readPixels returns an empty
    // vector.
    if (!tex) return;
    Painter& p = painter();
    p.pushRenderTarget(tex);
    p.begin(projection());
    ++_bundleDepth;
    // A destructor does the leaving so that the previous target and the depth come back even when
    // `fn` throws.
    struct Leave {
        RenderTexture& rt;
        Painter& p;
        ~Leave() {
            --rt._bundleDepth;
            p.finish();
            p.popRenderTarget();
            // Images showing this texture look different now.
            DisplayObject::markChanged();
        }
    } leave{*this, p};
    fn();
}

void RenderTexture::draw(const DisplayObject& object, const Matrix* matrix, double alpha, BlendMode mode) {
    drawBundled([&] { drawNow(object, matrix, alpha, mode); });
}

void RenderTexture::drawNow(const DisplayObject& object, const Matrix* matrix, double alpha, BlendMode mode) {
    if (!object.visible() || object.alpha() <= 0 || alpha <= 0) return;
    if (mode == BlendMode::Auto) mode = object.blendMode();
    if (mode == BlendMode::Auto) mode = BlendMode::Normal;
    const Matrix& m = matrix ? *matrix : object.transformationMatrix();
    alpha *= object.alpha();
    if (mode == BlendMode::Erase && !RenderContext::supportsCustomBlending()) {
        eraseOnCpu(object, m, alpha);
        return;
    }
    Painter& p = painter();
    p.pushState();
    Painter::State& s = p.state();
    // The object's matrix applies first, then the one the state already holds.
    s.matrix = m.then(s.matrix);
    s.alpha *= static_cast<float>(alpha);
    s.blend = mode;
    if (const auto& f = object.filter()) {
        f->draw(object, p);
    } else {
        object.render(p);
    }
    p.popState();
}

void RenderTexture::eraseOnCpu(const DisplayObject& object, const Matrix& matrix, double alpha) {
    TexturePage& page = *_texture->page();
    SDL_Renderer* r = RenderContext::renderer();
    // At scale 2, an object moved by 10 points lands 20 pixels in.
    Matrix toPixels = matrix.then(projection());
    // Only the pixels under the eraser go through main memory.
    Rectangle b = toPixels.transformRect(object.getBounds(&object));
    int margin = object.filter() ? kFilteredEraseMargin : kEraseMargin;
    // Clamped to the page after widening: a left edge at 10.6 gives 10 - 2 = 8, and one at 1.5
    // gives 0 rather than -1.
    int x0 = std::max(0, static_cast<int>(std::floor(b.left())) - margin);
    int y0 = std::max(0, static_cast<int>(std::floor(b.top())) - margin);
    int x1 = std::min(page.width(), static_cast<int>(std::ceil(b.right())) + margin);
    int y1 = std::min(page.height(), static_cast<int>(std::ceil(b.bottom())) + margin);
    // Nothing to take away when the eraser lies wholly outside the page.
    if (x1 <= x0 || y1 <= y0) return;
    SDL_Rect area{x0, y0, x1 - x0, y1 - y0};

    // The scratch page is kept between erases and never shrinks in either direction: a 100x40 page
    // asked for 60x80 becomes 100x80.
    if (!_scratch || _scratch->width() < area.w || _scratch->height() < area.h) {
        _scratch = TexturePage::renderTarget(std::max(area.w, _scratch ? _scratch->width() : 0),
                                             std::max(area.h, _scratch ? _scratch->height() : 0));
    }
    SDL_Texture* scratch = _scratch->texture();
    if (!scratch) return;

    // The eraser alone, drawn normally over transparent: its alpha is how much to take away.
    Painter& p = painter();
    std::vector<Uint32> eraser(static_cast<std::size_t>(area.w) * area.h);
    std::vector<Uint32> content(eraser.size());
    p.pushRenderTarget(scratch);
    // The page may still hold the previous eraser, whose coverage would be taken away again
    // without this clear.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    p.pushState();
    Painter::State& s = p.state();
    // The shift puts the area's top-left pixel at (0, 0) of the scratch page, so both buffers
    // index the same pixels.
    s.matrix = toPixels.then(Matrix{1, 0, 0, 1, -static_cast<double>(x0), -static_cast<double>(y0)});
    s.alpha = static_cast<float>(alpha);
    s.blend = BlendMode::Normal;
    if (const auto& f = object.filter()) {
        f->draw(object, p);
    } else {
        object.render(p);
    }
    p.popState();
    // Batched quads have not reached the renderer yet, and the read below would miss them.
    p.flush();
    SDL_Rect local{0, 0, area.w, area.h};
    bool read = SDL_RenderReadPixels(r, &local, SDL_PIXELFORMAT_ARGB8888, eraser.data(), area.w * 4) == 0;
    // Done before the result is looked at, so a failed read also leaves the right target current.
    p.popRenderTarget();
    // Back on this texture, with everything drawn into it before sent.
    read = read && SDL_RenderReadPixels(r, &area, SDL_PIXELFORMAT_ARGB8888, content.data(), area.w * 4) == 0;
    if (!read) {
        engineLog(std::string("render texture: cannot read pixels to erase: ") + SDL_GetError());
        return;
    }
    for (std::size_t i = 0; i < content.size(); ++i) {
        Uint32 e = eraser[i] >> 24;
        if (e == 0) continue;
        Uint32 a = content[i] >> 24;
        // Scales the alpha by what the eraser leaves, rounded to nearest: content 200 under eraser
        // 128 gives (200 * 127 + 127) / 255 = 100, and eraser 255 gives 0.
        a = (a * (255 - e) + 127) / 255;
        content[i] = (content[i] & 0x00FFFFFFu) | (a << 24);
    }
    // Only the area is written back; pixels outside it were never read.
    SDL_UpdateTexture(page.texture(), &area, content.data(), area.w * 4);
}

void RenderTexture::clear(std::uint32_t argb) {
    drawBundled([&] {
        SDL_Renderer* r = RenderContext::renderer();
        // Quads batched earlier in the bundle must go out first, or they would be drawn over the
        // cleared colour.
        painter().flush();
        Uint8 cr, cg, cb, ca;
        SDL_BlendMode blend;
        // Draw colour and blend mode belong to the renderer, which others share, so they are saved
        // here and put back after the clear.
        SDL_GetRenderDrawColor(r, &cr, &cg, &cb, &ca);
        SDL_GetRenderDrawBlendMode(r, &blend);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
        SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
        SDL_SetRenderDrawBlendMode(r, blend);
    });
}

std::vector<std::uint32_t> RenderTexture::readPixels() {
    std::vector<std::uint32_t> pixels;
    drawBundled([&] {
        TexturePage& page = *_texture->page();
        // Sends the open bundle's pending quads so that the pixels read include them.
        painter().flush();
        pixels.resize(static_cast<std::size_t>(page.width()) * page.height());
        if (SDL_RenderReadPixels(RenderContext::renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                 page.width() * 4) != 0) {
            // Drops the buffer already sized for the page, so that a failed read is not taken for
            // a transparent picture.
            pixels.clear();
        }
    });
    return pixels;
}

} // namespace engine
