#pragma once
// Following a subject through a clip.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::following {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::following
