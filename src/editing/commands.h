#pragma once
// Clip documents, editing, rendering, export and subtitles.

#include <memory>
#include <span>

#include "command/command.h"
#include "editing/clip_spec.h"
#include "editing/output_runs.h"
#include "jobs/jobs.h"
#include "shell/dialogs.h"

namespace quesk::editing {

struct CommandContext {
  jobs::JobContext& jobs;
  GrantFile grant;                 // opens one of a project's files to the page
  std::filesystem::path app_data;  // the document store lies in its folder `local`
  shell::Dialogs& dialogs;         // the window's, for the place to save a file
  // The exports and renders started in this run, for a page loaded again.
  std::shared_ptr<OutputRuns> outputs = std::make_shared<OutputRuns>();
};

std::span<const command::Command<CommandContext>> commands();
std::span<const command::EventDeclaration> events();

}  // namespace quesk::editing
