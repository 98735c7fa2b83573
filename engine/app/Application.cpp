#include "engine/app/Application.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Allocator.h"
#include "engine/core/EngineLog.h"
#include "engine/display/MovieClip.h"
#include "engine/display/TextField.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"

#include <SDL_image.h>
#include <algorithm>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <chrono>
#include <map>
#include <stdexcept>

namespace engine {

namespace {
Application* gCurrent = nullptr;
// Logical frames run by every headless application of this process, for the play clock.
std::uint64_t gHeadlessFrames = 0;
// The headless play clock starts at a fixed moment so runs repeat exactly.
constexpr double kHeadlessEpochMs = 1767225600000.0; // 2026-01-01 00:00 UTC

std::map<SDL_FingerID, int>& fingerIds() {
    static std::map<SDL_FingerID, int> ids;
    return ids;
}
} // namespace

Application* Application::current() { return gCurrent; }

Application::Application(const AppOptions& options) : _options(options) {
    if (gCurrent) throw std::runtime_error("only one Application can run at a time");
    // Before the renderer starts its threads.
    setUpAllocator();
    if (!_options.headless) mapBigBlocksApart();
    if (_options.headless) {
        createHeadless();
    } else {
        createWindow();
    }
    RenderContext::setRenderer(_renderer);
    // Headless frames draw pixels only for screenshots: pictures wait to be decoded until then.
    RenderContext::setDeferredDecoding(_options.headless);
    RenderContext::setHoldBack(false);
    _painter = std::make_unique<Painter>(_renderer);
    _viewport.canvasWidth = Viewport::canvasWidthFor(_screenW, _screenH);
    _stage = Stage::create(_viewport.canvasWidth, Viewport::CanvasHeight);
    refit();
    // Headless there is no sound device: channels end on the logical clock.
    AudioSystem::start(_options.headless);
    // The game's clips hold while its time is frozen (a paused level stays consistent); clips on
    // the interface clock (the curtain, panels) go on.
    MovieClip::setSpeedSource([this](const MovieClip& clip) {
        return _scheduler.timeScale() == 0 && clip.clock() == Clock::Game ? 0.0 : 1.0;
    });
    gCurrent = this;
}

Application::~Application() {
    _events.dispatchEventWith(ExitingEvent);
    keepPlacement();
    MovieClip::setSpeedSource(nullptr);
    AudioSystem::stop();
    _scheduler.purge();
    _interfaceScheduler.purge();
    if (_stage) {
        _stage->touches().reset();
        _stage->dispose();
        _stage.reset();
    }
    _painter.reset();
    RenderContext::setRenderer(nullptr);
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
    if (_window) SDL_DestroyWindow(_window);
    gCurrent = nullptr;
}

void Application::createHeadless() {
    // No window and no sound device: the software renderer draws into a surface when asked.
    _screenW = _options.screenWidth > 0 ? _options.screenWidth : 720;
    _screenH = _options.screenHeight > 0 ? _options.screenHeight : 1280;
    _surface = SDL_CreateRGBSurfaceWithFormat(0, _screenW, _screenH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!_surface)
        throw std::runtime_error(std::string("cannot create the off-screen surface: ") + SDL_GetError());
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer)
        throw std::runtime_error(std::string("cannot create the software renderer: ") + SDL_GetError());
    _painter = nullptr;
}

void Application::createWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
    }
    // Touches arrive as finger events; the mouse events SDL would make of them are ignored.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // A size on the command line wins; otherwise the window of the last run, if it still lies on
    // a display; otherwise upright 540 × 960 in the middle.
    int w = 540, h = 960;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    bool fullscreen = false;
    if (_options.screenWidth > 0) {
        w = _options.screenWidth;
        h = _options.screenHeight;
    } else if (!_options.windowStateFile.empty()) {
        if (auto kept = WindowPlacement::load(_options.windowStateFile)) {
            w = kept->width;
            h = kept->height;
            fullscreen = kept->fullscreen;
            SDL_Point centre{kept->x + w / 2, kept->y + h / 2};
            for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
                SDL_Rect bounds;
                if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_PointInRect(&centre, &bounds)) {
                    x = kept->x;
                    y = kept->y;
                    break;
                }
            }
        }
    }
    _window = SDL_CreateWindow(_options.title.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(_window, 180, 320);
    applyIcon();
    _windowed = placement();
    if (fullscreen) SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    _renderer = SDL_CreateRenderer(
        _window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!_renderer) {
        engineLog(std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!_renderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
    // The canvas follows the screen the game starts on, measured in pixels.
    SDL_GetRendererOutputSize(_renderer, &_screenW, &_screenH);
    if (_screenW <= 0 || _screenH <= 0) {
        _screenW = w;
        _screenH = h;
    }
}

void Application::applyIcon() {
    if (_options.iconFile.empty()) return;
    SDL_Surface* icon = IMG_Load(_options.iconFile.c_str());
    if (!icon) {
        engineLog("window: no icon (" + _options.iconFile + ": " + IMG_GetError() + ")");
        return;
    }
    SDL_SetWindowIcon(_window, icon);
    SDL_FreeSurface(icon);
}

bool Application::isFullscreen() const {
    return _window && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Application::toggleFullscreen() {
    if (!_window) return;
    if (!isFullscreen()) _windowed = placement();
    if (SDL_SetWindowFullscreen(_window, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        engineLog(std::string("window: cannot change fullscreen (") + SDL_GetError() + ")");
    refit();
}

WindowPlacement Application::placement() const {
    WindowPlacement p = _windowed;
    if (!_window) return p;
    p.fullscreen = isFullscreen();
    if (!p.fullscreen) {
        SDL_GetWindowPosition(_window, &p.x, &p.y);
        SDL_GetWindowSize(_window, &p.width, &p.height);
        // The position is the inside of the window, while a new window is placed by its frame:
        // kept as the frame's, the window opens where it was instead of a title bar lower.
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(_window, &top, &left, nullptr, nullptr) == 0) {
            p.x -= left;
            p.y -= top;
        }
    }
    return p;
}

void Application::keepPlacement() {
    if (!_window || _options.windowStateFile.empty()) return;
    placement().save(_options.windowStateFile);
}

void Application::callLater(std::function<void()> task) {
    if (task) _later.push_back(std::move(task));
}

void Application::refit() {
    int ow = _screenW, oh = _screenH;
    if (_renderer && !_options.headless) SDL_GetRendererOutputSize(_renderer, &ow, &oh);
    _viewport.fit(ow, oh);
    TextField::setResolution(_viewport.scale);
    _forceRedraw = true;
}

double Application::clockMs() const {
    if (_options.headless) return kHeadlessEpochMs + static_cast<double>(gHeadlessFrames) * 1000.0 / 60.0;
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void Application::queueTouch(int finger, TouchPhase phase, double x, double y) {
    _stage->touches().enqueue(finger, phase, x, y);
}

void Application::step() {
    ++_frames;
    if (_options.headless) ++gHeadlessFrames;
    // Tasks queued by a task wait for the next frame.
    _laterRunning.swap(_later);
    for (auto& task : _laterRunning)
        task();
    _laterRunning.clear();
    if (!_contextAnnounced) {
        // The first creation of the graphics context, at start-up.
        _contextAnnounced = true;
        contextCreated();
    } else if (_restorePending) {
        // A frame after the loss, so whatever covers the screen meanwhile has been shown.
        _restorePending = false;
        RenderContext::uploadAll();
        _events.dispatchEventWith(EventType::TexturesRestored);
    }
    if (_running) {
        // Hold on to the stage: a listener may replace everything under it.
        StagePtr stage = _stage;
        stage->touches().advance();
        stage->deliverQueuedEvents();
        stage->broadcastEnterFrame();
        _scheduler.advanceTime(FrameSeconds);
        _interfaceScheduler.advanceTime(FrameSeconds);
    }
    // Sounds go on while the display list is stopped (muted in the background); their end
    // events reach the game here, on the main thread.
    AudioSystem::update(FrameSeconds);
}

bool Application::render(bool force) {
    if (!_running && !force) return false;
    // Pictures loaded meanwhile go to the renderer a frame's budget at a time; headless there is
    // nothing queued (pictures wait to be decoded until a screenshot draws them).
    if (!_options.headless) RenderContext::pumpPictures();
    bool changed = force || _forceRedraw || DisplayObject::revision() != _drawnRevision;
    if (!changed) return false;
    _drawnRevision = DisplayObject::revision();
    _forceRedraw = false;
    bool pixels = !_options.headless || force;
    _painter->setRasterize(pixels);
    if (pixels) {
        // Bars outside the canvas are black; the canvas has the stage's colour.
        SDL_SetRenderTarget(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_RenderClear(_renderer);
        // Scenery beyond the canvas stays out of the bars of a resized window.
        const SDL_Rect canvas = _viewport.outputRect();
        SDL_RenderSetClipRect(_renderer, &canvas);
    }
    RenderContext::beginPicture();
    _painter->begin(_viewport.projection());
    _painter->resetStats();
    _painter->drawRect({0, 0, _viewport.canvasWidth, _viewport.canvasHeight}, _stage->color());
    _painter->drawObject(*_stage);
    _painter->finish();
    if (pixels) SDL_RenderSetClipRect(_renderer, nullptr);
    if (pixels && !_options.headless) SDL_RenderPresent(_renderer);
    return true;
}

bool Application::screenshot(const std::string& path) {
    render(true);
    if (_renderer) SDL_RenderFlush(_renderer);
    return saveScreenshot(_renderer, path);
}

Pixels Application::grabPixels() {
    render(true);
    if (_renderer) SDL_RenderFlush(_renderer);
    return readScreen(_renderer);
}

void Application::setActive(bool active) {
    if (active == _active) return;
    _active = active;
    if (!active) _stage->touches().cancelAll();
    _events.dispatchEventWith(active ? EventType::Activate : EventType::Deactivate);
}

void Application::pressBack() {
    KeyboardEvent e(EventType::KeyDown, KeyboardEvent::BackKey);
    _events.dispatchEvent(e);
    if (!e.isDefaultPrevented()) requestQuit();
}

void Application::simulateContextLoss() {
    RenderContext::deviceReset();
    _restorePending = true;
    contextCreated();
}

void Application::contextCreated() {
    _forceRedraw = true;
    DisplayObject::markChanged();
    _events.dispatchEventWith(EventType::ContextCreated);
}

void Application::windowAndOutputSize(int& ww, int& wh, int& ow, int& oh) const {
    ww = ow = _screenW;
    wh = oh = _screenH;
    if (_window) {
        SDL_GetWindowSize(_window, &ww, &wh);
        SDL_GetRendererOutputSize(_renderer, &ow, &oh);
    }
}

Point Application::windowToCanvas(double wx, double wy) const {
    // Window points -> output pixels (they differ on high-density screens) -> canvas units.
    int ww, wh, ow, oh;
    windowAndOutputSize(ww, wh, ow, oh);
    return _viewport.toCanvas(wx * ow / std::max(1, ww), wy * oh / std::max(1, wh));
}

Point Application::canvasToWindow(Point p) const {
    int ww, wh, ow, oh;
    windowAndOutputSize(ww, wh, ow, oh);
    const double px = _viewport.offsetX + p.x * _viewport.scale, py = _viewport.offsetY + p.y * _viewport.scale;
    return {px * ww / std::max(1, ow), py * wh / std::max(1, oh)};
}

void Application::handleMouse(const SDL_Event& e) {
    if ((e.type == SDL_MOUSEMOTION && e.motion.which == SDL_TOUCH_MOUSEID) ||
        ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
         e.button.which == SDL_TOUCH_MOUSEID)) {
        return;
    }
    auto mirrorOf = [&](Point p) {
        return Point{2 * _mirrorOrigin.x - p.x, 2 * _mirrorOrigin.y - p.y};
    };
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        Point p = windowToCanvas(e.button.x, e.button.y);
        _mouseDown = true;
        queueTouch(0, TouchPhase::Began, p.x, p.y);
        _mirror = (SDL_GetModState() & KMOD_CTRL) != 0;
        if (_mirror) {
            _mirrorOrigin = p;
            queueTouch(1, TouchPhase::Began, p.x, p.y);
        }
    } else if (e.type == SDL_MOUSEMOTION) {
        Point p = windowToCanvas(e.motion.x, e.motion.y);
        if (!_mouseDown) {
            queueTouch(0, TouchPhase::Hover, p.x, p.y);
            return;
        }
        queueTouch(0, TouchPhase::Moved, p.x, p.y);
        if (_mirror) {
            Point m = mirrorOf(p);
            queueTouch(1, TouchPhase::Moved, m.x, m.y);
        }
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && _mouseDown) {
        Point p = windowToCanvas(e.button.x, e.button.y);
        _mouseDown = false;
        queueTouch(0, TouchPhase::Ended, p.x, p.y);
        if (_mirror) {
            Point m = mirrorOf(p);
            queueTouch(1, TouchPhase::Ended, m.x, m.y);
            _mirror = false;
        }
    }
}

void Application::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        requestQuit();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        setActive(false);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        setActive(true);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            setActive(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            setActive(true);
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (!isFullscreen()) _windowed = placement();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!isFullscreen()) _windowed = placement();
            refit();
            _events.dispatchEventWith(EventType::Resize);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            _forceRedraw = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_AC_BACK || e.key.keysym.sym == SDLK_ESCAPE) pressBack();
        else if (e.key.keysym.sym == SDLK_F11) toggleFullscreen();
        break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET:
        engineLog("graphics context lost; uploading textures again");
        simulateContextLoss();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handleMouse(e);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        auto& ids = fingerIds();
        if (e.type == SDL_FINGERDOWN && !ids.count(e.tfinger.fingerId)) {
            int id = 0;
            while (std::any_of(ids.begin(), ids.end(), [&](auto& kv) { return kv.second == id; }))
                ++id;
            ids[e.tfinger.fingerId] = id;
        }
        auto it = ids.find(e.tfinger.fingerId);
        if (it == ids.end()) break;
        int ow = _screenW, oh = _screenH;
        if (_window) SDL_GetRendererOutputSize(_renderer, &ow, &oh);
        Point p = _viewport.toCanvas(e.tfinger.x * ow, e.tfinger.y * oh);
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        queueTouch(it->second, phase, p.x, p.y);
        if (e.type == SDL_FINGERUP) ids.erase(it);
        break;
    }
    default:
        break;
    }
}

double Application::loopPass() {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handleEvent(e);
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (_loopLast == 0) _loopLast = now;
    _loopAccumulator += std::min(0.25, (now - _loopLast) / freq);
    _loopLast = now;
    while (_loopAccumulator >= FrameSeconds && !_quit) {
        step();
        _loopAccumulator -= FrameSeconds;
    }
    bool drawn = render();
    if (drawn && _frameRate >= 60) return 0;
    double spent = (SDL_GetPerformanceCounter() - now) / freq;
    double period = 1.0 / _frameRate;
    return (_frameRate < 60 ? period : FrameSeconds - _loopAccumulator) - spent;
}

void Application::run() {
#ifdef __EMSCRIPTEN__
    // The browser calls the pass once per displayed frame. This call does not return: the
    // page goes on running the loop after main has handed it over.
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* app = static_cast<Application*>(self);
            app->loopPass();
            if (app->_quit) emscripten_cancel_main_loop();
        },
        this, 0, 1);
#else
    // Presenting waits for vsync. With nothing to draw, or while the native frame rate is low,
    // the loop sleeps instead of spinning.
    while (!_quit) {
        double wait = loopPass();
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
#endif
}

} // namespace engine
