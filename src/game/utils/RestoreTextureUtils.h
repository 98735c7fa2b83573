#pragma once
// The cover for a lost graphics context: the boot picture on top of everything from the moment
// the context is made again until every texture is restored. The context made at start-up
// shows nothing.
#include "engine/display/Image.h"
#include "engine/display/Sprite.h"

namespace engine {
class Application;
class AssetStore;
} // namespace engine

namespace wugo {

class RestoreTextureUtils {
public:
    // `picture`: the boot picture, of which the cover makes its own copy.
    RestoreTextureUtils(engine::Application& app, engine::AssetStore& assets, const engine::TexturePtr& picture);
    ~RestoreTextureUtils();
    bool isCovering() const { return _cover && _cover->parent(); }

private:
    void onContextCreated();
    void onTexturesRestored();

    engine::Application& _app;
    engine::AssetStore& _assets;
    std::shared_ptr<engine::Sprite> _cover;
    bool _running = false;
    std::uint64_t _contextListener = 0, _restoredListener = 0;
};

} // namespace wugo
