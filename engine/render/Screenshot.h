#pragma once

#include <string>

struct SDL_Renderer;

namespace engine {

// Writes the pixels of the renderer's current target as a PNG file. Logs and returns false when
// they cannot be read or written.
bool saveScreenshot(SDL_Renderer* renderer, const std::string& path);

} // namespace engine
