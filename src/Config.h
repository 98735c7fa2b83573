#pragma once
// Fixed constants of the build.
namespace wugo::CONFIG {

// The local store that keeps the player's progress.
inline constexpr const char* STORE_NAME = "com.tessaloom.wugo11.0";
// The application's package identifier.
inline constexpr const char* PKG = "com.tessaloom.wugo";
// The game's title, as the window and the desktop's menu show it.
inline constexpr const char* TITLE = "乐乐奇遇记";
// Sharing defaults, used when the host's remote settings say nothing else.
inline constexpr const char* SHARE_TITLE = TITLE;
inline constexpr const char* SHARE_CONTENT = "独角兽、变异蚊子、时空电梯……乐乐奇遇记的24个脑洞关卡，你能过几关？";
inline constexpr const char* SHARE_URL = "https://www.tessaloom.com/";
inline constexpr const char* SHARE_ICON_URL = "https://www.tessaloom.com/wugo/icon.png";

} // namespace wugo::CONFIG
