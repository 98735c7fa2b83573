#include "game/utils/LoadingPicture.h"

#include "BootPicture.h"
#include "Log.h"
#include "engine/core/LoadWorker.h"
#include "engine/display/Image.h"

#include <SDL_image.h>
#include <utility>

namespace wugo {

using namespace engine;

namespace {

struct Decoded {
    SDL_Surface* surface = nullptr;
    std::string error;
    ~Decoded() {
        if (surface) SDL_FreeSurface(surface);
    }
};

// Touches nothing but its own result, so it may run on the loader.
void decodeBootPicture(Decoded& out) {
    auto png = bootPicturePng();
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    out.surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!out.surface) out.error = IMG_GetError();
}

struct Prefetched {
    LoadJobPtr job;
    std::shared_ptr<Decoded> decoded;
};

Prefetched& prefetched() {
    static Prefetched p;
    return p;
}

} // namespace

void prefetchBootPicture() {
    auto decoded = std::make_shared<Decoded>();
    prefetched() = {LoadWorker::shared().submit([decoded] { decodeBootPicture(*decoded); }), decoded};
}

TexturePtr loadBootPicture() {
    Prefetched taken = std::exchange(prefetched(), {});
    std::shared_ptr<Decoded> decoded = taken.decoded;
    if (taken.job) {
        LoadWorker::shared().finish(taken.job);
    } else {
        decoded = std::make_shared<Decoded>();
        decodeBootPicture(*decoded);
    }
    if (!decoded->surface) {
        log("启动图片无法解码", decoded->error);
        return nullptr;
    }
    // Two pixels a canvas unit, as every loose picture of the game.
    return Texture::fromSurface(decoded->surface, 2);
}

std::shared_ptr<Sprite> coverPicture(const TexturePtr& picture, const Stage& stage) {
    auto holder = Sprite::create();
    auto image = Image::create(picture);
    holder->addChild(image); // sizes below are in the holder's space, scale included
    const double scale = stage.stageHeight() / image->height();
    image->setScale(scale);
    const double x = -(image->width() - stage.stageWidth()) / 2;
    image->setX(x);
    if (x > 0) {
        // On a screen wider than the picture its edge columns, stretched, fill the bands, so
        // the sky and the grass run on to the screen's edges.
        const double column = 1 / picture->scale();
        for (bool left : {true, false}) {
            auto edge = Texture::region(picture, {left ? 0 : picture->width() - column, 0, column, picture->height()});
            auto band = Image::create(edge);
            band->setScaleY(scale);
            band->setScaleX(x / column);
            band->setX(left ? 0 : x + image->width());
            holder->addChildAt(band, 0);
        }
    }
    holder->setName("bootPicture");
    return holder;
}

} // namespace wugo
