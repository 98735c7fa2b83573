/*
 * Follows one finger from press to release and turns it into a pressed look and a Triggered event.
 * The skins sit in an inner sprite, so the shrinking never touches the button's own scale and
 * position. Touches, skin changes and disabling all go through showPressed, which settles what is
 * shown.
 */
#include "engine/display/Button.h"

#include "engine/display/Stage.h"
#include "engine/display/TouchEvent.h"

namespace engine {

namespace {
constexpr double kPressedScale = 0.9;
}

Button::Button(DisplayObjectPtr upSkin, DisplayObjectPtr downSkin)
    : _up(std::move(upSkin)), _down(std::move(downSkin)), _contents(Sprite::create()) {
    setTouchGroup(true);
    addChild(_contents);
    if (_up) _contents->addChild(_up);
    addEventListener(EventType::Touch, [this](Event& e) { onTouch(e); });
    // A button taken away mid-press comes back released, ready for a new touch.
    addEventListener(EventType::RemovedFromStage, [this](Event&) {
        _finger = -1;
        showPressed(false);
    });
}

void Button::setUpSkin(DisplayObjectPtr skin) {
    if (_up) _contents->removeChild(_up);
    _up = std::move(skin);
    showPressed(_pressed);
}

void Button::setDownSkin(DisplayObjectPtr skin) {
    if (_down) _contents->removeChild(_down);
    _down = std::move(skin);
    showPressed(_pressed);
}

void Button::setEnabled(bool v) {
    _enabled = v;
    if (!v) {
        // Forgetting the finger means a press under way cannot trigger even if the button is
        // enabled again before the release.
        _finger = -1;
        showPressed(false);
    }
}

void Button::showPressed(bool pressed) {
    _pressed = pressed;
    const DisplayObjectPtr& skin = pressed && _down ? _down : _up;
    // A skin already in place is left alone, so repeated moves do not take it out and add it
    // again.
    if (skin && (_contents->numChildren() != 1 || _contents->getChildAt(0) != skin)) {
        _contents->removeChildren();
        _contents->addChild(skin);
    }
    // Shrink around the centre when there is no down skin to show.
    double s = pressed && !_down ? kPressedScale : 1.0;
    Rectangle b = skin ? skin->bounds() : Rectangle{};
    _contents->setScale(s);
    // For bounds from 10 to 110 and a scale of 0.9 the offset is 10 + 5 - 9 = 6: the skin then
    // spans 15 to 105, still centred on 60. At scale 1 the offset is 0.
    _contents->setPosition(b.x + b.width * (1 - s) / 2 - b.x * s, b.y + b.height * (1 - s) / 2 - b.y * s);
}

void Button::onTouch(Event& e) {
    auto& te = static_cast<TouchEvent&>(e);
    if (!_enabled) return;
    // With no finger held only a new touch counts; after that only the held finger does, so a
    // second one cannot release the button.
    const Touch* t =
        _finger < 0 ? te.getTouch(this, TouchPhase::Began) : te.getTouch(this, std::nullopt, _finger);
    if (!t) return;
    Rectangle area = getBounds(nullptr);
    bool over = area.contains(t->globalX, t->globalY);
    switch (t->phase) {
    case TouchPhase::Began:
        _finger = t->id;
        showPressed(true);
        break;
    // Sliding off shows the button released but keeps the finger, so sliding back presses it
    // again.
    case TouchPhase::Moved:
        showPressed(over);
        break;
    case TouchPhase::Ended:
        _finger = -1;
        showPressed(false);
        if (over) raiseTriggered();
        break;
    default:
        break;
    }
}

// Off the stage there is no queue to wait in, so the event goes out at once.
void Button::raiseTriggered() {
    auto event = std::make_shared<Event>(EventType::Triggered, true, name());
    if (Stage* s = stage()) {
        s->queueEvent(self(), std::move(event));
    } else {
        dispatchEvent(*event);
    }
}

void Button::dispose() {
    _up.reset();
    _down.reset();
    _contents.reset();
    Sprite::dispose();
}

} // namespace engine
