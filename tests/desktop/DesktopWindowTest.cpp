// The program in a real window (run under a virtual display): the desktop host opens the
// shipped walkthrough page of level 1 when a player presses 攻略, refuses a page outside the
// walkthrough folder, and Escape ends the program with the save flushed; F11 toggles
// fullscreen, and the next run opens where the window was left.
#include "Config.h"
#include "Log.h"
#include "Program.h"
#include "WugoGame.h"
#include "engine/app/Application.h"
#include "engine/display/Image.h"
#include "engine/display/Sprite.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/Texture.h"
#include "engine/store/KeyValueStore.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/WugoSDKConfig.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace wugo;
namespace fs = std::filesystem;

// What the session bus library SDL opens keeps until the process ends is its own, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Handles the window's events and runs one frame, as the desktop loop does. A window's loading
// takes what its worker has ready, so it goes by the clock: a frame here lasts at least a
// millisecond, and a bound in frames is a bound in time.
void frame(Application& app) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        app.handleEvent(e);
    app.step();
    app.render();
    SDL_Delay(1);
}

bool runUntil(Application& app, const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        frame(app);
    }
    return done();
}

// The topmost visible object of that name below `o`.
DisplayObject* findVisible(DisplayObject& o, const std::string& name) {
    if (!o.visible()) return nullptr;
    if (auto* s = dynamic_cast<Sprite*>(&o)) {
        const auto& kids = s->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (auto* found = findVisible(**it, name)) return found;
    }
    return o.name() == name ? &o : nullptr;
}

bool idle() { return !Game::cloud() || Game::cloud()->state() == "idle"; }

// Pictures shown below `o` whose page has not reached the renderer whole.
int picturesMissing(const DisplayObject& o) {
    if (!o.visible()) return 0;
    int missing = 0;
    if (auto* image = dynamic_cast<const Image*>(&o)) {
        if (image->texture() && !image->texture()->page()->isUploaded()) ++missing;
    } else if (auto* s = dynamic_cast<const Sprite*>(&o)) {
        for (const auto& child : s->children())
            missing += picturesMissing(*child);
    }
    return missing;
}

// A left click where the player sees the middle of the object, through the window's events.
void click(Application& app, const DisplayObject& target) {
    Point p = target.getBounds(&app.stage()).center();
    Point output = app.viewport().projection().transform(p.x, p.y);
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(app.window(), &ww, &wh);
    SDL_GetRendererOutputSize(SDL_GetRenderer(app.window()), &ow, &oh);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(app.window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(output.x * ww / ow);
        e.button.y = static_cast<int>(output.y * wh / oh);
        SDL_PushEvent(&e);
        frame(app);
    }
}

void press(Application& app, SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(app.window());
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
        frame(app);
    }
}

struct Window : ::testing::Test {
    TempFolder data;
    std::vector<std::string> opened, logged;
    Program program;

    void SetUp() override {
        ASSERT_EQ(SDL_Init(0), 0);
        program.desktopSystem.openUrl = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        setLogListener([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override {
        setLogListener(nullptr);
        HostChannel::install(nullptr);
        // The fonts closed, so the leak checker sees only our own. SDL stays up: quitting it would
        // unload the X libraries, and what they keep would be reported without a name.
        FontLibrary::shutdown();
    }

    // The window a player gets from `wugo --data DIR`, with the build's package.
    std::unique_ptr<Application> open() {
        std::string assets = WUGO_ASSET_DIR, folder = data.path().string();
        const char* argv[] = {"wugo", "--data", folder.c_str(), "--assets", assets.c_str()};
        std::string error;
        auto options = AppOptions::parse(5, const_cast<char**>(argv), error);
        EXPECT_TRUE(options) << error;
        EXPECT_EQ(program.configure(*options), "");
        auto app = std::make_unique<Application>(*options);
        program.start(*app);
        return app;
    }
};

TEST_F(Window, TheWalkthroughOpensInTheBrowserAndEscapeEndsTheProgramWithTheSaveFlushed) {
    auto app = open();
    EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "乐乐奇遇记");
    ASSERT_TRUE(std::dynamic_pointer_cast<DesktopHostChannel>(HostChannel::installed()))
        << "a window runs with the desktop host";
    // The boot picture goes once the start screen under it is whole in the renderer, while
    // other screens' pages may still be on their way.
    // Looked at before the frame that takes it away is drawn: what that picture shows must be
    // there already.
    bool bootPictureGone = false;
    for (int i = 0; i < 1200 && !bootPictureGone; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            app->handleEvent(e);
        app->step();
        bootPictureGone = WugoGame::instance() && !WugoGame::instance()->isOnStage();
        if (bootPictureGone) {
            EXPECT_EQ(picturesMissing(app->stage()), 0) << "no half-drawn start screen";
        }
        app->render();
        SDL_Delay(1);
    }
    ASSERT_TRUE(bootPictureGone);
    ASSERT_TRUE(runUntil(*app, [] { return Game::root() && Game::root()->numChildren() > 0 && idle(); }, 1200));

    EXPECT_FALSE(RenderContext::picturesPending()) << "the start screen shows with its pictures in the renderer";

    Game::startGame("GameSceneHorse");
    // The level's pictures decode while the curtain covers; it uncovers once they are all there.
    ASSERT_TRUE(runUntil(*app, [] { return Game::currentLevel() && Game::cloud()->state() == "uncovering"; }, 1200));
    EXPECT_FALSE(RenderContext::picturesPending());
    ASSERT_TRUE(runUntil(
        *app, [&] { return Game::currentLevel() && findVisible(app->stage(), "strategy") && idle(); }, 1200));
    click(*app, *findVisible(app->stage(), "strategy"));
    const std::string page = fs::canonical(fs::path(WUGO_ASSET_DIR) / "raiders" / "1.html").string();
    EXPECT_EQ(opened, std::vector<std::string>{"file://" + page});

    // A path that leaves the walkthrough folder is refused and said so; nothing opens.
    logged.clear();
    WugoSDKConfig::openRaiders("file:///android_asset/Raiders/../level.xml");
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("不打开") != std::string::npos; }));

    // F11 fills the screen and gives the window back; the canvas stays undistorted.
    int w = 0, h = 0;
    SDL_GetWindowSize(app->window(), &w, &h);
    press(*app, SDLK_F11);
    runUntil(*app, [&] { return app->isFullscreen(); }, 30);
    EXPECT_TRUE(app->isFullscreen());
    press(*app, SDLK_F11);
    runUntil(*app, [&] { return !app->isFullscreen(); }, 30);
    EXPECT_FALSE(app->isFullscreen());

    // A wide window shows the canvas between black bars, the scenery beyond it cut off.
    SDL_SetWindowSize(app->window(), 1000, 800);
    runUntil(*app, [&] {
        SDL_GetWindowSize(app->window(), &w, &h);
        return w == 1000 && h == 800;
    }, 60);
    frame(*app);
    const std::string shot = (data.path() / "wide.png").string();
    ASSERT_TRUE(app->screenshot(shot));
    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    auto at = [&](int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    const SDL_Rect canvas = app->viewport().outputRect();
    EXPECT_EQ(at(canvas.x / 2, rgba->h / 2), 0x000000);
    EXPECT_EQ(at(canvas.x + canvas.w + canvas.x / 2, rgba->h / 2), 0x000000);
    EXPECT_NE(at(canvas.x + canvas.w / 2, rgba->h / 2), 0x000000);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(picture);

    // Moved and resized, then closed with Escape: the unflushed value is on disk afterwards.
    SDL_SetWindowPosition(app->window(), 60, 40);
    SDL_SetWindowSize(app->window(), 600, 900);
    runUntil(*app, [&] {
        SDL_GetWindowSize(app->window(), &w, &h);
        return w == 600 && h == 900;
    }, 60);
    Game::set("desktopProbe", 7);
    press(*app, SDLK_ESCAPE);
    EXPECT_TRUE(app->quitRequested());
    app.reset();
    EXPECT_EQ(KeyValueStore::open(CONFIG::STORE_NAME, data.path())->readInt("desktopProbe"), 7);

    // The next run opens the window where this one was left.
    app = open();
    SDL_GetWindowSize(app->window(), &w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 900);
    int x = 0, y = 0;
    SDL_GetWindowPosition(app->window(), &x, &y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 40);
}

} // namespace
