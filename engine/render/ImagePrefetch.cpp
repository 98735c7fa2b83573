/*
 * Keeps one table from path to loader job and pixels: a new request replaces its contents,
 * claiming moves an entry out, and taking claims first, then finishes the job and detaches its
 * pixels.
 */
#include "engine/render/ImagePrefetch.h"

#include "engine/core/LoadWorker.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <map>
#include <memory>
#include <mutex>

namespace engine {

namespace {

using Request = PictureOnLoader;

std::map<std::string, Request>& requests() {
    static std::map<std::string, Request> r;
    return r;
}

// Cancelling comes before clearing because the job handles are reached through the entries.
void dropAll() {
    for (auto& [path, request] : requests())
        LoadWorker::shared().cancel(request.job);
    requests().clear();
}

} // namespace

void ImagePrefetch::request(std::vector<std::string> paths) {
    if (RenderContext::deferredDecoding()) return;
    dropAll();
    for (auto& path : paths) {
        // Tested before the read starts, since emplace would reject a duplicate only after its job
        // existed: {a, b, a} starts two jobs.
        if (requests().count(path)) continue;
        auto reading = PreparedPicture::readOnLoader(path);
        requests().emplace(std::move(path), std::move(reading));
    }
}

PictureOnLoader ImagePrefetch::claim(const std::string& path) {
    auto it = requests().find(path);
    if (it == requests().end()) return {};
    // Moved out before the erase destroys the entry; a second claim of the same path comes back
    // empty.
    PictureOnLoader claimed = std::move(it->second);
    requests().erase(it);
    return claimed;
}

SDL_Surface* ImagePrefetch::take(const std::string& path) {
    PictureOnLoader request = claim(path);
    if (!request.job) return nullptr;
    // Decoded meanwhile, in hand (waited for), or still queued (decoded here and now).
    LoadWorker::shared().finish(request.job);
    return request.picture->releasePixels();
}

std::size_t ImagePrefetch::pending() { return requests().size(); }

// Pitch times height includes row padding: pitch 400 and height 50 add 20,000 bytes. Finished jobs
// without pixels add nothing, yet still count as pending.
std::size_t ImagePrefetch::decodedBytes() {
    std::size_t bytes = 0;
    for (const auto& [path, request] : requests()) {
        // A picture the loader is still at is not looked at.
        if (request.job && request.job->done() && request.picture->pixels)
            bytes += static_cast<std::size_t>(request.picture->pixels->pitch) * static_cast<std::size_t>(request.picture->pixels->h);
    }
    return bytes;
}

} // namespace engine
