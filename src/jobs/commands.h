#pragma once
// The commands of projects, the job queue and the engine's own runs.

#include <span>

#include "command/command.h"
#include "jobs/jobs.h"
#include "jobs/project_commands.h"

namespace quesk::jobs {

struct CommandContext {
  JobContext& jobs;
  GrantFile grant;  // opens a project's source to the page
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::jobs
