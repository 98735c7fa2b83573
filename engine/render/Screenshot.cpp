#include "engine/render/Screenshot.h"

#include "engine/core/EngineLog.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

Pixels readScreen(SDL_Renderer* renderer) {
    Pixels out;
    if (!renderer) {
        engineLog("screenshot: no renderer");
        return out;
    }
    int w = 0, h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    } else if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
        w = h = 0;
    }
    if (w <= 0 || h <= 0) {
        engineLog(std::string("screenshot: no picture to read: ") + SDL_GetError());
        return out;
    }
    out.argb.resize(static_cast<std::size_t>(w) * h);
    // The whole target, whatever viewport was set for drawing.
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    bool partial = viewport.x != 0 || viewport.y != 0 || viewport.w != w || viewport.h != h;
    if (partial) SDL_RenderSetViewport(renderer, nullptr);
    int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.argb.data(), w * 4);
    if (partial) SDL_RenderSetViewport(renderer, &viewport);
    if (read != 0) {
        engineLog(std::string("screenshot: cannot read pixels: ") + SDL_GetError());
        out.argb.clear();
        return out;
    }
    out.width = w;
    out.height = h;
    return out;
}

bool saveScreenshot(SDL_Renderer* renderer, const std::string& path) {
    Pixels pixels = readScreen(renderer);
    if (pixels.argb.empty()) return false;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(pixels.argb.data(), pixels.width, pixels.height, 32,
                                                           pixels.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) {
        engineLog(std::string("screenshot: cannot make a surface: ") + SDL_GetError());
        return false;
    }
    bool ok = IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) engineLog("screenshot: cannot write " + path + ": " + IMG_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

} // namespace engine
