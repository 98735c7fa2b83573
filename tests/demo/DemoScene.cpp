#include "DemoScene.h"

#include "engine/display/TouchEvent.h"

#include <cmath>
#include <numbers>

using namespace engine;

std::shared_ptr<DemoScene> DemoScene::create(Application& app) {
    auto scene = std::make_shared<DemoScene>();
    scene->build(app);
    return scene;
}

void DemoScene::build(Application& app) {
    double w = app.stage().stageWidth();
    app.stage().setColor(0xDDEEFF);

    TextFormat titleFormat;
    titleFormat.size = 30;
    titleFormat.bold = true;
    titleFormat.color = 0x224466;
    auto title = TextField::create(w, 60, "引擎演示 · 乐乐", titleFormat);
    title->setName("title");
    title->setY(20);
    addChild(title);

    TextFormat statusFormat;
    statusFormat.size = 18;
    statusFormat.color = 0x333333;
    _status = TextField::create(w, 40, "", statusFormat);
    _status->setName("status");
    _status->setY(80);
    addChild(_status);

    // The button: two skins and a label above them.
    auto up = Sprite::create();
    up->addChild(Quad::create(160, 60, 0x33AA55));
    auto down = Sprite::create();
    down->addChild(Quad::create(160, 60, 0x227744));
    TextFormat labelFormat;
    labelFormat.size = 22;
    labelFormat.color = 0xFFFFFF;
    for (auto& skin : {up, down})
        skin->addChild(TextField::create(160, 60, "好的", labelFormat));
    auto ok = Button::create(up, down);
    ok->setName("ok");
    ok->setPosition(w / 2 - 80, 140);
    addChild(ok);
    addEventListener(EventType::Triggered, [this](Event& e) {
        if (e.data() == "ok")
            ++_taps;
        showStatus();
    });

    // The box follows the finger by the finger's own travel.
    _box = Quad::create(80, 80, 0xFF8833);
    _box->setName("box");
    _box->setPosition(40, 260);
    addChild(_box);
    _box->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) {
        const Touch* t = e.getTouch(_box.get(), TouchPhase::Moved);
        if (!t)
            return;
        Point m = t->movement(parent());
        _box->setPosition(_box->x() + m.x, _box->y() + m.y);
        showStatus();
    });

    // The photo zooms with the distance between two fingers.
    _photo = Sprite::create();
    _photo->setName("photo");
    auto frame = Quad::create(120, 90, 0xFFFFFF);
    auto sky = Quad::create(110, 50, 0x66BBEE);
    sky->setPosition(5, 5);
    auto grass = Quad::create(110, 30, 0x55BB44);
    grass->setPosition(5, 55);
    auto sun = Quad::create(16, 16, 0xFFDD22);
    sun->setPosition(85, 12);
    for (auto& part : std::initializer_list<DisplayObjectPtr>{frame, sky, grass, sun})
        _photo->addChild(part);
    _photo->setPivot(60, 45);
    _photo->setPosition(w / 2, 480);
    _photo->setTouchGroup(true);
    addChild(_photo);
    _photo->addEventListener(EventType::Touch, [this](Event& e) { onPhotoTouch(e); });

    // A turned, scaled dial: its knob is found through both transforms.
    auto dial = Sprite::create();
    dial->setName("dial");
    auto face = Quad::create(100, 20, 0x8866CC);
    face->setPivot(0, 10);
    dial->addChild(face);
    auto knob = Quad::create(24, 24, 0xCC3366);
    knob->setName("knob");
    knob->setPivot(12, 12);
    knob->setX(88);
    dial->addChild(knob);
    dial->setPosition(w / 2 - 60, 660);
    dial->setRotation(-std::numbers::pi / 6);
    dial->setScale(1.4);
    addChild(dial);
    knob->on<TouchEvent>(EventType::Touch, [this, knob](TouchEvent& e) {
        if (e.getTouch(knob.get(), TouchPhase::Ended)) {
            ++_knobTaps;
            showStatus();
        }
    });
    showStatus();
}

void DemoScene::onPhotoTouch(Event& e) {
    auto& te = static_cast<TouchEvent&>(e);
    auto touches = te.getTouches(_photo.get());
    std::vector<const Touch*> live;
    for (const Touch* t : touches) {
        if (t->phase != TouchPhase::Ended)
            live.push_back(t);
    }
    if (live.size() < 2) {
        _pinchStartDistance = 0;
        return;
    }
    double d = std::hypot(live[0]->globalX - live[1]->globalX, live[0]->globalY - live[1]->globalY);
    if (_pinchStartDistance == 0) {
        _pinchStartDistance = d;
        _pinchStartScale = _photo->scaleX();
    } else if (_pinchStartDistance > 0) {
        _photo->setScale(_pinchStartScale * d / _pinchStartDistance);
        showStatus();
    }
}

void DemoScene::showStatus() {
    char text[160];
    std::snprintf(text, sizeof text, "点击 %d 次 · 盒子 (%.0f, %.0f) · 照片 ×%.2f", _taps,
                  _box ? _box->x() : 0.0, _box ? _box->y() : 0.0, _photo ? _photo->scaleX() : 1.0);
    _status->setText(text);
}

HeadlessDriver::Json DemoScene::state() const {
    auto r = [](double v) {
        return std::round(v * 100) / 100;
    };
    return {{"scene", className()}, {"taps", _taps},        {"knobTaps", _knobTaps},
            {"boxX", r(_box->x())}, {"boxY", r(_box->y())}, {"photoScale", r(_photo->scaleX())}};
}
