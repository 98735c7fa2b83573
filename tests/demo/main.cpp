// The engine's demo program: the test scene on the real runtime, in a window or headless.
#include "DemoScene.h"
#include "engine/app/Launcher.h"

using namespace engine;

int main(int argc, char** argv) {
    std::weak_ptr<DemoScene> scene;
    LaunchHooks hooks;
    hooks.start = [&](Application& app) {
        auto s = DemoScene::create(app);
        scene = s;
        app.stage().addChild(s);
    };
    hooks.driver = [&](HeadlessDriver& driver) {
        driver.setStateProvider([&] {
            auto s = scene.lock();
            return s ? s->state() : HeadlessDriver::Json::object();
        });
    };
    return launch(argc, argv, hooks);
}
