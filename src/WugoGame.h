#pragma once
// The boot object: what the program makes when it starts. It prepares the stage, makes the root
// screen, covers the screen with the built-in loading picture until the common assets are
// loaded, and from then on handles activation, deactivation and the loss of the graphics
// context.
#include "engine/display/Sprite.h"
#include "engine/render/PictureWait.h"
#include "game/utils/RestoreTextureUtils.h"

#include <functional>
#include <memory>

namespace engine {
class Application;
class AssetStore;
} // namespace engine

namespace wugo {

class GameMain;

// A service object an embedding application may hand in.
class ServiceHold {
public:
    virtual ~ServiceHold() = default;
    virtual void showGameList() = 0;
};

class WugoGame : public engine::Sprite {
public:
    // Where the run keeps its data.
    struct Setup {
        std::string assetFolder;
        std::string storeFolder;
    };

    static inline engine::Application* context = nullptr;
    static inline std::shared_ptr<ServiceHold> serviceHold;
    static inline std::unique_ptr<RestoreTextureUtils> restoreUtils;

    // Starts the game on a new application.
    static std::shared_ptr<WugoGame> boot(engine::Application& app, const Setup& setup);
    // The boot object of the run, or null.
    static const std::shared_ptr<WugoGame>& instance() { return _instance; }
    // A window's first screen decodes its pictures on the loader while the window opens: called
    // before the application is made (not headless, where pictures wait for a screenshot).
    static void prefetchFirstScreen(const std::string& assetFolder);
    // Ends the run: services saved and forgotten.
    static void shutdown();

    static void moreGame();
    static void setHold(std::shared_ptr<ServiceHold> hold) { serviceHold = std::move(hold); }

    std::string className() const override { return "WugoGame"; }
    bool isReady() const { return _ready; }

private:
    void start(const Setup& setup);
    void onLoaded();
    // Takes the boot picture away.
    void uncover();
    void setActive(bool active);

    static inline std::shared_ptr<WugoGame> _instance;
    bool _ready = false;
    ListenerId _waitForPictures = 0;
    engine::PictureWait _startScreenShown;
};

} // namespace wugo
