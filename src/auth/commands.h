#pragma once
// The account commands. This edition cannot sign in: the session is always
// signed out, and the rest are declared until their part is built.

#include <span>

#include "command/command.h"

namespace quesk::auth {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::auth
