#pragma once
// Guarded calls: every call into the host goes through doFunc, so that a failing host never
// stops the game.
#include <functional>
#include <string>

namespace wugo {

class Try {
public:
    // Runs fn; if it throws, prints "尝试调用" + label to the console and returns normally.
    static void doFunc(const std::string& label, const std::function<void()>& fn);
};

} // namespace wugo
