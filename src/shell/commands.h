#pragma once
// The shell's own commands: the opening guard, which lets the next start
// offer safe mode when opening a project crashed, what this edition offers,
// and whether the window can play clips.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "command/command.h"

namespace quesk::shell {

struct CommandContext {
  std::filesystem::path opening_mark;           // present while a project is being opened
  std::optional<std::string> playback_problem;  // the window's, told at start
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::shell
