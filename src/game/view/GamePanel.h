#pragma once
// The pattern every panel follows: a black layer that fades to 30 % and takes every touch, and
// the panel sprite "main" that drops in from above with a slight overshoot; closing runs both
// back and removes the panel when the fade ends.
#include "engine/display/Quad.h"
#include "engine/display/Sprite.h"
#include "game/ToolsRef.h"

namespace wugo {

class GamePanel : public ToolsRef {
public:
    // Runs the closing tweens; the panel is removed once the dim layer has faded out.
    void closePanel();

protected:
    // Builds the dim layer and the panel from the symbol, and starts the drop; `onShown` runs
    // when the drop has ended. Null (logged) when the symbol is missing; the dim layer then still
    // stands, and closes on any touch.
    engine::SpritePtr openPanel(const std::string& symbol, Fn onShown = {});
    bool isClosing() const { return _closing; }

    // Subscribes onTriggered to the buttons of "main".
    void listenToButtons();
    // The sound switch of a panel: `music_close` shows while the music volume is 0 (sound is
    // off), `music_open` otherwise.
    void updateSoundButtons();
    // Handles a press of either switch button (both volumes to 1 or to 0); false for others.
    bool onSoundButton(const std::string& button);
    virtual void onTriggered(const std::string& button) { (void)button; }

    std::shared_ptr<engine::Quad> _dim;
    engine::SpritePtr _main;
    bool _closing = false;
};

} // namespace wugo
