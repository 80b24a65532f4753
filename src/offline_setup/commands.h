#pragma once
// Setup of the local models, and updates.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::offline_setup {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::offline_setup
