#pragma once
// Sources, downloads and media intake: projects from links, what a link
// holds, media imports and their preparation, library imports, and showing a
// file in its folder.

#include <filesystem>
#include <functional>
#include <span>

#include "command/command.h"
#include "jobs/jobs.h"

namespace quesk::source {

struct CommandContext {
  jobs::JobContext& jobs;
  // Opens one file to the page.
  std::function<Status(const std::filesystem::path&)> grant;
  // Opens the folder that holds a path in the system's file manager.
  std::function<Status(const std::filesystem::path&)> reveal;
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::source
