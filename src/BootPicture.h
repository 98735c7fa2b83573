#pragma once
#include <cstddef>
#include <span>
namespace wugo {
// The boot loading picture, a PNG built into the program.
std::span<const unsigned char> bootPicturePng();
}
