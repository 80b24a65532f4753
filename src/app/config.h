#pragma once
// What is fixed when the program is built: its name, version and window.

#include <string_view>

namespace quesk::app {

inline constexpr std::string_view product_name = "QueskCut Offline";
inline constexpr std::string_view app_version = "1.0.4";

// This edition does not reach the account service: no sign-in, refresh or sync,
// and no address to reach it at.
inline constexpr bool account_sync = false;
inline constexpr std::string_view account_service = "";

inline constexpr int window_width = 1240;
inline constexpr int window_height = 860;
inline constexpr int window_min_width = 900;
inline constexpr int window_min_height = 640;

}  // namespace quesk::app
