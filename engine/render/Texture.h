#pragma once

#include "engine/display/Geometry.h"
#include "engine/render/AlphaRuns.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class LoadJob;
struct PreparedPicture;

// A picture the loader is reading: its job, and where the result lands once the job is done.
struct PictureOnLoader {
    std::shared_ptr<LoadJob> job;
    std::shared_ptr<PreparedPicture> picture;
};

// One texture in graphics memory. A page made from a PNG file keeps only its alpha once it is
// uploaded (for hit tests and the white silhouette a brightness filter adds) and reads the file
// again when it must be uploaded again (after the graphics context was lost); a page made from
// pixels in memory keeps them, as nothing else could make it again.
class TexturePage {
public:
    // Takes a copy of the surface's pixels (any format). Null on failure.
    static std::shared_ptr<TexturePage> fromSurface(SDL_Surface* surface);
    // A texture the renderer can draw into; its pixels are not kept.
    static std::shared_ptr<TexturePage> renderTarget(int width, int height);
    // A PNG file of that size, decoded the first time its pixels or texture are needed.
    static std::shared_ptr<TexturePage> deferredFile(std::string path, int width, int height);
    // The ARGB8888 pixels of a PNG file, decoded already, taken over (and freed) without a copy;
    // they are dropped once uploaded.
    static std::shared_ptr<TexturePage> adoptFileSurface(SDL_Surface* argb, std::string path);
    ~TexturePage();
    TexturePage(const TexturePage&) = delete;
    TexturePage& operator=(const TexturePage&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    bool isRenderTarget() const { return _target; }
    // Null for a render target, and for a file that cannot be decoded (logged). A file's pixels
    // dropped after the upload are decoded again.
    SDL_Surface* pixels();
    // False while a deferred file is still undecoded.
    bool isDecoded() const { return _decoded; }
    // A file the loader is still decoding (Texture::fromFileInBackground).
    bool isArriving() const { return _arrival.job != nullptr; }
    // While the screen is covered (RenderContext::holdBack), a page still arriving or waiting
    // for its upload is left out of the picture; otherwise drawing it waits for its pixels and
    // uploads what is left of them.
    bool heldBack() const;
    // Whether the decoded pixels are in memory now (a file's go once uploaded).
    bool holdsPixels() const { return _pixels != nullptr; }
    // The alpha (0 to 255) of one pixel, 255 for a render target or pixels that cannot be read.
    int alphaAt(int x, int y);

    // The texture for the current renderer, uploaded on first use (and again after a reset).
    SDL_Texture* texture();
    // Uploads up to `bytes` more of the pixels (whole rows, at least one); the bytes it sent.
    // A page whose texture is complete sends nothing.
    std::size_t uploadSome(std::size_t bytes);
    // Whether the renderer holds the whole picture.
    bool isUploaded() const { return _texture && _uploadedRows >= _height; }
    // The same shape in white, alpha kept, for additive brightness; null for render targets.
    SDL_Texture* silhouette();
    // Forgets the graphics-memory copies; the next use uploads them again.
    void dropDeviceTextures();
    // Replaces the pixels (a render target read back, a text field drawn again).
    void replacePixels(SDL_Surface* surface);
    // Bumped whenever a render target's content is lost; its owner redraws it.
    int generation() const { return _generation; }

    // An arriving page whose pixels are there takes them; true when it holds them now.
    bool collectArrival();
    // Marked while the page waits in RenderContext's upload queue.
    void setUploadQueued(bool queued) { _uploadQueued = queued; }
    // Marked when a covered picture left the page out: it goes to the renderer before pages
    // nobody has drawn yet.
    bool wanted() const { return _wanted; }

private:
    friend class Texture;
    friend class RenderContext;
    TexturePage() = default;
    void decode();
    // After an upload: keeps the alpha of a file's pixels and frees them.
    void dropFilePixels();
    // While a file's page is sent in parts: keeps the alpha of the rows sent and gives their
    // memory back, so the picture is not held twice until its last part.
    void releaseSentRows();
    std::string _file; // the PNG file the page is made of, if any
    PictureOnLoader _arrival; // the loader's job while it decodes the file
    bool _decoded = true;
    SDL_Surface* _pixels = nullptr;
    AlphaRuns _alpha; // a file's alpha once its pixels are dropped
    SDL_Texture* _texture = nullptr;
    SDL_Texture* _silhouette = nullptr;
    int _width = 0, _height = 0;
    int _uploadedRows = 0; // of a file's or pixels' texture, while it is sent in parts
    bool _uploadQueued = false;
    bool _wanted = false;
    bool _target = false;
    int _generation = 0;
};

// A PNG file made ready off the main thread: decoded to ARGB8888 pixels or, where decoding waits
// for the first use (headless), only its size read from the header. Owns its pixels.
struct PreparedPicture {
    PreparedPicture() = default;
    PreparedPicture(PreparedPicture&& other) noexcept { *this = std::move(other); }
    PreparedPicture& operator=(PreparedPicture&& other) noexcept;
    ~PreparedPicture();
    // Reads the file in one go; touches nothing else, so it may run on the loader's thread.
    static PreparedPicture read(const std::string& path, bool deferred);
    // Reads the file on the shared loader, decoding a few rows a step where the loader has no
    // thread of its own.
    static PictureOnLoader readOnLoader(const std::string& path);
    // The pixels, handed over to the caller.
    SDL_Surface* releasePixels();

    SDL_Surface* pixels = nullptr;
    int width = 0, height = 0; // a deferred picture's size
    bool deferred = false;
    std::string error; // why it cannot be read, when neither of the above
};

// A rectangular region of a page, measured in points (design units). `scale` is pixels per
// point: art rasterised at 2× has scale 2. A trimmed region sits inside a larger frame.
class Texture {
public:
    // The whole page as one texture.
    static std::shared_ptr<Texture> fromPage(std::shared_ptr<TexturePage> page, double scale = 1);
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, double scale = 1);
    // A PNG file; null (and a log line) when it cannot be read.
    static std::shared_ptr<Texture> fromFile(const std::string& path, double scale = 1);
    // A PNG file decoded on the loader while the frames go on (a window's big pictures): its
    // size comes from the file's header now, its pixels when the loader has them. Decoded at
    // once where the header cannot be read (logged as fromFile does); deferred headless.
    static std::shared_ptr<Texture> fromFileInBackground(const std::string& path, double scale = 1);
    // The same from a file read already (PreparedPicture::read); logs on the calling thread.
    static std::shared_ptr<Texture> fromPrepared(PreparedPicture prepared, const std::string& path,
                                                 double scale = 1);
    // A solid-colour texture, handy for tests and placeholders.
    static std::shared_ptr<Texture> solid(int width, int height, std::uint32_t argb, double scale = 1);
    // A sub-region of `parent`, in the parent's points. `frame` (optional) is the untrimmed
    // size and the region's offset in it: {−offsetX, −offsetY, frameWidth, frameHeight}.
    static std::shared_ptr<Texture> region(const std::shared_ptr<Texture>& parent, Rectangle regionPoints,
                                           const Rectangle* frame = nullptr);

    // Size in points (the frame's size when trimmed).
    double width() const { return _frame ? _frameRect.width : _region.width / _scale; }
    double height() const { return _frame ? _frameRect.height : _region.height / _scale; }
    double scale() const { return _scale; }
    const std::shared_ptr<TexturePage>& page() const { return _page; }
    // The region in page pixels.
    const Rectangle& pixelRegion() const { return _region; }
    // Where the region's pixels sit inside the texture's own point space.
    Rectangle contentRect() const;
    // What drawing the whole texture needs, worked out once: the region in the page's normalised
    // coordinates and the content rectangle in points.
    struct Quad {
        float uv[4]; // u0, v0, u1, v1
        float x, y, width, height;
    };
    const Quad& quad() const {
        // A texture's page and region never change, so once is enough.
        if (!_quadReady) cacheQuad();
        return _quad;
    }
    // The alpha (0 to 255) of the pixel under a point of the texture's own space: 0 outside its
    // pixels (a trimmed margin), 255 where no pixels are kept to look at (a render target).
    int alphaAt(double x, double y) const;

private:
    void cacheQuad() const;

    std::shared_ptr<TexturePage> _page;
    Rectangle _region;
    double _scale = 1;
    bool _frame = false;
    Rectangle _frameRect;
    mutable Quad _quad{};
    mutable bool _quadReady = false;
};

using TexturePtr = std::shared_ptr<Texture>;

// The renderer every texture uploads to. Set once by the application (or a test).
class RenderContext {
public:
    // What one frame may send to the renderer of queued pages: a 2048 × 2048 page takes four
    // frames, a few milliseconds each.
    static constexpr std::size_t UploadBytesPerFrame = 4u << 20;
    static SDL_Renderer* renderer();
    static void setRenderer(SDL_Renderer* r);
    // Whether the renderer does the custom blend equations (GPU renderers do, the software one not).
    static bool supportsCustomBlending();
    // The graphics context was lost: every page forgets its device texture.
    static void deviceReset();
    // Uploads every page that has no device texture (after a reset).
    static void uploadAll();
    // Pages waiting to be sent to the renderer a part at a time (uploadQueued), so that no frame
    // sends more than a budget. Pages drawn before their turn upload at once.
    static void queueUpload(const std::shared_ptr<TexturePage>& page);
    // Sends queued pages, oldest first, until `bytes` have gone; the bytes sent.
    static std::size_t uploadQueued(std::size_t bytes);
    // The size of the queued pages not complete yet, in bytes.
    static std::size_t queuedUploadBytes();
    // Pages still being decoded in the background.
    static std::size_t arrivingPages();
    // Whether pictures are still on their way to the renderer (arriving or queued): a screen
    // that is about to be revealed waits for none.
    static bool picturesPending() { return arrivingPages() > 0 || queuedUploadBytes() > 0; }
    // Whether pictures can be on their way at all: in a window, not headless (deferred decoding).
    static bool picturesArriveInBackground() { return !deferredDecoding() && renderer(); }
    // The frame's work for loading in a window: without a loader thread the loader's jobs run
    // here for a slice first (files of the asset store's loads too); then decoded pages take
    // their pixels and queued pages are sent up to the budget.
    static void pumpPictures();
    // What pumpPictures may send a frame: UploadBytesPerFrame, more (while the frame has time
    // for it) when a still picture covers the whole screen and a longer frame shows nothing.
    static void setUploadBudget(std::size_t bytes);
    // While the screen is covered (a curtain, the boot picture), pictures still arriving are
    // left out of the frame instead of waited for.
    static void setHoldBack(bool on);
    static bool holdBack();
    // The picture of the screen: the application begins each one, and the painter reports every
    // page it left out (see holdBack). A page left out is sent before the pages queued ahead of
    // it, and the picture is drawn again once it is there.
    static void beginPicture();
    static void leftOut(TexturePage& page);
    // Pictures begun so far, and whether the last one left nothing out.
    static std::uint64_t picturesDrawn();
    static bool lastPictureWhole();
    static void track(const std::shared_ptr<TexturePage>& page);
    static std::size_t livePages();
    // What one live page holds in memory, for the figures a benchmark prints.
    struct PageMemory {
        std::string file; // the PNG it is made of; empty for pixels made in memory and targets
        int width = 0, height = 0;
        bool target = false;
        std::size_t deviceBytes = 0; // its textures in the renderer (silhouette included)
        std::size_t pixelBytes = 0;  // decoded pixels held here
        std::size_t alphaBytes = 0;  // the alpha kept for hit tests
    };
    static std::vector<PageMemory> pageMemory();
    // When on, PNG files are decoded when first drawn rather than when loaded (headless runs,
    // which draw pixels only for screenshots). Sizes come from the file's header either way.
    static void setDeferredDecoding(bool on);
    static bool deferredDecoding();
};

} // namespace engine
