#include "WugoGame.h"

#include "Log.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetStore.h"
#include "engine/display/Stage.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/ImagePrefetch.h"
#include "engine/render/Texture.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/utils/LoadingPicture.h"
#include "game/utils/RestoreTextureUtils.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

using namespace engine;

std::shared_ptr<WugoGame> WugoGame::boot(Application& app, const Setup& setup) {
    shutdown();
    context = &app;
    _instance = std::make_shared<WugoGame>();
    _instance->start(setup);
    app.events().addEventListener(Application::ExitingEvent, [](Event&) { shutdown(); });
    return _instance;
}

void WugoGame::prefetchFirstScreen(const std::string& assetFolder) {
    // The boot picture is the first thing the window shows.
    prefetchBootPicture();
    std::string root = assetFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Named as the asset store names them, which is how it finds them decoded.
    std::vector<std::string> pictures;
    for (const auto& picture : GameMain::bootPictures())
        pictures.push_back(root + "/" + picture);
    ImagePrefetch::request(std::move(pictures));
}

void WugoGame::start(const Setup& setup) {
    Application& app = *context;
    Stage& stage = app.stage();
    stage.setColor(0xFFFFFF);
    app.setFrameRate(60);

    // The package carries the font of every text the game shows.
    FontLibrary::addFolder(setup.assetFolder + "/fonts");
    auto assets = std::make_shared<AssetStore>(setup.assetFolder);
    // Headless frames wait for each file in turn, so a script's output never depends on the
    // loader's speed; a window takes what is ready within its frame budget.
    assets->setPacing(app.headless() ? AssetStore::Pacing::OneFilePerFrame : AssetStore::Pacing::FrameBudget);
    Game::begin(std::move(assets), setup.storeFolder);
    Game::init();

    // The root screen under the boot object; its onInit starts loading.
    auto root = std::make_shared<GameMain>();
    root->onLoaded = [] {
        if (_instance) _instance->onLoaded();
    };
    stage.addChild(root);

    auto picture = loadBootPicture();
    if (picture) {
        addChild(coverPicture(picture, stage));
        // Nothing moves under the still boot picture: its frames may send more pictures.
        RenderContext::setUploadBudget(3 * RenderContext::UploadBytesPerFrame);
    }
    stage.addChild(self());

    app.events().addEventListener(EventType::Activate, [](Event&) {
        if (_instance) _instance->setActive(true);
    });
    app.events().addEventListener(EventType::Deactivate, [](Event&) {
        if (_instance) _instance->setActive(false);
    });
    // Once the runtime has uploaded every texture again, the asset store says so to its users.
    app.events().addEventListener(EventType::TexturesRestored, [](Event&) {
        if (auto store = Game::assetStore()) store->notifyTexturesRestored();
    });
    restoreUtils = std::make_unique<RestoreTextureUtils>(app, Game::assets(), picture);
}

void WugoGame::onLoaded() {
    _ready = true;
    // The loading picture goes once a picture of the start screen lacks none of its pictures (at
    // once headless); the rest of what boot loaded goes on to the renderer behind it. The boot
    // object keeps handling activation.
    _startScreenShown.begin();
    if (_startScreenShown.ready()) {
        uncover();
        return;
    }
    _waitForPictures = addEventListener(EventType::EnterFrame, [this](Event&) {
        if (!_startScreenShown.ready()) return;
        removeEventListener(_waitForPictures);
        uncover();
    });
}

void WugoGame::uncover() {
    removeFromParent();
    RenderContext::setUploadBudget(RenderContext::UploadBytesPerFrame);
}

void WugoGame::setActive(bool active) {
    if (!context) return;
    context->setFrameRate(active ? 60 : 4);
    if (active) {
        context->start();
    } else {
        context->stop();
    }
    Game::setGlobalVolume(active ? 1 : 0);
}

void WugoGame::shutdown() {
    RenderContext::setUploadBudget(RenderContext::UploadBytesPerFrame);
    restoreUtils.reset();
    Game::end();
    WugoSDKConfig::end();
    _instance.reset();
    context = nullptr;
}

void WugoGame::moreGame() {
    if (!serviceHold) return;
    try {
        serviceHold->showGameList();
    } catch (const std::exception& e) {
        Game::showMessage(std::string("Error:") + "0 " + e.what());
    }
}

} // namespace wugo
