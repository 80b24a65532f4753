#pragma once
// The handlers that the application itself provides, registered with the dispatcher.

#include <functional>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "jobs/project_commands.h"

namespace quesk::app {

// Asks for the program to start again once it has shut down, keeping the
// update mark until the process ends; the error is a sentence for the user.
using RequestRestart = std::function<Status(jobs::WorkGuard update_mark)>;

// The inline commands and the application-level ones.
void register_application_commands(Dispatcher& dispatcher, AppState& state, RequestRestart request_restart);
// Settings, recovery points, vocabulary, downloader and sync settings.
void register_storage_commands(Dispatcher& dispatcher, AppState& state);
// Projects, the job queue and the engine's own commands.
void register_project_commands(Dispatcher& dispatcher, AppState& state, const jobs::GrantFile& grant);

}  // namespace quesk::app
