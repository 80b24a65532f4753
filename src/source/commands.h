#pragma once
// Sources, downloads and media intake: projects from links, media imports and
// preparation, and showing a file in its folder. Those not built yet answer so.

#include <filesystem>
#include <functional>
#include <span>

#include "command/command.h"

namespace quesk::source {

struct CommandContext {
  // Opens the folder that holds a path in the system's file manager.
  std::function<Status(const std::filesystem::path&)> reveal;
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::source
