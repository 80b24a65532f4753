#pragma once
// Stock footage and sounds.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::footage {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::footage
