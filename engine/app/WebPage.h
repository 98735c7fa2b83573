#pragma once

#include "engine/app/HeadlessDriver.h"
#include "engine/app/Launcher.h"

namespace engine {

// The program in a browser page (Emscripten builds only). The application runs on the page's
// per-frame callback; every save is copied to the browser's lasting storage as it is written
// (the page mounted and read that storage before the program started, see tools/web/page); and
// the page can ask the driver's read-only questions through wugo_query:
//   state, tree [NAME], point NAME
// Their answers, with every event the driver reports (log, scene, outcome, sound...), are
// pushed as JSON lines onto the page's Module.wugoLines.
// Never returns.
[[noreturn]] void runInBrowser(const HeadlessDriver::AppFactory& make, const LaunchHooks& hooks);

} // namespace engine
