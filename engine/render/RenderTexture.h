#pragma once

#include "engine/display/BlendMode.h"
#include "engine/display/Geometry.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class DisplayObject;
class Painter;

// A texture that display objects are drawn into, shown with an Image like any other texture.
// Its content lives in graphics memory only: after the graphics context was lost, the restore
// callback (when there is one) runs at the next draw or clear to paint it again; otherwise it
// starts over transparent.
//
// Drawing blends the usual way, so a partly transparent pixel drawn where the texture is still
// transparent keeps its colour multiplied by its alpha, and shows darker than drawn directly.
// Opaque content, and coverage taken away by erasing, come out exact.
class RenderTexture {
public:
    // Size in points; `scale` is pixels per point.
    RenderTexture(double width, double height, double scale = 1);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
    static std::shared_ptr<RenderTexture> create(double width, double height, double scale = 1) {
        return std::make_shared<RenderTexture>(width, height, scale);
    }

    // The texture to show; its page is a render target.
    const TexturePtr& texture() const { return _texture; }
    double width() const { return _texture->width(); }
    double height() const { return _texture->height(); }
    double scale() const { return _texture->scale(); }

    // Draws the object with `matrix` (points of the object -> points of this texture), or with its
    // own transform when none is given, at `alpha` times its own. `mode` Auto takes the object's
    // mode, and Normal when that is Auto too. Erase takes coverage away on every renderer.
    void draw(const DisplayObject& object, const Matrix* matrix = nullptr, double alpha = 1,
              BlendMode mode = BlendMode::Auto);
    // Runs `fn`, whose draw calls share one switch of the render target.
    void drawBundled(const std::function<void()>& fn);
    // Fills the whole texture with one colour (0: transparent).
    void clear(std::uint32_t argb = 0);

    // Runs when the content was lost, before the next draw or clear; it usually draws it again.
    void setRestoreCallback(std::function<void()> callback) { _restore = std::move(callback); }
    // Restores the content now if it was lost (the callback, else a transparent clear). Drawing
    // does this by itself; call it to bring a texture back that nothing draws into.
    void restoreIfLost();

    // Reads the content back (ARGB8888, row by row); empty when it cannot be read.
    std::vector<std::uint32_t> readPixels();

private:
    // The page's device texture, restored first when its content was lost.
    SDL_Texture* prepare();
    void drawNow(const DisplayObject& object, const Matrix* matrix, double alpha, BlendMode mode);
    // Erase without custom blending: renders the eraser alone and takes its alpha out on the CPU.
    void eraseOnCpu(const DisplayObject& object, const Matrix& matrix, double alpha);
    // Points of this texture -> its pixels.
    Matrix projection() const;
    Painter& painter();

    TexturePtr _texture;
    std::unique_ptr<Painter> _painter;
    std::shared_ptr<TexturePage> _scratch;
    std::function<void()> _restore;
    int _generation = 0;
    int _bundleDepth = 0;
    bool _restoring = false;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

} // namespace engine
