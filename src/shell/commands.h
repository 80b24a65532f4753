#pragma once
// The shell's own commands: the opening guard, which lets the next start
// offer safe mode when opening a project crashed, and what this edition offers.

#include <filesystem>
#include <span>

#include "command/command.h"

namespace quesk::shell {

struct CommandContext {
  std::filesystem::path opening_mark;  // present while a project is being opened
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::shell
