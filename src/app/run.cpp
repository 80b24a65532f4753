#include "app/run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "app/commands.h"
#include "app/embedded_page.h"
#include "app/setup.h"
#include "core/log.h"
#include "core/process.h"
#include "jobs/job_worker.h"
#include "shell/dialogs.h"
#include "shell/opener.h"
#include "shell/paths.h"
#include "shell/scope.h"
#include "shell/server.h"
#include "shell/shell_commands.h"

namespace quesk::app {

namespace {

constexpr const char* target = "quesk_desktop";

struct Options {
  std::uint16_t port = 0;
};

Result<Options> read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-window") continue;  // there is no window on this build: the page opens in a browser
    if (arg == "--port" && i + 1 < argc) {
      const long port = std::strtol(argv[++i], nullptr, 10);
      if (port < 1 || port > 65535) return Error{"The port must be a number from 1 to 65535."};
      options.port = static_cast<std::uint16_t>(port);
      continue;
    }
    return Error{"Unknown option " + std::string(arg) + ". Use --port <number> or --no-window."};
  }
  return options;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "QueskCut could not start: %s\n", message.c_str());
  return 1;
}

}  // namespace

int run(int argc, char** argv) {
  core::ignore_broken_pipes();
  core::init_logging();

  auto options = read_options(argc, argv);
  if (!options) return fail(options.error());
  auto app_data = shell::app_data_dir();
  if (!app_data) return fail(app_data.error());
  auto program_folder = shell::resource_dir();
  if (!program_folder) return fail(program_folder.error());

  // Stop signals are taken by sigwait below, not by a handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  shell::EventHub events;
  jobs::WakeChannel job_wake;
  auto setup = setup_app(*app_data, *program_folder, job_wake,
                         [&events](std::string_view name, std::string_view payload) { return events.emit(name, payload); });
  if (!setup) return fail(setup.error());
  AppState& state = *setup->state;
  const AppPaths& paths = state.paths();

  shell::AssetScope scope;
  for (const auto& folder : {paths.jobs_dir, paths.sources_dir, paths.models_dir, paths.media_dir, paths.brand_dir,
                             paths.library_dir}) {
    scope.allow(folder);
  }
  scope.forbid_folder(paths.app_data / "local");
  const jobs::GrantFile grant = [&scope](const std::filesystem::path& file) {
    scope.allow(file);
    return Status{};
  };

  core::TaskPool main_executor(1);
  core::TaskPool pool(std::max(4u, std::thread::hardware_concurrency()));
  Dispatcher dispatcher(pool);
  register_application_commands(dispatcher, state);
  register_storage_commands(dispatcher, state);
  register_project_commands(dispatcher, state, grant);
  pool.post([&state] { jobs::job_worker(state.jobs()); });

  auto dialogs = shell::PreparedDialogs::from_environment();
  shell::FolderSet openable;
  for (const auto& folder : {paths.app_data, paths.jobs_dir, paths.sources_dir, paths.library_root}) openable.add(folder);
  const shell::Opener opener(openable);
  shell::ShellCommands shell_commands(*dialogs, opener);

  shell::ServerOptions server_options;
  server_options.port = options->port;
  server_options.page = embedded_page();
  auto server = shell::Server::start(
      server_options,
      [&](const std::string& name, json::Value args, const shell::Reply& reply) {
        return shell_commands.handle(name, args, reply) || dispatcher.dispatch_command(name, std::move(args), reply);
      },
      [&](std::function<void()> task) { main_executor.post(std::move(task)); }, scope, events);
  if (!server) return fail(server.error());

  std::printf("QueskCut is running. Open this address in a browser on this computer:\n%s\n",
              (*server)->launch_address().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop_signals, &signal);
  core::log_info(target, "stopping", {{"signal", std::to_string(signal)}});
  jobs::stop_jobs_on_exit(state.jobs());
  job_wake.close();
  return 0;
}

}  // namespace quesk::app
