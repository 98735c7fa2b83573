/*
 * Runs a callback and swallows whatever it throws, leaving a console line that holds the label.
 */
#include "debug/Try.h"

#include "Log.h"

namespace wugo {

void Try::doFunc(const std::string& label, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        consoleLine("尝试调用" + label + " (" + e.what() + ")");
    } catch (...) {
        consoleLine("尝试调用" + label);
    }
}

} // namespace wugo
