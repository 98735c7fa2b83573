#include "engine/render/ImagePrefetch.h"

#include "engine/core/LoadWorker.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <map>
#include <memory>
#include <mutex>

namespace engine {

namespace {

using Request = ImagePrefetch::Claimed;

std::map<std::string, Request>& requests() {
    static std::map<std::string, Request> r;
    return r;
}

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
        if (requests().count(path)) continue;
        auto picture = std::make_shared<PreparedPicture>();
        auto job = LoadWorker::shared().submit([picture, path] { *picture = PreparedPicture::read(path, false); });
        requests().emplace(std::move(path), Request{std::move(job), std::move(picture)});
    }
}

ImagePrefetch::Claimed ImagePrefetch::claim(const std::string& path) {
    auto it = requests().find(path);
    if (it == requests().end()) return {};
    Claimed claimed{std::move(it->second.job), std::move(it->second.picture)};
    requests().erase(it);
    return claimed;
}

SDL_Surface* ImagePrefetch::take(const std::string& path) {
    Claimed request = claim(path);
    if (!request.job) return nullptr;
    // Decoded meanwhile, in hand (waited for), or still queued (decoded here and now).
    LoadWorker::shared().finish(request.job);
    return request.picture->releasePixels();
}

std::size_t ImagePrefetch::pending() { return requests().size(); }

} // namespace engine
