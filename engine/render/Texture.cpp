#include "engine/render/Texture.h"

#include "engine/core/EngineLog.h"
#include "engine/core/LoadWorker.h"
#include "engine/display/DisplayObject.h"
#include "engine/render/ImagePrefetch.h"
#include "engine/render/PngDecoder.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <utility>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine {

namespace {
SDL_Renderer* gRenderer = nullptr;
int gCustomBlending = -1; // unknown until asked
bool gDeferredDecoding = false;

std::vector<std::weak_ptr<TexturePage>>& pages() {
    static std::vector<std::weak_ptr<TexturePage>> p;
    return p;
}

// Headless runs decode a picture only where a touch needs its alpha (or a screenshot its
// pixels), and a level started again makes new pages of the same files: the alpha of the files
// decoded last is kept, so that a new page of an unchanged file answers hit tests without
// decoding the whole file again.
class RecentAlpha {
public:
    // The alpha of the file as it was when kept; null when it is not kept or changed since.
    const AlphaRuns* find(const std::string& path, int width, int height) {
        const Stamp now = stamp(path);
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->path != path) continue;
            if (it->stamp != now || it->width != width || it->height != height) {
                forget(it);
                return nullptr;
            }
            _entries.splice(_entries.begin(), _entries, it);
            return &_entries.front().alpha;
        }
        return nullptr;
    }
    void keep(const std::string& path, const SDL_Surface* pixels) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->path == path) {
                forget(it);
                break;
            }
        }
        _entries.push_front({path, stamp(path), pixels->w, pixels->h, AlphaRuns::of(pixels)});
        _bytes += _entries.front().alpha.bytes();
        while (_bytes > kMaxBytes && _entries.size() > 1) forget(std::prev(_entries.end()));
    }

private:
    // A level's pages and big pictures, and the menus', fit several times over.
    static constexpr std::size_t kMaxBytes = 64u << 20;
    struct Stamp {
        std::filesystem::file_time_type written{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        std::string path;
        Stamp stamp;
        int width, height;
        AlphaRuns alpha;
    };
    static Stamp stamp(const std::string& path) {
        std::error_code error;
        Stamp s;
        s.written = std::filesystem::last_write_time(path, error);
        s.size = std::filesystem::file_size(path, error);
        return s;
    }
    void forget(std::list<Entry>::iterator it) {
        _bytes -= it->alpha.bytes();
        _entries.erase(it);
    }
    std::list<Entry> _entries; // the most recently used first
    std::size_t _bytes = 0;
};

RecentAlpha& recentAlpha() {
    static RecentAlpha recent;
    return recent;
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

void RenderContext::setDeferredDecoding(bool on) { gDeferredDecoding = on; }
bool RenderContext::deferredDecoding() { return gDeferredDecoding; }

void RenderContext::uploadAll() {
    for (auto& w : pages()) {
        // A page never decoded uploads when it is first drawn.
        if (auto p = w.lock(); p && p->isDecoded()) p->texture();
    }
}

namespace {
bool gHoldBack = false;
// The screen's pictures: how many were begun, whether the last one left a page out, and whether
// a page left out waits in the upload queue behind others.
std::uint64_t gPictures = 0;
bool gPictureLacks = false;
bool gWantedQueued = false;
std::size_t gUploadBudget = RenderContext::UploadBytesPerFrame;
// Milliseconds of a frame the main thread gives the loader's jobs when it has no thread.
constexpr double kLoaderSliceMs = 6;
// Milliseconds of a frame that uploads beyond UploadBytesPerFrame may start within.
constexpr double kExtraUploadMs = 6;

std::vector<std::weak_ptr<TexturePage>>& arrivals() {
    static std::vector<std::weak_ptr<TexturePage>> a;
    return a;
}

std::deque<std::weak_ptr<TexturePage>>& uploads() {
    static std::deque<std::weak_ptr<TexturePage>> q;
    return q;
}
} // namespace

void RenderContext::queueUpload(const std::shared_ptr<TexturePage>& page) {
    if (!page || page->isRenderTarget() || !gRenderer) return;
    page->setUploadQueued(true);
    uploads().push_back(page);
    if (page->wanted()) gWantedQueued = true;
}

std::size_t RenderContext::uploadQueued(std::size_t bytes) {
    auto& q = uploads();
    if (gWantedQueued) {
        // What the covered picture lacks goes first, each group in the order queued.
        std::stable_partition(q.begin(), q.end(), [](const std::weak_ptr<TexturePage>& w) {
            auto page = w.lock();
            return page && page->wanted();
        });
        gWantedQueued = false;
    }
    std::size_t sent = 0;
    while (!q.empty() && sent < bytes) {
        auto page = q.front().lock();
        // Whole rows only, and not one beyond the budget once anything went (a budget below
        // one row still sends that row, so every page moves on).
        if (page && sent > 0 && bytes - sent < static_cast<std::size_t>(page->width()) * 4) break;
        const std::size_t part = page ? page->uploadSome(bytes - sent) : 0;
        sent += part;
        // Gone, complete, or not uploadable now (the renderer refused it, logged; it tries
        // again when drawn): a page never holds up the ones behind it, nor the curtain.
        if (!page || page->isUploaded() || !page->holdsPixels() || part == 0) {
            if (page) page->setUploadQueued(false);
            q.pop_front();
        }
    }
    return sent;
}

std::size_t RenderContext::queuedUploadBytes() {
    std::size_t bytes = 0;
    for (auto& w : uploads()) {
        if (auto page = w.lock(); page && page->holdsPixels() && !page->isUploaded())
            bytes += static_cast<std::size_t>(page->width()) * static_cast<std::size_t>(page->height()) * 4;
    }
    return bytes;
}

std::size_t RenderContext::arrivingPages() {
    auto& a = arrivals();
    std::erase_if(a, [](const std::weak_ptr<TexturePage>& w) {
        auto p = w.lock();
        return !p || !p->isArriving();
    });
    return a.size();
}

void RenderContext::pumpPictures() {
    // Without a thread the loader gets one slice a drawn frame, not one a logical step: a frame
    // that catches up several steps must not decode a file for each of them.
    LoadWorker::shared().runFor(kLoaderSliceMs);
    auto& a = arrivals();
    // In the order asked for, so uploads follow the order the screen made its pictures.
    for (auto& w : a) {
        if (auto page = w.lock(); page && page->collectArrival()) queueUpload(page);
    }
    arrivingPages();
    const Uint64 start = SDL_GetPerformanceCounter();
    std::size_t sent = uploadQueued(UploadBytesPerFrame);
    // A larger budget goes on a part at a time while the frame has the time for it: a slow
    // renderer (or a busy machine) keeps its frames short.
    const double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000;
    while (sent < gUploadBudget &&
           static_cast<double>(SDL_GetPerformanceCounter() - start) < kExtraUploadMs * ticksPerMs) {
        const std::size_t part = uploadQueued(std::min(UploadBytesPerFrame / 4, gUploadBudget - sent));
        if (part == 0) break;
        sent += part;
    }
}

void RenderContext::setUploadBudget(std::size_t bytes) { gUploadBudget = bytes; }

void RenderContext::setHoldBack(bool on) { gHoldBack = on; }
bool RenderContext::holdBack() { return gHoldBack; }

void RenderContext::beginPicture() {
    ++gPictures;
    gPictureLacks = false;
}

void RenderContext::leftOut(TexturePage& page) {
    gPictureLacks = true;
    if (page._wanted) return;
    page._wanted = true;
    if (page._uploadQueued) gWantedQueued = true;
}

std::uint64_t RenderContext::picturesDrawn() { return gPictures; }
bool RenderContext::lastPictureWhole() { return !gPictureLacks; }

void RenderContext::track(const std::shared_ptr<TexturePage>& page) {
    auto& p = pages();
    std::erase_if(p, [](const std::weak_ptr<TexturePage>& w) { return w.expired(); });
    p.push_back(page);
}

std::size_t RenderContext::livePages() {
    auto& p = pages();
    return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [](auto& w) { return !w.expired(); }));
}

std::vector<RenderContext::PageMemory> RenderContext::pageMemory() {
    std::vector<PageMemory> out;
    for (auto& w : pages()) {
        auto p = w.lock();
        if (!p) continue;
        const std::size_t bytes = static_cast<std::size_t>(p->width()) * static_cast<std::size_t>(p->height()) * 4;
        PageMemory m;
        m.file = p->_file;
        m.width = p->width();
        m.height = p->height();
        m.target = p->isRenderTarget();
        m.deviceBytes = (p->_texture ? bytes : 0) + (p->_silhouette ? bytes : 0);
        if (p->_pixels) {
            // A file's rows sent already were given back.
            const int held = p->_file.empty() ? p->_pixels->h : p->_pixels->h - p->_uploadedRows;
            m.pixelBytes = static_cast<std::size_t>(p->_pixels->pitch) * static_cast<std::size_t>(std::max(0, held));
        }
        m.alphaBytes = p->_alpha.bytes();
        out.push_back(std::move(m));
    }
    return out;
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

std::shared_ptr<TexturePage> TexturePage::adoptFileSurface(SDL_Surface* argb, std::string path) {
    if (!argb) return nullptr;
    std::shared_ptr<TexturePage> page(new TexturePage());
    page->_pixels = argb;
    page->_width = argb->w;
    page->_height = argb->h;
    page->_file = std::move(path);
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

std::shared_ptr<TexturePage> TexturePage::deferredFile(std::string path, int width, int height) {
    std::shared_ptr<TexturePage> page(new TexturePage());
    page->_file = std::move(path);
    page->_decoded = false;
    page->_width = width;
    page->_height = height;
    RenderContext::track(page);
    return page;
}

void TexturePage::decode() {
    _decoded = true;
    const std::string path = _file;
    PreparedPicture read;
    if (auto arrival = std::exchange(_arrival, {}); arrival.job) {
        // The loader's, waited for if it is still at it.
        LoadWorker::shared().finish(arrival.job);
        read = std::move(*arrival.picture);
    } else {
        read = PreparedPicture::read(path, false);
    }
    if (!read.pixels) {
        engineLog("texture: cannot read " + path + ": " + read.error);
        _file.clear(); // logged once; the page stays empty
        return;
    }
    _pixels = read.releasePixels();
    if (_pixels->w != _width || _pixels->h != _height) {
        engineLog("texture: " + path + " changed size since it was loaded");
        SDL_FreeSurface(_pixels);
        _pixels = nullptr;
        _file.clear();
    }
    if (_pixels && gDeferredDecoding) recentAlpha().keep(path, _pixels);
}

bool TexturePage::heldBack() const {
    return gHoldBack && (_arrival.job || (_uploadQueued && _uploadedRows < _height));
}

bool TexturePage::collectArrival() {
    if (!_arrival.job || !_arrival.job->done()) return false;
    decode();
    return _pixels != nullptr;
}

SDL_Surface* TexturePage::pixels() {
    if (!_pixels && !_file.empty()) decode();
    return _pixels;
}

void TexturePage::dropFilePixels() {
    if (!_pixels || _file.empty()) return;
    // Pages keep their pixels as ARGB8888; the rows sent so far gave their alpha already.
    _alpha.addRows(_pixels, _height);
    SDL_FreeSurface(_pixels);
    _pixels = nullptr;
}

void TexturePage::releaseSentRows() {
    if (!_pixels || _file.empty() || _uploadedRows <= 0) return;
    // Their alpha first: the memory reads as zeros once given back.
    _alpha.addRows(_pixels, _uploadedRows - _alpha.height());
#if defined(__linux__)
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(_pixels->pixels);
    const std::uintptr_t end = start + static_cast<std::uintptr_t>(_uploadedRows) * static_cast<std::uintptr_t>(_pixels->pitch);
    // Whole memory pages inside the pixels only.
    const std::uintptr_t from = (start + pageSize - 1) / pageSize * pageSize, to = end / pageSize * pageSize;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#endif
}

int TexturePage::alphaAt(int x, int y) {
    if (_target || x < 0 || y < 0 || x >= _width || y >= _height) return 255;
    if (gDeferredDecoding && !_decoded && !_arrival.job && _alpha.empty()) {
        // A headless page: its pixels wait for a screenshot, if a file's alpha is known.
        if (const auto* known = recentAlpha().find(_file, _width, _height)) _alpha = *known;
    }
    if (y < _alpha.height()) return _alpha.at(x, y);
    SDL_Surface* s = pixels();
    if (!s || x >= s->w || y >= s->h) return 255;
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    return static_cast<int>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24);
}

TexturePage::~TexturePage() {
    // A picture nobody will see need not be decoded.
    if (_arrival.job) LoadWorker::shared().cancel(_arrival.job);
    dropDeviceTextures();
    if (_pixels) SDL_FreeSurface(_pixels);
}

SDL_Texture* TexturePage::texture() {
    if (!gRenderer || (_texture && (_target || _uploadedRows >= _height))) return _texture;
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
        if (!_texture) {
            engineLog(std::string("texture: cannot create: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
        return _texture;
    }
    // What is left of the pixels goes at once: the page is drawn now.
    uploadSome(static_cast<std::size_t>(-1));
    return _uploadedRows >= _height ? _texture : nullptr;
}

std::size_t TexturePage::uploadSome(std::size_t bytes) {
    if (_target || !gRenderer || (_texture && _uploadedRows >= _height)) return 0;
    SDL_Surface* px = pixels();
    if (!px) return 0;
    if (!_texture) {
        _texture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, _width, _height);
        if (!_texture) {
            engineLog(std::string("texture: cannot create: ") + SDL_GetError());
            return 0;
        }
        SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
        _uploadedRows = 0;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(_width) * 4;
    const int rows = static_cast<int>(std::clamp<std::size_t>(bytes / rowBytes, 1, static_cast<std::size_t>(_height - _uploadedRows)));
    const SDL_Rect part{0, _uploadedRows, _width, rows};
    SDL_UpdateTexture(_texture, &part, static_cast<const std::uint8_t*>(px->pixels) + static_cast<std::ptrdiff_t>(_uploadedRows) * px->pitch,
                      px->pitch);
    _uploadedRows += rows;
    if (_uploadedRows >= _height) {
        // The file can give them again; the renderer has its own copy meanwhile.
        dropFilePixels();
        // A covered picture that left it out is drawn again, now with it.
        if (_wanted) {
            _wanted = false;
            DisplayObject::markChanged();
        }
    } else {
        releaseSentRows();
    }
    return static_cast<std::size_t>(rows) * rowBytes;
}

SDL_Texture* TexturePage::silhouette() {
    if (_silhouette || !gRenderer || _target) return _silhouette;
    if (_alpha.height() < _height && !pixels()) return nullptr;
    SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!white) return nullptr;
    SDL_LockSurface(white);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(_width), 255);
    for (int y = 0; y < white->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(white->pixels) + y * white->pitch);
        if (y < _alpha.height() && _alpha.width() == _width) {
            _alpha.row(y, alpha.data());
        } else if (_pixels) {
            const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(_pixels->pixels) + y * _pixels->pitch);
            for (int x = 0; x < _pixels->w && x < _width; ++x)
                alpha[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(from[x] >> 24);
        }
        for (int x = 0; x < white->w; ++x)
            row[x] = (static_cast<Uint32>(alpha[static_cast<std::size_t>(x)]) << 24) | 0x00FFFFFFu;
    }
    SDL_UnlockSurface(white);
    _silhouette = SDL_CreateTextureFromSurface(gRenderer, white);
    SDL_FreeSurface(white);
    if (_silhouette) SDL_SetTextureScaleMode(_silhouette, SDL_ScaleModeLinear);
    return _silhouette;
}

void TexturePage::dropDeviceTextures() {
    // Rows sent before are gone from the pixels: the file gives them again.
    if (_pixels && !_file.empty() && _uploadedRows > 0) {
        SDL_FreeSurface(_pixels);
        _pixels = nullptr;
    }
    if (_texture) SDL_DestroyTexture(_texture);
    if (_silhouette) SDL_DestroyTexture(_silhouette);
    _texture = _silhouette = nullptr;
    _uploadedRows = 0;
}

void TexturePage::replacePixels(SDL_Surface* surface) {
    SDL_Surface* copy = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!copy) return;
    if (_pixels) SDL_FreeSurface(_pixels);
    _pixels = copy;
    // Drawn pixels are the page now, not the file's.
    _file.clear();
    _alpha = {};
    _decoded = true;
    if (_silhouette) SDL_DestroyTexture(_silhouette);
    _silhouette = nullptr;
    if (_texture && copy->w == _width && copy->h == _height) {
        SDL_UpdateTexture(_texture, nullptr, copy->pixels, copy->pitch);
        _uploadedRows = _height;
    } else {
        if (_texture) SDL_DestroyTexture(_texture);
        _texture = nullptr;
        _uploadedRows = 0;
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

namespace {
// The size in a PNG file's header, without decoding it; false when it is not a readable PNG or
// does not end with its closing chunk (a truncated file, which would only fail when drawn).
bool pngSize(const std::string& path, int& width, int& height) {
    unsigned char head[24], tail[12];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    read = read && std::fseek(f, -static_cast<long>(sizeof tail), SEEK_END) == 0 &&
           std::fread(tail, 1, sizeof tail, f) == sizeof tail;
    std::fclose(f);
    static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    if (!read || std::memcmp(tail, iend, sizeof iend) != 0) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!read || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    auto be = [&](int at) {
        return (static_cast<std::uint32_t>(head[at]) << 24) | (static_cast<std::uint32_t>(head[at + 1]) << 16) |
               (static_cast<std::uint32_t>(head[at + 2]) << 8) | static_cast<std::uint32_t>(head[at + 3]);
    };
    const std::uint32_t w = be(16), h = be(20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
} // namespace

PreparedPicture& PreparedPicture::operator=(PreparedPicture&& other) noexcept {
    if (this != &other) {
        if (pixels) SDL_FreeSurface(pixels);
        pixels = std::exchange(other.pixels, nullptr);
        width = other.width;
        height = other.height;
        deferred = other.deferred;
        error = std::move(other.error);
    }
    return *this;
}

PreparedPicture::~PreparedPicture() {
    if (pixels) SDL_FreeSurface(pixels);
}

SDL_Surface* PreparedPicture::releasePixels() { return std::exchange(pixels, nullptr); }

PreparedPicture PreparedPicture::read(const std::string& path, bool deferred) {
    PreparedPicture p;
    if (deferred && pngSize(path, p.width, p.height)) {
        p.deferred = true;
        return p;
    }
    p.pixels = PngDecoder::decode(path, p.error);
    return p;
}

PictureOnLoader PreparedPicture::readOnLoader(const std::string& path) {
    auto picture = std::make_shared<PreparedPicture>();
    auto decoder = std::make_shared<PngDecoder>(path);
    // A thread decodes the file in one go; the main thread a frame's slice at a time.
    const std::size_t pixels = LoadWorker::shared().threaded() ? static_cast<std::size_t>(-1) : PngDecoder::StepPixels;
    auto job = LoadWorker::shared().submitSteps([picture, decoder, pixels] {
        if (!decoder->step(pixels)) return false;
        picture->pixels = decoder->releasePixels();
        if (!picture->pixels) picture->error = decoder->error();
        return true;
    });
    return {std::move(job), std::move(picture)};
}

std::shared_ptr<Texture> Texture::fromPrepared(PreparedPicture prepared, const std::string& path, double scale) {
    if (prepared.deferred) return fromPage(TexturePage::deferredFile(path, prepared.width, prepared.height), scale);
    if (!prepared.pixels) {
        engineLog("texture: cannot read " + path + ": " + prepared.error);
        return nullptr;
    }
    return fromPage(TexturePage::adoptFileSurface(prepared.releasePixels(), path), scale);
}

std::shared_ptr<Texture> Texture::fromFileInBackground(const std::string& path, double scale) {
    int w = 0, h = 0;
    if (gDeferredDecoding || !pngSize(path, w, h)) return fromFile(path, scale);
    auto page = TexturePage::deferredFile(path, w, h);
    // Asked for ahead: that decode serves.
    page->_arrival = ImagePrefetch::claim(path);
    if (!page->_arrival.job) page->_arrival = PreparedPicture::readOnLoader(path);
    arrivals().push_back(page);
    return fromPage(std::move(page), scale);
}

std::shared_ptr<Texture> Texture::fromFile(const std::string& path, double scale) {
    // Decoded ahead on the worker, in the page's own format: taken over as they are.
    if (!gDeferredDecoding) {
        if (SDL_Surface* ready = ImagePrefetch::take(path))
            return fromPage(TexturePage::adoptFileSurface(ready, path), scale);
    }
    return fromPrepared(PreparedPicture::read(path, gDeferredDecoding), path, scale);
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

void Texture::cacheQuad() const {
    _quadReady = true;
    const double sx = 1.0 / _page->width(), sy = 1.0 / _page->height();
    const Rectangle content = contentRect();
    _quad = {{static_cast<float>(_region.x * sx), static_cast<float>(_region.y * sy),
              static_cast<float>(_region.right() * sx), static_cast<float>(_region.bottom() * sy)},
             static_cast<float>(content.x),
             static_cast<float>(content.y),
             static_cast<float>(content.width),
             static_cast<float>(content.height)};
}

int Texture::alphaAt(double x, double y) const {
    const Rectangle content = contentRect();
    if (!content.contains(x, y)) return 0;
    if (!_page || _page->isRenderTarget()) return 255;
    const int px = std::clamp(static_cast<int>(_region.x + (x - content.x) * _scale), 0, _page->width() - 1);
    const int py = std::clamp(static_cast<int>(_region.y + (y - content.y) * _scale), 0, _page->height() - 1);
    return _page->alphaAt(px, py);
}

Rectangle Texture::contentRect() const {
    double w = _region.width / _scale, h = _region.height / _scale;
    if (!_frame) return {0, 0, w, h};
    return {-_frameRect.x, -_frameRect.y, w, h};
}

} // namespace engine
