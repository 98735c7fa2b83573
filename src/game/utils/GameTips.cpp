/*
 * Builds the toast afresh from the stored text each time it is initialised, then starts its
 * fade-in and its delayed rise, after which it leaves its parent.
 */
#include "game/utils/GameTips.h"

#include "engine/app/HeadlessDriver.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "game/Game.h"

namespace wugo {

using namespace engine;

void GameTips::onInit() {
    removeChildren(0, -1, true);
    auto band = Quad::create(500, 50, 0x000000);
    band->setAlpha(0.4);
    addChild(band);
    TextFormat format;
    format.size = 24;
    format.color = 0xFFFFFF;
    addChild(TextField::create(500, 50, _text, format));
    setX((stageWidth() - width()) / 2);
    setY(stageHeight() - 130 * 0.7);
    setAlpha(0);
    // Stops the previous message's animations; otherwise their onComplete could take the new one
    // down early.
    removeAnimate(self());
    animate(self(), 0.25, {{"alpha", 1}});
    animate(self(), 1, {{"y", y() - 100}, {"alpha", 0}}, "easeOut")
        ->setDelay(1.5)
        .onComplete([this] { removeFromParent(); });
    if (auto* driver = HeadlessDriver::active()) driver->emit({{"ev", "toast"}, {"text", _text}});
}

} // namespace wugo
