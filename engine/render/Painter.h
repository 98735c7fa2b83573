#pragma once

#include "engine/display/BlendMode.h"
#include "engine/display/Geometry.h"

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class DisplayObject;
class Image;
class Texture;
class TexturePage;

// Walks the display tree and turns it into triangle batches: consecutive quads that share a
// texture and blend mode go to the renderer in one SDL_RenderGeometry call.
class Painter {
public:
    struct State {
        Matrix matrix; // local space -> target pixels
        float alpha = 1;
        BlendMode blend = BlendMode::Normal;
        float brightness = 0;                  // added to every colour channel (0..1)
        float tintR = 1, tintG = 1, tintB = 1; // multiplied into every colour channel
    };
    struct Stats {
        int drawCalls = 0;
        int quads = 0;
    };

    explicit Painter(SDL_Renderer* renderer);

    // When false, batches are built and counted but nothing reaches the renderer (headless
    // frames without a screenshot).
    void setRasterize(bool on) {
        _rasterize = on;
        _tileLargeQuads = on && _softwareRenderer;
    }
    bool rasterizes() const { return _rasterize && _renderer; }
    SDL_Renderer* renderer() const { return _renderer; }

    // Starts a frame into the current render target; `projection` maps stage units to pixels.
    void begin(const Matrix& projection);
    // Sends what is batched.
    void finish() { flush(); }
    // The projection the frame began with (stage units -> target pixels).
    const Matrix& projection() const { return _projection; }

    // Offscreen drawing: sends what is batched, remembers the renderer's target with its viewport
    // and clip, and makes `target` current (whole texture, no clip). `popRenderTarget` sends what
    // was drawn into it and brings the previous target back. Pairs nest.
    void pushRenderTarget(SDL_Texture* target);
    void popRenderTarget();

    // Draws an object with its transform, alpha, blend mode and filter (invisible ones are skipped).
    void drawObject(const DisplayObject& object);
    // Draws a container's children in order: the way a sprite draws them, with the images
    // among them on the fast path.
    void drawChildren(const std::vector<std::shared_ptr<DisplayObject>>& children);

    State& state() { return _state; }
    void pushState() { _stack.push_back(_state); }
    void popState() {
        _state = _stack.back();
        _stack.pop_back();
    }

    // A solid rectangle in the current local space.
    void drawRect(const Rectangle& rect, std::uint32_t rgb);
    // `source` (in the texture's points) of `texture`, stretched over `dest` (local space).
    void drawTexture(const Texture& texture, const Rectangle& source, const Rectangle& dest,
                     std::uint32_t rgb = 0xFFFFFF);
    // The whole texture at its own size with its top-left at (x, y).
    void drawTexture(const Texture& texture, double x = 0, double y = 0, std::uint32_t rgb = 0xFFFFFF);

    void flush();
    const Stats& stats() const { return _stats; }
    void resetStats() { _stats = {}; }

    // SDL's blend mode for ours, falling back to the nearest standard one where the renderer
    // cannot do the exact equation.
    static SDL_BlendMode sdlBlendMode(BlendMode mode);

private:
    // `key` identifies the batch (a texture page, or null for solid colour); `texture` is what
    // the renderer gets, null when nothing is rasterised.
    // A large unrotated textured quad, drawn at once as a rectangle copy.
    void copyRect(SDL_Texture* texture, const Point corners[4], const float uv[4], SDL_Color color,
                  SDL_BlendMode blend);
    // One piece of a quad, into the batch.
    void addPiece(const void* key, SDL_Texture* texture, const Point corners[4], const float uv[4],
                  SDL_Color color, SDL_BlendMode blend);
    void addQuad(const void* key, SDL_Texture* texture, const Point corners[4], const float uv[4],
                 SDL_Color color, SDL_BlendMode blend);
    // Room for at least one more quad in the vertex and index buffers: they grow, or what they
    // hold is sent.
    void makeRoom();
    // Sends what is batched; the next quads may go on in the same batch.
    void sendBatch();
    // The page region `uv` (normalised) over `dest` (local space), with the brightness quad.
    void addTextureQuads(TexturePage* page, const Rectangle& dest, const float uv[4], std::uint32_t rgb);
    SDL_Color stateColor(std::uint32_t rgb, float brightness) const;
    // Whether the state adds no brightness or tint, so images may take the fast path.
    bool plainState() const {
        return _state.brightness == 0 && _state.tintR == 1 && _state.tintG == 1 && _state.tintB == 1;
    }
    // What the fast path takes from the state, read once for a run of siblings.
    struct Parent {
        Matrix matrix;
        float alpha;
        BlendMode blend;
    };
    Parent parent() const { return {_state.matrix, _state.alpha, _state.blend}; }
    // The common case: an image with no filter in a state with no brightness or tint, its quad
    // worked out in one go from its transform and the parent's, straight into the batch.
    void drawPlainImage(const Image& image, const Parent& parent);

    struct SavedTarget {
        SDL_Texture* target;
        SDL_Rect viewport;
        SDL_Rect clip;
        bool clipped;
    };

    // The largest edge, in pixels, that SDL's software rasteriser draws in one piece.
    static constexpr float kTile = 256;
    // The most quads sent in one call: their vertices (80 bytes a quad) stay in the cache until
    // the renderer reads them.
    static constexpr int kBatchQuads = 1024;
    // How many siblings ahead the fields of the next images are asked for.
    static constexpr std::size_t kPrefetchAhead = 16;

    SDL_Renderer* _renderer;
    bool _rasterize = true;
    // Only the software renderer needs large quads cut up; GPU renderers draw them whole.
    bool _softwareRenderer = true;
    // Large quads are cut up now: the software renderer draws pixels this frame.
    bool _tileLargeQuads = true;
    Matrix _projection;
    State _state;
    std::vector<State> _stack;
    std::vector<SavedTarget> _targets;
    // The batch: `_quads` quads of four vertices. Every batch is made of quads, so the index
    // buffer is the same pattern each time and only grows.
    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    int _quads = 0;
    int _capacity = 0; // quads the buffers hold
    // Pixels -> normalised coordinates for the last page size seen.
    int _uvPageWidth = 0, _uvPageHeight = 0;
    double _uvScaleX = 0, _uvScaleY = 0;
    const void* _batchKey = nullptr;
    SDL_Texture* _batchTexture = nullptr;
    SDL_BlendMode _batchBlend = SDL_BLENDMODE_BLEND;
    Stats _stats;
};

} // namespace engine
