/*
 * Gives panels their shared opening, button handling and closing. openPanel must come first, since
 * it creates the dim layer and main sprite that the other methods use; listenToButtons then routes
 * presses to the subclass's onTriggered, and closePanel reverses the tweens and removes the panel.
 */
#include "game/view/GamePanel.h"

#include "engine/display/TouchEvent.h"
#include "game/Game.h"

namespace wugo {

using namespace engine;

SpritePtr GamePanel::openPanel(const std::string& symbol, Fn onShown) {
    _dim = Quad::create(stageWidth(), stageHeight(), 0x000000);
    _dim->setName("q");
    _dim->setAlpha(0);
    addChild(_dim);
    animate(_dim, 0.5, {{"alpha", 0.3}});

    _main = Game::create<Sprite>(symbol);
    if (!_main) {
        // Without its art the panel must not trap the player behind the dim layer.
        _dim->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) {
            if (e.getTouch(_dim.get(), TouchPhase::Ended)) closePanel();
        });
        return nullptr;
    }
    centrePivot(*_main);
    _main->setName("main");
    addChild(_main);
    align(*_main);
    // Overrides the y that align has just set, so it must come after it; the tween brings the
    // panel back to mid-stage.
    _main->setY(-1500);
    auto drop = animate(_main, 0.5, {{"y", stageHeight() / 2}}, "easeOutBack");
    if (onShown) drop->onComplete(std::move(onShown));
    return _main;
}

void GamePanel::listenToButtons() {
    if (_main) _main->addEventListener(EventType::Triggered, [this](Event& e) { onTriggered(e.data()); });
}

void GamePanel::updateSoundButtons() {
    if (!_main) return;
    const bool off = Game::getBGVolume() == 0;
    if (auto b = _main->getChildByName("music_close")) b->setVisible(off);
    if (auto b = _main->getChildByName("music_open")) b->setVisible(!off);
}

bool GamePanel::onSoundButton(const std::string& button) {
    if (button != "music_close" && button != "music_open") return false;
    // music_close stands for sound being off: pressing it turns sound on.
    const double volume = button == "music_close" ? 1 : 0;
    // Both volumes change before the buttons are refreshed, because updateSoundButtons reads the
    // music volume back.
    Game::setBGVolume(volume);
    Game::setEffectVolume(volume);
    updateSoundButtons();
    return true;
}

void GamePanel::closePanel() {
    // Raised at once, so an onShown callback that fires during the closing tweens can check
    // isClosing.
    _closing = true;
    if (_main) animate(_main, 0.5, {{"y", -1500}}, "easeOut");
    if (_dim) {
        animate(_dim, 0.5, {{"alpha", 0}})->onComplete([this] { removeFromParent(true); });
    }
}

} // namespace wugo
