#pragma once

#include "engine/anim/Scheduler.h"
#include "engine/app/AppOptions.h"
#include "engine/app/Viewport.h"
#include "engine/app/WindowPlacement.h"
#include "engine/display/EventDispatcher.h"
#include "engine/display/Stage.h"
#include "engine/render/Painter.h"
#include "engine/render/Screenshot.h"

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The runtime: a window (or, headless, an off-screen surface), the stage, the game-wide
// scheduler, the audio system and the frame loop. Each logical frame is 1/60 s and runs, in this
// order: queued touches, queued "triggered" events, the per-frame event, the scheduler, sound end
// events; then the picture is drawn if anything changed.
//
// Application-level events on `events()`: "activate", "deactivate", "keyDown" (KeyboardEvent;
// preventing its default keeps the back key from closing the program), "contextCreated" (once
// at start and after every loss of the graphics context, when textures upload again) and
// "texturesRestored" (the frame after a loss, once every texture is uploaded again) and
// "exiting" (the program is about to close).
//
// A desktop window opens where the last run left it (AppOptions::windowStateFile), unless the
// command line gives a size; F11 toggles fullscreen, Escape is the back key.
class Application {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    static constexpr const char* ExitingEvent = "exiting";

    // Throws std::runtime_error when no window or renderer can be made.
    explicit Application(const AppOptions& options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application that runs now, or null.
    static Application* current();

    const AppOptions& options() const { return _options; }
    bool headless() const { return _options.headless; }
    Stage& stage() { return *_stage; }
    const StagePtr& stagePtr() const { return _stage; }
    // The game's clock: its time scale stops the game (0 while paused).
    Scheduler& scheduler() { return _scheduler; }
    // The interface's clock, never scaled: menus, panels and transitions keep moving on it.
    Scheduler& interfaceScheduler() { return _interfaceScheduler; }
    EventDispatcher& events() { return _events; }
    const Viewport& viewport() const { return _viewport; }
    int screenWidth() const { return _screenW; }
    // The desktop window; null headless.
    SDL_Window* window() const { return _window; }
    int screenHeight() const { return _screenH; }

    // Runs the loop until the program is asked to close. In a browser it hands the loop to the
    // page's per-frame callback and never returns.
    void run();
    // One pass of the loop, the same on every platform: the events that arrived, the fixed
    // 60 Hz frames that are due by the clock, then the picture if anything changed. Returns
    // how long the caller may wait before the next pass, in seconds.
    double loopPass();
    // One logical frame.
    void step();
    std::uint64_t frameCount() const { return _frames; }
    void requestQuit() { _quit = true; }
    bool quitRequested() const { return _quit; }

    // Milliseconds of the play clock: the wall clock on a desktop, the logical clock headless
    // (which goes on across restarts within one process).
    double clockMs() const;

    // The display list: stopped, it neither advances nor draws.
    void start() { _running = true; }
    void stop() { _running = false; }
    bool isRunning() const { return _running; }
    // Native frames per second of the desktop loop (60 in play, 4 in the background).
    void setFrameRate(double fps) { _frameRate = fps > 0 ? fps : 60; }
    double frameRate() const { return _frameRate; }

    // Focus gained or lost; raises "activate" / "deactivate" when it changes.
    void setActive(bool active);
    bool isActive() const { return _active; }
    // The hardware back key: raises "keyDown" with the back code; unless a listener prevented
    // the default, the program closes.
    void pressBack();
    // Behaves as if the graphics context had been lost and made again.
    void simulateContextLoss();
    // Runs `task` at the start of the next frame, before its touches: for outcomes that must
    // not reach the program from inside the call that caused them. Tasks run in the order given.
    void callLater(std::function<void()> task);

    // A window only: fills the screen or goes back to the window it was (F11 does this).
    void toggleFullscreen();
    bool isFullscreen() const;
    // Where the window stands now, as it would be kept for the next run.
    WindowPlacement placement() const;

    // Canvas units -> the window's coordinates, as its mouse events give them.
    Point canvasToWindow(Point p) const;

    // Touch input in canvas units, delivered at the start of the next frame.
    void queueTouch(int finger, TouchPhase phase, double x, double y);

    // Draws the stage if anything changed since the last picture (or always, with force).
    bool render(bool force = false);
    // Draws the current picture at the screen's size and writes it as PNG.
    bool screenshot(const std::string& path);
    // The current picture's pixels at the screen size (drawn now, as for a screenshot).
    Pixels grabPixels();
    Painter& painter() { return *_painter; }

    // Feeds one SDL event through the runtime's handling (the desktop loop does this for every
    // event; tests call it directly).
    void handleEvent(const SDL_Event& e);

private:
    void createWindow();
    void applyIcon();
    void keepPlacement();
    void createHeadless();
    void handleMouse(const SDL_Event& e);
    void refit();
    void contextCreated();
    Point windowToCanvas(double wx, double wy) const;
    // The window's size in its own coordinates and in output pixels (the screen's, headless).
    void windowAndOutputSize(int& ww, int& wh, int& ow, int& oh) const;

    AppOptions _options;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr; // headless target
    std::unique_ptr<Painter> _painter;
    StagePtr _stage;
    Scheduler _scheduler;
    Scheduler _interfaceScheduler;
    EventDispatcher _events;
    Viewport _viewport;
    int _screenW = 0, _screenH = 0;
    std::uint64_t _frames = 0;
    std::uint64_t _drawnRevision = 0;
    double _frameRate = 60;
    bool _running = true;
    bool _active = true;
    bool _quit = false;
    bool _forceRedraw = true;
    bool _contextAnnounced = false;
    bool _restorePending = false;
    // Mouse as finger 0; with Ctrl held a second finger mirrors it around where the drag began.
    bool _mouseDown = false;
    bool _mirror = false;
    Point _mirrorOrigin;
    // The loop's clock: the counter at the last pass and the time not yet run as frames.
    std::uint64_t _loopLast = 0;
    double _loopAccumulator = 0;
    // Tasks for the next frame, and those of this frame while they run (both keep their room).
    std::vector<std::function<void()>> _later, _laterRunning;
    // The window's last place and size outside fullscreen, which is what the next run restores.
    WindowPlacement _windowed;
};

} // namespace engine
