#pragma once
// Following a subject through a clip.

#include <span>

#include "command/command.h"
#include "following/follow_job.h"

namespace quesk::following {

using CommandContext = FollowContext;

std::span<const command::Command<CommandContext>> commands();

std::span<const command::EventDeclaration> events();

}  // namespace quesk::following
