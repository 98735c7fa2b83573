#pragma once
// The monkey of the headless driver: seeded random touches, drags, multi-finger touches, back
// keys, focus changes and host events, with checks that the game never freezes and that the
// player can always get back to the level select.
#include <memory>

namespace engine {
class HeadlessDriver;
}

namespace wugo {

class ScriptedHostChannel;

void addMonkeyToDriver(engine::HeadlessDriver& driver, const std::shared_ptr<ScriptedHostChannel>& host);

} // namespace wugo
