#pragma once
// log(...): one line made of the values' text forms, each followed by a space, written to the
// console and forwarded to the host's log.
#include <concepts>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>

namespace wugo {

// Text form of a value in a log line. Objects with a toString() (screens) give that.
template <class T> std::string logText(const T& value) {
    if constexpr (requires { value.toString(); }) {
        return value.toString();
    } else if constexpr (requires { value->toString(); }) {
        return value ? value->toString() : std::string("null");
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return "null";
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

// Writes a finished line (console, headless driver, host).
void writeLog(const std::string& line);

template <class... Values> void log(const Values&... values) {
    std::string line;
    ((line += logText(values), line += ' '), ...);
    writeLog(line);
}

// A line for the console only (not forwarded to the host).
void consoleLine(const std::string& line);

// Also hands every log line to `listener` (tests read what the game logged); null stops it.
void setLogListener(std::function<void(const std::string&)> listener);

} // namespace wugo
