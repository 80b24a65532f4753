#pragma once
// The account commands: the session read, browser sign-in, refresh and sign-out.
// An edition without account sync answers that it is unavailable before any
// request, file or state is touched; sign-out and the session read run in every edition.

#include <span>

#include "auth/account.h"
#include "command/command.h"

namespace quesk::auth {

using CommandContext = AccountContext;

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::auth
