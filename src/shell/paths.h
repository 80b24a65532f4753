#pragma once
// Where the program keeps its data and finds its resources.

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace quesk::shell {

// Names the program's folders under the user's data and cache folders.
inline constexpr std::string_view app_identifier = "app.quesk.desktop.offline";

// ${XDG_DATA_HOME:-~/.local/share}/app.quesk.desktop.offline
Result<std::filesystem::path> app_data_dir();
// ${XDG_CACHE_HOME:-~/.cache}/app.quesk.desktop.offline
Result<std::filesystem::path> app_local_data_dir();
// The running program's own file.
Result<std::filesystem::path> executable_path();
// The folder of the running program, where its resources lie beside it.
Result<std::filesystem::path> resource_dir();

}  // namespace quesk::shell
