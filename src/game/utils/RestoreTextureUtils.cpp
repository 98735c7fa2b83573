/*
 * Shows the boot picture over the stage while lost textures are brought back. Two listeners drive
 * it: a context created after the first puts the cover up, and the restored event takes it down.
 * Without a picture both events are still logged.
 */
#include "game/utils/RestoreTextureUtils.h"

#include "Log.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetStore.h"
#include "engine/display/Stage.h"
#include "game/utils/LoadingPicture.h"

namespace wugo {

using namespace engine;

RestoreTextureUtils::RestoreTextureUtils(Application& app, AssetStore& assets, const TexturePtr& picture)
    : _app(app), _assets(assets) {
    if (picture) _cover = coverPicture(picture, app.stage());
    _contextListener = app.events().addEventListener(EventType::ContextCreated, [this](Event&) { onContextCreated(); });
    _restoredListener =
        assets.addEventListener(EventType::TexturesRestored, [this](Event&) { onTexturesRestored(); });
}

// The listeners capture this, so they must go first; the app and the assets must outlive this
// object.
RestoreTextureUtils::~RestoreTextureUtils() {
    _app.events().removeEventListener(_contextListener);
    _assets.removeEventListener(_restoredListener);
    if (_cover) _cover->removeFromParent(true);
}

void RestoreTextureUtils::onContextCreated() {
    if (!_running) {
        _running = true; // the context of start-up
        return;
    }
    consoleLine("图形环境已重建，正在恢复纹理");
    if (_cover) _app.stage().addChild(_cover);
}

void RestoreTextureUtils::onTexturesRestored() {
    consoleLine("纹理已恢复");
    // Not disposed, unlike in the destructor, so the cover can serve again.
    if (_cover) _cover->removeFromParent();
}

} // namespace wugo
