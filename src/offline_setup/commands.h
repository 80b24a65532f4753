#pragma once
// The setup screen's commands: the readiness report, the model installation and updates.

#include <span>

#include "command/command.h"
#include "offline_setup/setup.h"

namespace quesk::offline_setup {

using CommandContext = SetupContext;

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::offline_setup
