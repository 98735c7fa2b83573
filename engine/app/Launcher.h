#pragma once

#include "engine/app/Application.h"
#include "engine/app/HeadlessDriver.h"

#include <functional>

namespace engine {

// What a program built on the engine adds to a run.
struct LaunchHooks {
    // Completes the parsed command line before anything starts (title, icon, files of the
    // program); a non-empty result is a usage error that ends the run with status 2.
    std::function<std::string(AppOptions&)> configure;
    // Builds the program's content on a new application (at start and after every restart).
    std::function<void(Application&)> start;
    // Adds the program's own commands, conditions and state fields to the headless driver.
    std::function<void(HeadlessDriver&)> driver;
};

// Parses the command line, then opens the window and runs the loop, or runs headless from the
// script. Returns the process's exit status (2 for a bad command line).
int launch(int argc, char** argv, const LaunchHooks& hooks);

} // namespace engine
