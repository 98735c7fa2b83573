// Process-wide set-up of the engine's unit tests: no device of any kind, and the font
// libraries closed at the end so the leak checker sees only our own leaks.
#include "engine/render/FontLibrary.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    void TearDown() override {
        engine::FontLibrary::shutdown();
        SDL_Quit();
    }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
