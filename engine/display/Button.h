#pragma once

#include "engine/display/Sprite.h"

namespace engine {

// A pressable picture with an up and a down skin. A touch that begins on the button and ends
// over it raises "triggered" (bubbling, data = the button's instance name) after the frame's
// touches have been delivered. Without a down skin the pressed button shrinks slightly.
class Button : public Sprite {
public:
    explicit Button(DisplayObjectPtr upSkin, DisplayObjectPtr downSkin = nullptr);
    static std::shared_ptr<Button> create(DisplayObjectPtr upSkin, DisplayObjectPtr downSkin = nullptr) {
        return std::make_shared<Button>(std::move(upSkin), std::move(downSkin));
    }

    const DisplayObjectPtr& upSkin() const { return _up; }
    const DisplayObjectPtr& downSkin() const { return _down; }
    void setUpSkin(DisplayObjectPtr skin);
    void setDownSkin(DisplayObjectPtr skin);

    bool enabled() const { return _enabled; }
    void setEnabled(bool v);
    bool isPressed() const { return _pressed; }

    std::string className() const override { return "Button"; }
    void dispose() override;

private:
    void onTouch(Event& e);
    void showPressed(bool pressed);
    void raiseTriggered();

    DisplayObjectPtr _up, _down;
    std::shared_ptr<Sprite> _contents;
    bool _enabled = true;
    bool _pressed = false;
    int _finger = -1;
};

using ButtonPtr = std::shared_ptr<Button>;

} // namespace engine
