/*
 * Finds the screen class to start for a given class name. The table is built once, on the first
 * call, with each screen's own CLASS_NAME as its key. The match is exact, and an unknown name is
 * logged and answered with an empty class.
 */
#include "game/Screens.h"

#include "Log.h"
#include "game/GameStart.h"
#include "game/view/GameAbout.h"
#include "game/view/GameAllPass.h"
#include "game/view/GameIdeaLayer.h"
#include "game/view/GameLockTips.h"
#include "game/view/GameReady.h"
#include "game/view/GameSelect.h"
#include "game/view/GameSettingLayer.h"

#include <map>

namespace wugo {

ScreenClass screenNamed(const std::string& name) {
    // A new screen needs an entry here before it can be started by name.
    static const std::map<std::string, ScreenClass> screens = {
        {GameStart::CLASS_NAME, screenClass<GameStart>()},
        {GameAbout::CLASS_NAME, screenClass<GameAbout>()},
        {GameSettingLayer::CLASS_NAME, screenClass<GameSettingLayer>()},
        {GameIdeaLayer::CLASS_NAME, screenClass<GameIdeaLayer>()},
        {GameSelect::CLASS_NAME, screenClass<GameSelect>()},
        {GameLockTips::CLASS_NAME, screenClass<GameLockTips>()},
        {GameReady::CLASS_NAME, screenClass<GameReady>()},
        {GameAllPass::CLASS_NAME, screenClass<GameAllPass>()},
    };
    auto it = screens.find(name);
    if (it != screens.end()) return it->second;
    log("没有这个界面", name);
    return {};
}

} // namespace wugo
