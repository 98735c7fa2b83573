#include "engine/render/Painter.h"

#include "engine/display/DisplayObject.h"
#include "engine/display/Image.h"
#include "engine/render/Filter.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

Painter::Painter(SDL_Renderer* renderer) : _renderer(renderer) {
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0)
        _softwareRenderer = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    setRasterize(_rasterize);
}

void Painter::begin(const Matrix& projection) {
    _projection = projection;
    _state = State{};
    _state.matrix = projection;
    _stack.clear();
}

void Painter::pushRenderTarget(SDL_Texture* target) {
    flush();
    SavedTarget saved{};
    if (_renderer) {
        saved.target = SDL_GetRenderTarget(_renderer);
        SDL_RenderGetViewport(_renderer, &saved.viewport);
        SDL_RenderGetClipRect(_renderer, &saved.clip);
        saved.clipped = SDL_RenderIsClipEnabled(_renderer) == SDL_TRUE;
        SDL_SetRenderTarget(_renderer, target);
    }
    _targets.push_back(saved);
}

void Painter::popRenderTarget() {
    if (_targets.empty()) return;
    flush();
    SavedTarget saved = _targets.back();
    _targets.pop_back();
    if (!_renderer) return;
    SDL_SetRenderTarget(_renderer, saved.target);
    // Going back to the window restores its viewport by itself; a texture target starts whole.
    if (saved.target) {
        SDL_RenderSetViewport(_renderer, &saved.viewport);
        SDL_RenderSetClipRect(_renderer, saved.clipped ? &saved.clip : nullptr);
    }
}

namespace {
Uint8 toByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

// Inlined into the loop over siblings, where most images are drawn.
[[gnu::always_inline]] inline void Painter::drawPlainImage(const Image& image, const Parent& parent) {
    const Texture* texture = image.texture().get();
    TexturePage* page = texture ? texture->page().get() : nullptr;
    // A page already in the batch was not held back when it joined it, this frame.
    if (!page) return;
    if (page != _batchKey && page->heldBack()) {
        RenderContext::leftOut(*page);
        return;
    }
    // The image's transform, then the parent's, in double (a deep tree keeps its precision); the
    // corners in float, as the vertices take them.
    const Matrix& l = image.transformationMatrix();
    const Matrix& p = parent.matrix;
    const auto a = static_cast<float>(l.a * p.a + l.b * p.c), b = static_cast<float>(l.a * p.b + l.b * p.d);
    const auto c = static_cast<float>(l.c * p.a + l.d * p.c), d = static_cast<float>(l.c * p.b + l.d * p.d);
    const auto tx = static_cast<float>(l.tx * p.a + l.ty * p.c + p.tx);
    const auto ty = static_cast<float>(l.tx * p.b + l.ty * p.d + p.ty);
    const Texture::Quad& q = texture->quad();
    const float x0 = tx + a * q.x + c * q.y, y0 = ty + b * q.x + d * q.y;
    const float ax = a * q.width, ay = b * q.width, bx = c * q.height, by = d * q.height;
    const float alpha = parent.alpha * static_cast<float>(image.alpha());
    const BlendMode mode = image.blendMode() != BlendMode::Auto ? image.blendMode() : parent.blend;
    const SDL_BlendMode blend =
        mode == BlendMode::Normal || mode == BlendMode::Auto ? SDL_BLENDMODE_BLEND : sdlBlendMode(mode);
    const std::uint8_t* rgb = image.colorBytes();
    const SDL_Color color{rgb[0], rgb[1], rgb[2], toByte(alpha)};
    if (_tileLargeQuads && (ax * ax + ay * ay > kTile * kTile || bx * bx + by * by > kTile * kTile)) {
        // Too large for the software rasteriser in one piece: the general way, which cuts it up.
        const Point corners[4] = {
            {x0, y0}, {x0 + ax, y0 + ay}, {x0 + bx, y0 + by}, {x0 + ax + bx, y0 + ay + by}};
        addQuad(page, rasterizes() ? page->texture() : nullptr, corners, q.uv, color, blend);
        return;
    }
    ++_stats.quads;
    if (page != _batchKey || blend != _batchBlend) {
        flush();
        _batchKey = page;
        _batchTexture = rasterizes() ? page->texture() : nullptr;
        _batchBlend = blend;
    }
    if (_quads == _capacity) makeRoom();
    // Everything is worked out before the first store: the colour's bytes may alias anything, so
    // a value read after a store would be read again from memory.
    const float u0 = q.uv[0], v0 = q.uv[1], u1 = q.uv[2], v1 = q.uv[3];
    SDL_Vertex* v = _vertices.data() + static_cast<std::size_t>(_quads) * 4;
    v[0] = {{x0, y0}, color, {u0, v0}};
    v[1] = {{x0 + ax, y0 + ay}, color, {u1, v0}};
    v[2] = {{x0 + bx, y0 + by}, color, {u0, v1}};
    v[3] = {{x0 + ax + bx, y0 + ay + by}, color, {u1, v1}};
    ++_quads;
}

void Painter::drawObject(const DisplayObject& o) {
    const DisplayObject::DrawKind kind = o.drawKind();
    if (kind == DisplayObject::DrawKind::Skipped) return;
    if (kind == DisplayObject::DrawKind::PlainImage && plainState()) {
        drawPlainImage(static_cast<const Image&>(o), parent());
        return;
    }
    // Kept on the C++ stack rather than the state stack: the same save and restore, cheaper.
    const State saved = _state;
    _state.matrix = o.transformationMatrix().then(saved.matrix);
    _state.alpha *= static_cast<float>(o.alpha());
    if (o.blendMode() != BlendMode::Auto) _state.blend = o.blendMode();
    if (const auto& f = o.filter()) {
        f->draw(o, *this);
    } else {
        o.render(*this);
    }
    _state = saved;
}

void Painter::drawChildren(const std::vector<std::shared_ptr<DisplayObject>>& children) {
    if (!plainState()) {
        for (const auto& c : children)
            drawObject(*c);
        return;
    }
    // The state is the same for every child: what images need of it is read once.
    const Parent here = parent();
    const std::size_t n = children.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Siblings lie apart in memory; asking for one a few places ahead hides the wait for it.
        if (i + kPrefetchAhead < n) {
            const auto* ahead = static_cast<const char*>(children[i + kPrefetchAhead]->drawFields());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const DisplayObject& o = *children[i];
        switch (o.drawKind()) {
        case DisplayObject::DrawKind::Skipped:
            break;
        case DisplayObject::DrawKind::PlainImage:
            drawPlainImage(static_cast<const Image&>(o), here);
            break;
        case DisplayObject::DrawKind::General:
            drawObject(o);
            break;
        }
    }
}

SDL_Color Painter::stateColor(std::uint32_t rgb, float brightness) const {
    Uint8 alpha = toByte(_state.alpha);
    if (rgb == 0xFFFFFF && brightness == 0 && _state.tintR == 1 && _state.tintG == 1 && _state.tintB == 1) {
        return {255, 255, 255, alpha};
    }
    auto channel = [&](int shift, float tint) {
        return toByte(((rgb >> shift) & 0xFF) / 255.0f * tint + brightness);
    };
    return {channel(16, _state.tintR), channel(8, _state.tintG), channel(0, _state.tintB), alpha};
}

void Painter::drawRect(const Rectangle& r, std::uint32_t rgb) {
    const Matrix& m = _state.matrix;
    Point c[4] = {m.transform(r.x, r.y), m.transform(r.right(), r.y), m.transform(r.x, r.bottom()),
                  m.transform(r.right(), r.bottom())};
    static const float uv[4] = {0, 0, 0, 0};
    addQuad(nullptr, nullptr, c, uv, stateColor(rgb, _state.brightness), sdlBlendMode(_state.blend));
}

void Painter::drawTexture(const Texture& texture, double x, double y, std::uint32_t rgb) {
    TexturePage* page = texture.page().get();
    if (!page) return;
    if (page->width() != _uvPageWidth || page->height() != _uvPageHeight) {
        _uvPageWidth = page->width();
        _uvPageHeight = page->height();
        _uvScaleX = 1.0 / _uvPageWidth;
        _uvScaleY = 1.0 / _uvPageHeight;
    }
    // The whole region: its pixels map straight to normalised coordinates.
    Rectangle content = texture.contentRect();
    const Rectangle& px = texture.pixelRegion();
    const float uv[4] = {static_cast<float>(px.x * _uvScaleX), static_cast<float>(px.y * _uvScaleY),
                         static_cast<float>(px.right() * _uvScaleX),
                         static_cast<float>(px.bottom() * _uvScaleY)};
    addTextureQuads(page, {x + content.x, y + content.y, content.width, content.height}, uv, rgb);
}

void Painter::drawTexture(const Texture& t, const Rectangle& src, const Rectangle& dest, std::uint32_t rgb) {
    TexturePage* page = t.page().get();
    if (!page) return;
    // Source points -> page pixels -> normalised coordinates.
    const Rectangle& px = t.pixelRegion();
    Rectangle content = t.contentRect();
    double s = t.scale();
    float u0 = static_cast<float>((px.x + (src.x - content.x) * s) / page->width());
    float v0 = static_cast<float>((px.y + (src.y - content.y) * s) / page->height());
    float u1 = static_cast<float>((px.x + (src.right() - content.x) * s) / page->width());
    float v1 = static_cast<float>((px.y + (src.bottom() - content.y) * s) / page->height());
    const float uv[4] = {u0, v0, u1, v1};
    addTextureQuads(page, dest, uv, rgb);
}

void Painter::addTextureQuads(TexturePage* page, const Rectangle& dest, const float uv[4],
                              std::uint32_t rgb) {
    if (dest.width == 0 || dest.height == 0) return;
    if (page->heldBack()) {
        RenderContext::leftOut(*page);
        return;
    }
    // One corner and the two edges leaving it: the others follow by adding.
    const Matrix& m = _state.matrix;
    Point c[4];
    c[0] = m.transform(dest.x, dest.y);
    double ax = m.a * dest.width, ay = m.b * dest.width, bx = m.c * dest.height, by = m.d * dest.height;
    c[1] = {c[0].x + ax, c[0].y + ay};
    c[2] = {c[0].x + bx, c[0].y + by};
    c[3] = {c[1].x + bx, c[1].y + by};
    // Batches are keyed by the page, so they are the same whether or not pixels are drawn.
    SDL_Texture* tex = rasterizes() ? page->texture() : nullptr;
    addQuad(page, tex, c, uv, stateColor(rgb, 0), sdlBlendMode(_state.blend));
    if (_state.brightness > 0) {
        // Brightness adds a constant to every covered pixel: the white silhouette, added on top.
        SDL_Texture* white = rasterizes() ? page->silhouette() : nullptr;
        Uint8 level = toByte(_state.brightness);
        SDL_Color add{level, level, level, toByte(_state.alpha)};
        addQuad(reinterpret_cast<const char*>(page) + 1, white, c, uv, add, SDL_BLENDMODE_ADD);
    }
}

void Painter::makeRoom() {
    // A long batch goes out in parts, each sent while its vertices are still in the cache.
    if (_capacity >= kBatchQuads) {
        sendBatch();
        return;
    }
    int quads = std::min(kBatchQuads, std::max(256, _quads * 2));
    _capacity = quads;
    _vertices.resize(static_cast<std::size_t>(quads) * 4);
    _indices.reserve(static_cast<std::size_t>(quads) * 6);
    for (int q = static_cast<int>(_indices.size() / 6); q < quads; ++q) {
        int base = q * 4;
        const int quad[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
        _indices.insert(_indices.end(), quad, quad + 6);
    }
}

void Painter::addQuad(const void* key, SDL_Texture* texture, const Point c[4], const float uv[4],
                      SDL_Color color, SDL_BlendMode blend) {
    // SDL's software renderer overflows its fixed-point triangle set-up on large triangles (it
    // draws streaks, or crashes), so a quad larger than a tile on screen goes as a grid of
    // smaller ones; the mapping stays exactly linear.
    constexpr double Tile = kTile;
    const double du = (c[1].x - c[0].x) * (c[1].x - c[0].x) + (c[1].y - c[0].y) * (c[1].y - c[0].y);
    const double dv = (c[2].x - c[0].x) * (c[2].x - c[0].x) + (c[2].y - c[0].y) * (c[2].y - c[0].y);
    ++_stats.quads;
    if (!_tileLargeQuads || (du <= Tile * Tile && dv <= Tile * Tile)) {
        addPiece(key, texture, c, uv, color, blend);
        return;
    }
    // A large textured quad that is neither rotated nor skewed is copied as a rectangle, which
    // the software renderer draws exactly.
    if (texture && c[1].y == c[0].y && c[2].x == c[0].x) {
        copyRect(texture, c, uv, color, blend);
        return;
    }
    const int nu = std::clamp(static_cast<int>(std::ceil(std::sqrt(du) / Tile)), 1, 64);
    const int nv = std::clamp(static_cast<int>(std::ceil(std::sqrt(dv) / Tile)), 1, 64);
    // Inner grid points sit on whole pixels, where neighbouring pieces meet without a seam.
    auto at = [&](int i, int j) {
        const double fu = static_cast<double>(i) / nu, fv = static_cast<double>(j) / nv;
        Point p{c[0].x + (c[1].x - c[0].x) * fu + (c[2].x - c[0].x) * fv,
                c[0].y + (c[1].y - c[0].y) * fu + (c[2].y - c[0].y) * fv};
        if (i > 0 && i < nu) p.x = std::floor(p.x);
        if (j > 0 && j < nv) p.y = std::floor(p.y);
        return p;
    };
    for (int j = 0; j < nv; ++j) {
        const double v0 = static_cast<double>(j) / nv, v1 = static_cast<double>(j + 1) / nv;
        for (int i = 0; i < nu; ++i) {
            const double u0 = static_cast<double>(i) / nu, u1 = static_cast<double>(i + 1) / nu;
            const Point piece[4] = {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)};
            const float pieceUv[4] = {static_cast<float>(uv[0] + (uv[2] - uv[0]) * u0),
                                      static_cast<float>(uv[1] + (uv[3] - uv[1]) * v0),
                                      static_cast<float>(uv[0] + (uv[2] - uv[0]) * u1),
                                      static_cast<float>(uv[1] + (uv[3] - uv[1]) * v1)};
            addPiece(key, texture, piece, pieceUv, color, blend);
        }
    }
}

void Painter::copyRect(SDL_Texture* texture, const Point c[4], const float uv[4], SDL_Color color,
                       SDL_BlendMode blend) {
    flush();
    ++_stats.drawCalls;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect src{static_cast<int>(std::lround(std::min(uv[0], uv[2]) * tw)),
                       static_cast<int>(std::lround(std::min(uv[1], uv[3]) * th)),
                       static_cast<int>(std::lround(std::abs(uv[2] - uv[0]) * tw)),
                       static_cast<int>(std::lround(std::abs(uv[3] - uv[1]) * th))};
    // The corners may come mirrored: the rectangle is their extent, the mirroring a flip.
    // Edges on whole pixels, cut down as the software triangle rasteriser cuts its corners, so
    // the rectangle meets neighbouring quads (the slices of a scale-9) without a gap or overlap.
    const double x0 = std::floor(std::min(c[0].x, c[1].x)), x1 = std::floor(std::max(c[0].x, c[1].x));
    const double y0 = std::floor(std::min(c[0].y, c[2].y)), y1 = std::floor(std::max(c[0].y, c[2].y));
    const SDL_FRect dest{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                         static_cast<float>(y1 - y0)};
    int flip = SDL_FLIP_NONE;
    if ((c[1].x < c[0].x) != (uv[2] < uv[0])) flip |= SDL_FLIP_HORIZONTAL;
    if ((c[2].y < c[0].y) != (uv[3] < uv[1])) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopyExF(_renderer, texture, &src, &dest, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
}

void Painter::addPiece(const void* key, SDL_Texture* texture, const Point c[4], const float uv[4],
                       SDL_Color color, SDL_BlendMode blend) {
    if (key != _batchKey || blend != _batchBlend) {
        flush();
        _batchKey = key;
        _batchTexture = texture;
        _batchBlend = blend;
    }
    if (_quads == _capacity) makeRoom();
    SDL_Vertex* v = _vertices.data() + static_cast<std::size_t>(_quads) * 4;
    v[0] = {{static_cast<float>(c[0].x), static_cast<float>(c[0].y)}, color, {uv[0], uv[1]}};
    v[1] = {{static_cast<float>(c[1].x), static_cast<float>(c[1].y)}, color, {uv[2], uv[1]}};
    v[2] = {{static_cast<float>(c[2].x), static_cast<float>(c[2].y)}, color, {uv[0], uv[3]}};
    v[3] = {{static_cast<float>(c[3].x), static_cast<float>(c[3].y)}, color, {uv[2], uv[3]}};
    ++_quads;
}

void Painter::sendBatch() {
    if (_quads == 0) return;
    ++_stats.drawCalls;
    // A page that could not be uploaded draws nothing rather than a white box.
    if (rasterizes() && (_batchTexture || !_batchKey)) {
        if (_batchTexture) {
            SDL_SetTextureBlendMode(_batchTexture, _batchBlend);
        } else {
            SDL_SetRenderDrawBlendMode(_renderer, _batchBlend);
        }
        SDL_RenderGeometry(_renderer, _batchTexture, _vertices.data(), _quads * 4, _indices.data(),
                           _quads * 6);
    }
    _quads = 0;
}

void Painter::flush() {
    if (_quads == 0) return;
    sendBatch();
    // The next quad starts a batch of its own: a page freed since may come back at the same
    // address with another SDL texture.
    _batchKey = nullptr;
    _batchTexture = nullptr;
}

SDL_BlendMode Painter::sdlBlendMode(BlendMode mode) {
    // The common case, without asking the renderer about custom blending.
    if (mode == BlendMode::Normal || mode == BlendMode::Auto) return SDL_BLENDMODE_BLEND;
    bool custom = RenderContext::supportsCustomBlending();
    switch (mode) {
    case BlendMode::None:
        return SDL_BLENDMODE_NONE;
    case BlendMode::Add:
        return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply:
        return SDL_BLENDMODE_MUL;
    case BlendMode::Screen:
        return custom
                   ? SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                                SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD)
                   : SDL_BLENDMODE_ADD;
    case BlendMode::Erase:
        // Colours are not premultiplied: erasing only takes coverage away, the colour stays.
        return custom
                   ? SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
                                                SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                                SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD)
                   : SDL_BLENDMODE_MOD;
    case BlendMode::Below:
        return custom
                   ? SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA, SDL_BLENDFACTOR_ONE,
                                                SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA,
                                                SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD)
                   : SDL_BLENDMODE_BLEND;
    case BlendMode::Auto:
    case BlendMode::Normal:
        return SDL_BLENDMODE_BLEND;
    }
    return SDL_BLENDMODE_BLEND;
}

} // namespace engine
