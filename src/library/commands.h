#pragma once
// The media library: entries that name files on this computer, in folders and favourites.

#include <filesystem>
#include <span>

#include "command/command.h"

namespace quesk::library {

struct CommandContext {
  std::filesystem::path app_data;  // the store lies in its folder `local`
  std::filesystem::path previews;  // the entries' thumbnails and proxies, one folder per entry
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::library
