/*
 * Draws the coin and panel textures in memory, builds the whole scene in one pass, then leaves it
 * to listeners. Touches move the box, zoom the photo or raise a tap count, and the handlers that
 * change something finish by rewriting the status line. The same counters and positions are what
 * state() hands to the headless driver, so the text on screen and the printed state agree.
 * create() is the way in, because the status, box and photo members are empty until build() has
 * run.
 */
#include "DemoScene.h"

#include "engine/display/Image.h"
#include "engine/display/Scale9Image.h"
#include "engine/display/TouchEvent.h"
#include "engine/render/ColorMatrixFilter.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace engine;

namespace {

// A round coin with a rim, drawn pixel by pixel at 2× so the demo needs no files.
TexturePtr makeCoin(int size) {
    // With size 48 the surface is 96 pixels wide and r is 48. Pixels beyond 37.44 from the centre
    // get the dark rim, those from 33.6 to 37.44 the light ring, the rest the gold face.
    int px = size * 2;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, px, px, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    double r = px / 2.0;
    for (int y = 0; y < px; ++y) {
        // Pitch is the row length in bytes and may exceed px * 4, so the row offset is added to a
        // byte pointer before the cast to pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < px; ++x) {
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            double cover = std::clamp(r - d, 0.0, 1.0); // soft edge
            Uint32 rgb = d > r * 0.78 ? 0xE0A020 : (d > r * 0.7 ? 0xFFF0A0 : 0xFFCC33);
            row[x] = (static_cast<Uint32>(cover * 255) << 24) | rgb;
        }
    }
    SDL_UnlockSurface(s);
    auto t = Texture::fromSurface(s, 2);
    SDL_FreeSurface(s);
    return t;
}

// A rounded panel for a scale-9 grid: 24 × 24 points with 8-point corners.
TexturePtr makePanel() {
    const int px = 48, corner = 16;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, px, px, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < px; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < px; ++x) {
            // Distance is measured to the nearest point of the inner square from 16 to 32, which
            // rounds the corners and keeps the sides straight. Pixel (0, 0) is 21.9 away and fully
            // transparent; at the middle of the left side the first pixel is 15.5 away and half
            // covered.
            double cx = std::clamp(x + 0.5, double(corner), double(px - corner));
            double cy = std::clamp(y + 0.5, double(corner), double(px - corner));
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            double cover = std::clamp(corner - d, 0.0, 1.0);
            // The rim is the outer 3 pixels, 1.5 points at the texture's scale of 2, so it stays
            // inside the 8-point corners that the grid leaves unstretched.
            Uint32 rgb = d > corner - 3 ? 0x4477AA : 0xFFFFFF;
            row[x] = (static_cast<Uint32>(cover * 255) << 24) | rgb;
        }
    }
    SDL_UnlockSurface(s);
    auto t = Texture::fromSurface(s, 2);
    SDL_FreeSurface(s);
    return t;
}

} // namespace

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

    // The status line sits on a stretched rounded panel.
    auto panel = Scale9Image::create(makePanel(), {8, 8, 8, 8});
    panel->setName("panel");
    panel->setWidth(w - 40);
    panel->setHeight(44);
    panel->setPosition(20, 78);
    addChild(panel);

    TextFormat statusFormat;
    statusFormat.size = 18;
    statusFormat.color = 0x333333;
    // Created before any listener is added, since showStatus() writes to it without a check.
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
    // The listener sits on the scene, not on the button, and counts only a trigger whose data is
    // "ok", the name the button was given above.
    addEventListener(EventType::Triggered, [this](Event& e) {
        if (e.data() == "ok") ++_taps;
        showStatus();
    });

    // The box follows the finger by the finger's own travel.
    _box = Quad::create(80, 80, 0xFF8833);
    _box->setName("box");
    _box->setPosition(40, 260);
    addChild(_box);
    _box->on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) {
        const Touch* t = e.getTouch(_box.get(), TouchPhase::Moved);
        if (!t) return;
        // The movement is measured in the space of the scene's parent. It fits the box's own
        // coordinates as long as the scene is neither scaled nor turned there.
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
    // Half of the 120 × 90 frame, so the photo is placed by its centre and zooms around it.
    _photo->setPivot(60, 45);
    _photo->setPosition(w / 2, 480);
    _photo->setTouchGroup(true);
    addChild(_photo);
    _photo->addEventListener(EventType::Touch, [this](Event& e) { onPhotoTouch(e); });

    // A coin that bobs on a tween and glows with a brightness filter, as a hint highlight does.
    auto coin = Image::create(makeCoin(48));
    coin->setName("coin");
    // In points, not pixels: the 96-pixel texture at scale 2 shows 48 wide, so 24 is its middle.
    coin->setPivot(24, 24);
    coin->setPosition(w - 70, 300);
    auto glow = std::make_shared<ColorMatrixFilter>();
    glow->adjustBrightness(0.15);
    coin->setFilter(glow);
    addChild(coin);
    auto bob = app.scheduler().tween(coin, 0.5, "easeInOut");
    bob->animate("y", 280).setRepeatCount(0).setReverse(true);

    // A turned, scaled dial: its knob is found through both transforms.
    auto dial = Sprite::create();
    dial->setName("dial");
    auto face = Quad::create(100, 20, 0x8866CC);
    face->setPivot(0, 10);
    dial->addChild(face);
    auto knob = Quad::create(24, 24, 0xCC3366);
    knob->setName("knob");
    knob->setPivot(12, 12);
    // The knob's centre is 88 along the bar, which the scale of 1.4 turns into 123.2. Turned by 30
    // degrees, that puts it about 106.7 to the right of the dial's origin and 61.6 above it.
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
    // The listener was added for the Touch type through the untyped call, so the event arrives as
    // a plain Event and is cast here.
    auto& te = static_cast<TouchEvent&>(e);
    auto touches = te.getTouches(_photo.get());
    std::vector<const Touch*> live;
    for (const Touch* t : touches) {
        if (t->phase != TouchPhase::Ended) live.push_back(t);
    }
    if (live.size() < 2) {
        // Clearing the distance ends the pinch but keeps the scale reached, and the next pair of
        // fingers starts from a fresh baseline.
        _pinchStartDistance = 0;
        return;
    }
    // Global coordinates keep the measure independent of the photo's own scale, which changes
    // during the pinch. Of three or more fingers only the first two count.
    double d = std::hypot(live[0]->globalX - live[1]->globalX, live[0]->globalY - live[1]->globalY);
    // The first event with two fingers only records the baseline. Should both be on the same
    // point, the distance stays 0 and the next event tries again, so the division below never
    // meets a zero.
    if (_pinchStartDistance == 0) {
        _pinchStartDistance = d;
        _pinchStartScale = _photo->scaleX();
    } else if (_pinchStartDistance > 0) {
        // Scaled from the start of the pinch, not from the previous event, so rounding does not
        // add up. Fingers going from 100 to 150 apart take a scale of 1 to 1.5; a second pinch
        // from 80 to 40 then gives 0.75.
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
    // Rounds to hundredths, so 1.23456 is printed as 1.23 and scripts can compare short values.
    auto r = [](double v) {
        return std::round(v * 100) / 100;
    };
    return {{"scene", className()}, {"taps", _taps},        {"knobTaps", _knobTaps},
            {"boxX", r(_box->x())}, {"boxY", r(_box->y())}, {"photoScale", r(_photo->scaleX())}};
}
