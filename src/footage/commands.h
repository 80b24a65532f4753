#pragma once
// Stock footage and sounds.
// This edition has no account service: each answers that stock is unavailable.

#include <span>

#include "command/command.h"

namespace quesk::footage {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::footage
