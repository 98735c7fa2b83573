/*
 * Boots the game from the root screen. onInit registers this object as the root, queues the shared
 * libraries and loose files, and starts the queue; an EnterFrame listener then advances the asset
 * store, which reports its ratio to onProgress. At ratio 1 the catalogue is read, the start screen
 * is requested and onLoaded is called. Game::begin must have run before onInit, because the asset
 * store is dereferenced there.
 */
#include "game/GameMain.h"

#include "Log.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetStore.h"
#include "engine/display/Event.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/utils/WugoSDKConfig.h"

namespace wugo {

using namespace engine;

namespace {
// Gives "icon/1.png" to "icon/24.png". The preload and bootPictures both take their icon paths
// from here, so the two lists cannot drift apart.
std::vector<std::string> levelIcons() {
    std::vector<std::string> icons;
    for (int n = 1; n <= 24; ++n)
        icons.push_back("icon/" + std::to_string(n) + ".png");
    return icons;
}
} // namespace

// Each library is one entry made of its xml, png and bytes files; CommonMenu also takes its big
// pictures. The loose files follow as a last entry, among them level.xml, which onProgress needs
// for the catalogue.
void GameMain::queuePreload(AssetStore& assets) {
    std::vector<std::string> menu;
    for (const char* big :
         {"img_tanchuang_tip_tip_frame", "img_tanchuang_gift_gift_ray", "img_tanchuang_box_frame", "img_play4",
          "img_pause_pause_pause_bg", "img_over_failure_failure_bg", "img_main_home_home_man_8",
          "img_main_home_home_man_3", "img_main_home_home_bg", "img_loading_top", "img_loading_bottom",
          "img_level_level_level_pic_black", "img_level_level_com_bg_02", "img_level_level_com_bg_01", "img_frame1",
          "img_about_about_txt_03"})
        menu.push_back(std::string("CommonMenu/big_images/") + big + ".png");
    for (const char* own : {"CommonMenu/CommonMenu.xml", "CommonMenu/CommonMenu.png", "CommonMenu/CommonMenu.bytes"})
        menu.push_back(own);
    assets.enqueueLibrary("CommonMenu", menu, 60);
    for (const char* name : {"CommonShop", "LevelCommonMenu"}) {
        std::string n = name;
        assets.enqueueLibrary(n, {n + "/" + n + ".xml", n + "/" + n + ".png", n + "/" + n + ".bytes"}, 60);
    }
    std::vector<std::string> other = {"level.xml",         "BGSound/Game.mp3", "BGSound/About.mp3",
                                      "UISound/click.mp3", "UISound/win.mp3",  "UISound/over.mp3"};
    for (auto& icon : levelIcons())
        other.push_back(std::move(icon));
    assets.enqueue(other);
}

std::vector<std::string> GameMain::bootPictures() {
    // mc_home and mc_loading draw the first seven; a name the art no longer has is only a
    // decode wasted. Then the other pages and the icons of the preload.
    std::vector<std::string> pictures = {"CommonMenu/CommonMenu.png",
                                         "CommonMenu/big_images/img_main_home_home_bg.png",
                                         "CommonMenu/big_images/img_home_bg_right.png",
                                         "CommonMenu/big_images/img_loading_top.png",
                                         "CommonMenu/big_images/img_loading_bottom.png",
                                         "CommonMenu/big_images/img_main_home_home_man_3.png",
                                         "CommonMenu/big_images/img_main_home_home_man_8.png",
                                         "CommonShop/CommonShop.png",
                                         "LevelCommonMenu/LevelCommonMenu.png"};
    for (auto& icon : levelIcons())
        pictures.push_back(std::move(icon));
    return pictures;
}

void GameMain::onInit() {
    // Comes first because pushed screens become children of the root.
    Game::setRoot(std::static_pointer_cast<ToolsRef>(self()));
    auto& assets = Game::assets();
    queuePreload(assets);
    assets.loadQueue([this](double ratio) { onProgress(ratio); });
    WugoSDKConfig::onInit();
    addEventListener(EventType::Triggered, [](Event&) { Game::playUISound("click"); });
    // The store loads one file a frame for every screen of the game.
    addEventListener(EventType::EnterFrame, [](Event&) {
        // The pointer is tested instead of calling Game::assets(), which dereferences it: after
        // Game::end() there is no store.
        if (auto store = Game::assetStore()) store->advance();
    });
    // This listener sits on the application's dispatcher, not on this object, so its id is kept
    // for onRemovedFromStage to take it off again.
    _keyListener = Application::current()->events().on<KeyboardEvent>(EventType::KeyDown, [](KeyboardEvent& e) {
        if (e.keyCode() != KeyboardEvent::BackKey) return;
        // The default handling is cancelled before the host is asked to exit, and an exception
        // from the host ends in the catch below.
        e.preventDefault();
        try {
            if (WugoSDKConfig::wugosdk) WugoSDKConfig::wugosdk->exit();
        } catch (...) {
        }
    });
}

void GameMain::onRemovedFromStage() {
    // The application can already be gone when the screen is removed, hence the test.
    if (auto* app = Application::current()) app->events().removeEventListener(_keyListener);
    ToolsRef::onRemovedFromStage();
}

void GameMain::onProgress(double ratio) {
    // Ratios below 1 are ignored; the catalogue and the start screen wait for the whole queue.
    if (ratio != 1) return;
    Game::initLevelConfig(Game::assets().xml("level"));
    // One durable write for what boot stores, not one for each key.
    Game::transaction([] {
        Game::save("initTime", Game::now());
        Game::startClass<GameStart>();
        Game::storeFirstRunDefaults();
    });
    // Runs after the transaction has returned, so the start screen is already requested and the
    // boot values are stored.
    if (onLoaded) onLoaded();
}

} // namespace wugo
