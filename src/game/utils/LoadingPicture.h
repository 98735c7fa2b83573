#pragma once
// The boot picture built into the program, and how it covers the screen.
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/render/Texture.h"

namespace wugo {

// Starts decoding the boot picture on the loader, so that the window opening meanwhile does not
// wait for it.
void prefetchBootPicture();
// The decoded boot picture (the prefetched one, else decoded now); null (logged) when it cannot
// be decoded.
engine::TexturePtr loadBootPicture();
// The picture scaled to the canvas height and centred horizontally, in a sprite of its own.
std::shared_ptr<engine::Sprite> coverPicture(const engine::TexturePtr& picture, const engine::Stage& stage);

} // namespace wugo
