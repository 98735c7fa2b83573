// wugo: the game's program. Until the game's own screens stand, it shows a plain title card.
#include "engine/app/Launcher.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"

using namespace engine;

namespace {

void buildTitle(Application& app) {
    Stage& stage = app.stage();
    stage.setColor(0xFFF4D6);
    double w = stage.stageWidth();
    auto band = Quad::create(w, 160, 0xFFB84D);
    band->setY(stage.stageHeight() / 2 - 80);
    stage.addChild(band);
    TextFormat f;
    f.size = 48;
    f.bold = true;
    f.color = 0x5A3300;
    auto title = TextField::create(w, 160, "乐乐", f);
    title->setName("title");
    title->setY(band->y());
    stage.addChild(title);
}

} // namespace

int main(int argc, char** argv) {
    LaunchHooks hooks;
    hooks.start = buildTitle;
    return launch(argc, argv, hooks);
}
