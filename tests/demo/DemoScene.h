#pragma once

#include "engine/app/Application.h"
#include "engine/app/HeadlessDriver.h"
#include "engine/display/Button.h"
#include "engine/display/Quad.h"
#include "engine/display/Sprite.h"
#include "engine/display/TextField.h"

// A small scene that exercises the engine as a level would: a button that counts taps, a box
// that follows a dragging finger, a photo that two fingers pinch to zoom, and a rotated dial
// whose knob is hit through its parent's transform.
class DemoScene : public engine::Sprite {
public:
    static std::shared_ptr<DemoScene> create(engine::Application& app);
    std::string className() const override { return "DemoScene"; }

    // What `state` prints.
    engine::HeadlessDriver::Json state() const;

private:
    void build(engine::Application& app);
    void onPhotoTouch(engine::Event& e);
    void showStatus();

    int _taps = 0;
    int _knobTaps = 0;
    std::shared_ptr<engine::Quad> _box;
    std::shared_ptr<engine::Sprite> _photo;
    std::shared_ptr<engine::TextField> _status;
    double _pinchStartDistance = 0;
    double _pinchStartScale = 1;
};
