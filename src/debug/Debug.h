#pragma once
// Switches and scales of development.
namespace wugo::Debug {

// Authored offsets and sizes in scene code are multiplied by this.
inline constexpr double contentScale = 0.7;

} // namespace wugo::Debug
