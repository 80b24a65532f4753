#pragma once
// The application's own commands, and the join of every module's commands
// into the one surface the page calls.

#include <functional>
#include <vector>

#include "app/app_state.h"
#include "auth/commands.h"
#include "command/surface.h"
#include "editing/commands.h"
#include "following/commands.h"
#include "jobs/commands.h"
#include "library/commands.h"
#include "offline_settings/commands.h"
#include "offline_setup/commands.h"
#include "repository/commands.h"
#include "shell/commands.h"
#include "source/commands.h"
#include "sync/commands.h"
#include "templates/commands.h"

namespace quesk::app {

// Asks for the program to start again once it has shut down, keeping the
// update mark until the process ends; the error is a sentence for the user.
using RequestRestart = std::function<Status(jobs::WorkGuard update_mark)>;

struct CommandContext {
  AppState& state;
  RequestRestart request_restart;
};

// What each module's handlers run over.
struct CommandContexts {
  CommandContext app;
  auth::CommandContext account;
  sync::CommandContext sync;
  shell::CommandContext shell;
  repository::CommandContext repository;
  offline_settings::CommandContext settings;
  jobs::CommandContext jobs;
  source::CommandContext source;
  editing::CommandContext editing;
  following::CommandContext following;
  offline_setup::CommandContext setup;
  library::CommandContext library;
  templates::CommandContext templates;
};

// What the shell lends the commands.
struct ShellFacilities {
  jobs::GrantFile grant;  // opens one file to the page
  std::function<Status(const std::filesystem::path&)> reveal;
  shell::Dialogs* dialogs = nullptr;            // none: every dialog answers that there is no window
  std::optional<std::string> playback_problem;  // why the window cannot play clips
};

// The edition this program was built as: whether it reaches the account service, and where.
auth::Edition configured_edition();

// The contexts of a running application. Updates are checked with the settings
// this build was made with, and the account as the edition says; tests hand in
// their own services and keys.
CommandContexts command_contexts(AppState& state, RequestRestart request_restart, ShellFacilities shell,
                                 offline_updates::UpdateSettings updates = offline_updates::built_in_update_settings(),
                                 auth::Edition edition = configured_edition());

// Every command of the program in the page's order. Without contexts the
// commands are only declared, which is what the page's contract is written from.
command::Surface command_surface(CommandContexts* contexts);

// Every event the page listens to.
std::vector<command::EventDeclaration> page_events();

}  // namespace quesk::app
