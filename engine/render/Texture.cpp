#include "engine/render/Texture.h"

#include "engine/core/EngineLog.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>

namespace engine {

namespace {
SDL_Renderer* gRenderer = nullptr;
int gCustomBlending = -1; // unknown until asked

std::vector<std::weak_ptr<TexturePage>>& pages() {
    static std::vector<std::weak_ptr<TexturePage>> p;
    return p;
}
} // namespace

SDL_Renderer* RenderContext::renderer() { return gRenderer; }

void RenderContext::setRenderer(SDL_Renderer* r) {
    if (r != gRenderer) {
        // Textures belong to one renderer; the new one gets fresh uploads.
        for (auto& w : pages()) {
            if (auto p = w.lock()) p->dropDeviceTextures();
        }
    }
    gRenderer = r;
    gCustomBlending = -1;
}

bool RenderContext::supportsCustomBlending() {
    if (gCustomBlending < 0) {
        gCustomBlending = 0;
        if (gRenderer) {
            SDL_BlendMode erase = SDL_ComposeCustomBlendMode(
                SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
            SDL_BlendMode old;
            SDL_GetRenderDrawBlendMode(gRenderer, &old);
            gCustomBlending = SDL_SetRenderDrawBlendMode(gRenderer, erase) == 0 ? 1 : 0;
            SDL_SetRenderDrawBlendMode(gRenderer, old);
        }
    }
    return gCustomBlending == 1;
}

void RenderContext::deviceReset() {
    for (auto& w : pages()) {
        if (auto p = w.lock()) p->dropDeviceTextures();
    }
}

void RenderContext::uploadAll() {
    for (auto& w : pages()) {
        if (auto p = w.lock()) p->texture();
    }
}

void RenderContext::track(const std::shared_ptr<TexturePage>& page) {
    auto& p = pages();
    std::erase_if(p, [](const std::weak_ptr<TexturePage>& w) { return w.expired(); });
    p.push_back(page);
}

std::size_t RenderContext::livePages() {
    auto& p = pages();
    return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [](auto& w) { return !w.expired(); }));
}

// ---- TexturePage ----

std::shared_ptr<TexturePage> TexturePage::fromSurface(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copy) {
        engineLog(std::string("texture: cannot convert pixels: ") + SDL_GetError());
        return nullptr;
    }
    std::shared_ptr<TexturePage> page(new TexturePage());
    page->_pixels = copy;
    page->_width = copy->w;
    page->_height = copy->h;
    RenderContext::track(page);
    return page;
}

std::shared_ptr<TexturePage> TexturePage::renderTarget(int width, int height) {
    std::shared_ptr<TexturePage> page(new TexturePage());
    page->_width = std::max(1, width);
    page->_height = std::max(1, height);
    page->_target = true;
    RenderContext::track(page);
    return page;
}

TexturePage::~TexturePage() {
    dropDeviceTextures();
    if (_pixels) SDL_FreeSurface(_pixels);
}

SDL_Texture* TexturePage::texture() {
    if (_texture || !gRenderer) return _texture;
    if (_target) {
        _texture =
            SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _width, _height);
        ++_generation;
        if (_texture) {
            // A new target starts transparent.
            SDL_Texture* old = SDL_GetRenderTarget(gRenderer);
            SDL_SetRenderTarget(gRenderer, _texture);
            SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 0);
            SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_NONE);
            SDL_RenderClear(gRenderer);
            SDL_SetRenderTarget(gRenderer, old);
        }
    } else if (_pixels) {
        _texture = SDL_CreateTextureFromSurface(gRenderer, _pixels);
    }
    if (!_texture) {
        engineLog(std::string("texture: cannot create: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
    return _texture;
}

SDL_Texture* TexturePage::silhouette() {
    if (_silhouette || !gRenderer || !_pixels) return _silhouette;
    SDL_Surface* white = SDL_ConvertSurfaceFormat(_pixels, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!white) return nullptr;
    SDL_LockSurface(white);
    for (int y = 0; y < white->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(white->pixels) + y * white->pitch);
        for (int x = 0; x < white->w; ++x)
            row[x] |= 0x00FFFFFFu;
    }
    SDL_UnlockSurface(white);
    _silhouette = SDL_CreateTextureFromSurface(gRenderer, white);
    SDL_FreeSurface(white);
    if (_silhouette) SDL_SetTextureScaleMode(_silhouette, SDL_ScaleModeLinear);
    return _silhouette;
}

void TexturePage::dropDeviceTextures() {
    if (_texture) SDL_DestroyTexture(_texture);
    if (_silhouette) SDL_DestroyTexture(_silhouette);
    _texture = _silhouette = nullptr;
}

void TexturePage::replacePixels(SDL_Surface* surface) {
    SDL_Surface* copy = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!copy) return;
    if (_pixels) SDL_FreeSurface(_pixels);
    _pixels = copy;
    if (_silhouette) SDL_DestroyTexture(_silhouette);
    _silhouette = nullptr;
    if (_texture && copy->w == _width && copy->h == _height) {
        SDL_UpdateTexture(_texture, nullptr, copy->pixels, copy->pitch);
    } else {
        if (_texture) SDL_DestroyTexture(_texture);
        _texture = nullptr;
        _width = copy->w;
        _height = copy->h;
    }
}

// ---- Texture ----

std::shared_ptr<Texture> Texture::fromPage(std::shared_ptr<TexturePage> page, double scale) {
    if (!page) return nullptr;
    auto t = std::make_shared<Texture>();
    t->_region = {0, 0, static_cast<double>(page->width()), static_cast<double>(page->height())};
    t->_page = std::move(page);
    t->_scale = scale > 0 ? scale : 1;
    return t;
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, double scale) {
    return fromPage(TexturePage::fromSurface(surface), scale);
}

std::shared_ptr<Texture> Texture::fromFile(const std::string& path, double scale) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        engineLog("texture: cannot read " + path + ": " + IMG_GetError());
        return nullptr;
    }
    auto t = fromSurface(s, scale);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::solid(int width, int height, std::uint32_t argb, double scale) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, argb);
    auto t = fromSurface(s, scale);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::region(const std::shared_ptr<Texture>& parent, Rectangle r,
                                         const Rectangle* frame) {
    if (!parent) return nullptr;
    auto t = std::make_shared<Texture>();
    t->_page = parent->_page;
    t->_scale = parent->_scale;
    Rectangle content = parent->contentRect();
    // Points of the parent's space -> pixels of the page.
    t->_region = {parent->_region.x + (r.x - content.x) * t->_scale,
                  parent->_region.y + (r.y - content.y) * t->_scale, r.width * t->_scale,
                  r.height * t->_scale};
    if (frame) {
        t->_frame = true;
        t->_frameRect = *frame;
    }
    return t;
}

Rectangle Texture::contentRect() const {
    double w = _region.width / _scale, h = _region.height / _scale;
    if (!_frame) return {0, 0, w, h};
    return {-_frameRect.x, -_frameRect.y, w, h};
}

} // namespace engine
