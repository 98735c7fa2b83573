/*
 * Compares the running count of drawn pictures with a mark taken at begin to tell when a whole one
 * has followed.
 */
#include "engine/render/PictureWait.h"

#include "engine/render/Texture.h"

namespace engine {

void PictureWait::begin() { _from = RenderContext::picturesDrawn(); }

bool PictureWait::ready() const {
    if (!RenderContext::picturesArriveInBackground()) return true;
    return RenderContext::picturesDrawn() > _from && RenderContext::lastPictureWhole();
}

} // namespace engine
