#pragma once
// The game's half of the headless driver: its state fields, its commands (store, restart, what
// the scripted host answers, host events) and its conditions (scene, top, curtain, outcome).
#include "engine/display/DisplayObject.h"

#include <memory>
#include <string>

namespace engine {
class HeadlessDriver;
}

namespace wugo {

class ScriptedHostChannel;

// `host` is the scripted host of the run, or null for a run without a host.
void addGameToDriver(engine::HeadlessDriver& driver, const std::shared_ptr<ScriptedHostChannel>& host);

// The class of the topmost screen of the root other than the curtain and the toast.
std::string topScreenClass();

// Reports a screen added to the root (the curtain and the toast aside).
void reportScreen(const engine::DisplayObjectPtr& screen);

// Prints every call the scripted host receives as a host event of the driver.
void reportHostCalls(ScriptedHostChannel& host);

} // namespace wugo
