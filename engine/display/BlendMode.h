#pragma once

#include <string_view>

namespace engine {

// How an object's pixels combine with what is already drawn. `Auto` takes the parent's mode.
enum class BlendMode { Auto, None, Normal, Add, Multiply, Screen, Erase, Below };

// "normal", "add", "multiply", "screen", "erase", "below", "auto", "none"; unknown names give Auto.
BlendMode blendModeFromName(std::string_view name);
const char* blendModeName(BlendMode mode);

} // namespace engine
