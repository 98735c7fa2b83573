#pragma once
// Every screen class of the game by name, so that code which must not depend on a screen's
// header (the scene stack, the headless driver) can still start it.
#include "game/Game.h"

namespace wugo {

// The screen class of that name; an empty class (logged) when there is none.
ScreenClass screenNamed(const std::string& name);

} // namespace wugo
