#pragma once

#include <stdexcept>
#include <string>

namespace assetc {

// A fault in the sources that stops the build. The message names what is wrong ("part img_apple:
// no file apple.svg"); the command line puts the library's name in front of it.
class CompileError : public std::runtime_error {
public:
    explicit CompileError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace assetc
