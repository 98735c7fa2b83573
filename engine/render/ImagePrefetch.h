#pragma once

#include "engine/core/LoadWorker.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

// Decodes PNG files on the loader (LoadWorker) before they are needed, so that the frame that loads them
// only uploads them: a level's pictures are asked for while its intro card shows.
// Texture::fromFile takes a file's pixels from here when they were asked for (waiting for the
// worker if it is still on that file) and decodes it itself otherwise.
// Headless runs (deferred decoding) ask for nothing: they decode only what a screenshot draws.
class ImagePrefetch {
public:
    // Starts decoding these files in this order. What an earlier request decoded and nobody
    // took is dropped, so at most one screen's worth of pictures waits in memory.
    static void request(std::vector<std::string> paths);
    // The file's pixels (ARGB8888, the caller frees them) if it was asked for and decoded; null
    // if it was not asked for or cannot be decoded (the caller decodes it and logs why).
    static SDL_Surface* take(const std::string& path);
    // The request for that file handed over as it stands (decoded, in hand or queued on the
    // loader): its job and where its pixels land. An empty job when it was not asked for.
    static PictureOnLoader claim(const std::string& path);
    // Files asked for and not taken yet (decoded or still waiting).
    static std::size_t pending();
    // The pixels decoded and not taken yet, in bytes (for memory figures).
    static std::size_t decodedBytes();
};

} // namespace engine
