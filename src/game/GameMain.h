#pragma once
// The root screen: every other screen is its child. It loads the common assets, then reads the
// catalogue, stores the first-run defaults and opens the start screen. It plays the click of
// every button and routes the back key to the host.
#include "engine/assets/AssetStore.h"
#include "game/ToolsRef.h"

namespace wugo {

class GameMain : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameMain";
    std::string className() const override { return CLASS_NAME; }

    // What boot loads before the start screen, in order.
    static void queuePreload(engine::AssetStore& assets);
    // The pictures boot loads, relative to the package, those the first screen shows (the
    // start screen's and the curtain's) first: a window decodes them while it opens.
    static std::vector<std::string> bootPictures();

    void onInit() override;
    // Called when the common assets are loaded (the progress reached 1).
    std::function<void()> onLoaded;

protected:
    void onRemovedFromStage() override;

private:
    void onProgress(double ratio);
    std::uint64_t _keyListener = 0;
};

} // namespace wugo
