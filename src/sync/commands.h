#pragma once
// `sync_now`, and the event it sends after every pass that succeeds.

#include <span>

#include "command/command.h"
#include "sync/sync.h"

namespace quesk::sync {

using CommandContext = SyncContext;

std::span<const command::Command<CommandContext>> commands();
std::span<const command::EventDeclaration> events();

}  // namespace quesk::sync
