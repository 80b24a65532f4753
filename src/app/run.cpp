#include "app/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "app/commands.h"
#include "app/config.h"
#include "app/dispatcher.h"
#include "app/embedded_page.h"
#include "app/setup.h"
#include "core/log.h"
#include "core/process.h"
#include "jobs/job_worker.h"
#include "library/store.h"
#include "library/store_commands.h"
#include "offline_settings/offline_settings.h"
#include "shell/dialogs.h"
#include "shell/instance.h"
#include "shell/opener.h"
#include "shell/paths.h"
#include "shell/restart.h"
#include "shell/scope.h"
#include "shell/server.h"
#include "shell/shell_commands.h"
#include "shell/window.h"

namespace quesk::app {

namespace {

constexpr const char* target = "quesk_desktop";

// The theme kept with the preferences; the window keeps nothing between starts, so the page learns it here.
std::string stored_theme(const std::filesystem::path& app_data) {
  auto store = library::open_repository(app_data);
  if (!store) return {};
  const auto preferences = library::repository_read(*store, "preferences", {});
  if (!preferences || !preferences->is_object()) return {};
  const auto theme = preferences->find("theme");
  return theme != preferences->end() && theme->is_string() ? theme->get<std::string>() : std::string();
}

struct Options {
  std::uint16_t port = 0;
  bool window = true;  // when a display is there
};

Result<Options> read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-window") {
      options.window = false;
      continue;
    }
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

// Stop signals reach the watching thread through a pipe. A handler may do next
// to nothing, and the window's libraries start threads with signal masks of
// their own, so any thread may be the one that takes the signal.
std::atomic<int> stop_signal_pipe{-1};

extern "C" void forward_stop_signal(int signal) {
  const int saved = errno;
  if (const int fd = stop_signal_pipe.load(); fd >= 0) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  }
  errno = saved;
}

// The main thread's wait until the program is to end: SIGINT or SIGTERM, the
// window closing, or a restart that has been asked for. With a window or
// dialogs on the display, the main thread runs GTK's loop meanwhile.
class Ending {
 public:
  explicit Ending(shell::DisplayLoop* display) : display_(display) {
    if (::pipe2(pipe_, O_CLOEXEC) != 0) {
      core::log_warn(target, "stop signals end the program at once", {{"error", std::strerror(errno)}});
      return;
    }
    stop_signal_pipe = pipe_[1];
    struct sigaction forward {};
    forward.sa_handler = forward_stop_signal;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &forward, nullptr);
    ::sigaction(SIGTERM, &forward, nullptr);
    watcher_ = std::thread([this] { watch_signals(); });
  }
  ~Ending() {
    if (!watcher_.joinable()) return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    stop_signal_pipe = -1;
    const char finished = 0;
    [[maybe_unused]] const auto written = ::write(pipe_[1], &finished, 1);
    watcher_.join();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  Ending(const Ending&) = delete;
  Ending& operator=(const Ending&) = delete;

  void wait() {
    if (display_) return display_->run();
    std::unique_lock lock(mutex_);
    ended_cv_.wait(lock, [this] { return ended_; });
  }

  // From any thread; keeps `update_mark` until the process ends.
  void restart(jobs::WorkGuard update_mark) {
    {
      const std::lock_guard lock(mutex_);
      update_mark_.emplace(std::move(update_mark));
    }
    end();
  }

  bool restart_asked() const {
    const std::lock_guard lock(mutex_);
    return update_mark_.has_value();
  }

 private:
  void end() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ended_cv_.notify_all();
    if (display_) display_->quit();
  }

  // Until the zero byte of the destructor.
  void watch_signals() {
    for (;;) {
      char signal = 0;
      const auto got = ::read(pipe_[0], &signal, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || signal == 0) return;
      core::log_info(target, "stopping", {{"signal", std::to_string(signal)}});
      end();
    }
  }

  shell::DisplayLoop* display_;
  mutable std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::optional<jobs::WorkGuard> update_mark_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

// Runs `action` on its own thread once `grace` has passed, unless dismissed first.
class Deadline {
 public:
  Deadline(std::chrono::milliseconds grace, std::function<void()> action)
      : thread_([this, grace, action = std::move(action)] {
          std::unique_lock lock(mutex_);
          if (!dismissed_cv_.wait_for(lock, grace, [this] { return dismissed_; })) action();
        }) {}
  ~Deadline() {
    {
      const std::lock_guard lock(mutex_);
      dismissed_ = true;
    }
    dismissed_cv_.notify_all();
    thread_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable dismissed_cv_;
  bool dismissed_ = false;
  std::thread thread_;
};

// Children still running this long after the end was asked for are killed.
constexpr std::chrono::seconds children_grace{3};
// A thread that does not end by then (a read that never returns) does not hold the program.
constexpr std::chrono::seconds ending_grace{4};

[[noreturn]] void end_at_once() {
  core::log_warn(target, "the program did not stop in time and ends now");
  core::kill_running_children();
  std::_Exit(1);
}

// How long a second start waits for the first to tell its address, and then for its window to come forward.
constexpr std::chrono::milliseconds address_patience{1200};
constexpr std::chrono::milliseconds front_limit{500};

// A second start on the same data folder: to the running program's window
// or address where it can, else a sentence and a failing status.
int hand_over(const shell::RunningProgram& running, const Options& options) {
  const std::string already =
      running.pid ? "QueskCut is already running (process " + std::to_string(running.pid) + ")" : "QueskCut is already running";
  if (running.address && running.window && options.window) {
    if (auto front = shell::bring_window_to_front(*running.address, front_limit)) {
      std::printf("%s; its window is now in front.\n", already.c_str());
      return 0;
    } else {
      core::log_warn(target, "the running program's window could not be brought to the front",
                     {{"problem", front.error()}});
    }
  }
  if (running.address) {
    std::printf("%s. Open this address in a browser on this computer:\n%s\n", already.c_str(),
                running.address->c_str());
    return 0;
  }
  std::fprintf(stderr, "%s. Close it before starting QueskCut again.\n", already.c_str());
  return 1;
}

// Serves the page until the program is to end; true when it is to start again.
Result<bool> serve(const Options& options, const shell::Restart& restart, const std::filesystem::path& app_data,
                   shell::ProgramHold& hold) {
  auto local_data = shell::app_local_data_dir();
  if (!local_data) return Error{local_data.error()};
  auto program_folder = shell::resource_dir();
  if (!program_folder) return Error{program_folder.error()};

  // Opened first, so that the window is there while the rest starts.
  const auto window =
      options.window
          ? shell::open_window({std::string(product_name), window_width, window_height, window_min_width,
                                window_min_height, *program_folder / "icons" / "app.quesk.desktop.offline.svg",
                                std::string(app_version)})
          : nullptr;
  // Without the window, the program's own choosers still open where there is a display,
  // unless answers are prepared for the dialogs.
  const auto prepared_dialogs = shell::PreparedDialogs::from_environment();
  const auto display_dialogs =
      window || prepared_dialogs->has_answers() ? nullptr : shell::open_display_dialogs(std::string(product_name));
  shell::DisplayLoop* display = window ? window.get() : display_dialogs.get();
  Ending ending(display);
  shell::EventHub events;
  jobs::WakeChannel job_wake;
  auto setup =
      setup_app(app_data, *local_data, *program_folder, job_wake,
                [&events](std::string_view name, std::string_view payload) { return events.emit(name, payload); });
  if (!setup) return Error{setup.error()};
  AppState& state = *setup->state;
  const AppPaths& paths = state.paths();
  // Held from here to the end: on a disk that fills up, the library is still read.
  auto held_store = library::HeldStore::hold(library::DocumentStore(paths.app_data / "local"));
  if (!held_store) core::log_warn(target, "the library is not held open", {{"problem", held_store.error()}});

  shell::AssetScope scope;
  const auto& tools = paths.tools;
  // Of the program's folders only media and pictures are served: some of them are where the settings put them.
  for (const auto& folder :
       {tools.jobs_dir, tools.sources_dir, tools.models_dir, tools.media_dir, tools.brand_dir, tools.library_dir}) {
    scope.allow_media(folder);
  }
  scope.forbid_folder(paths.app_data / "local");
  // The copies of brand kit files, which kit cards and the kit form show.
  scope.allow_inside_forbidden(paths.app_data / "local" / "assets");
  const jobs::GrantFile grant = [&scope](const std::filesystem::path& file) { return scope.grant_file(file); };

  // Both are emptied explicitly on the way out, before what their tasks use goes.
  std::optional<core::TaskPool> main_executor(std::in_place, 1);
  std::optional<core::TaskPool> pool(std::in_place, std::max(4u, std::thread::hardware_concurrency()));
  const RequestRestart request_restart = [&](jobs::WorkGuard update_mark) -> Status {
    if (auto ready = restart.check(); !ready) return ready;
    // Ended by a later task, so that this call's answer is given before the server goes.
    auto mark = std::make_shared<jobs::WorkGuard>(std::move(update_mark));
    main_executor->post([&ending, mark] { ending.restart(std::move(*mark)); });
    return {};
  };
  shell::FolderSet openable;
  for (const auto& folder : {paths.app_data, tools.jobs_dir, tools.sources_dir, paths.library_root})
    openable.add(folder);
  // The folders chosen in the settings, read afresh: the exports folder applies at once.
  const auto chosen_folders = [app_data = paths.app_data] {
    const auto settings = offline_settings::load_settings(app_data);
    if (!settings) return std::vector<std::filesystem::path>{};
    return std::vector<std::filesystem::path>{settings->exports, settings->projects, settings->workspace};
  };
  const shell::Opener opener(openable, "xdg-open",
                             shell::display_present() ? shell::Desktop::shown : shell::Desktop::absent,
                             chosen_folders);
  const auto reveal = [&opener](const std::filesystem::path& path) { return opener.reveal(path); };
  shell::Dialogs& dialogs = display ? display->dialogs() : *prepared_dialogs;
  CommandContexts contexts = command_contexts(state, request_restart,
                                              {.grant = grant,
                                               .reveal = reveal,
                                               .dialogs = &dialogs,
                                               .playback_problem = window ? window->playback_problem() : std::nullopt});
  const command::Surface surface = command_surface(&contexts);
  const Dispatcher dispatcher(surface, *pool);

  // Without any dialog of the program's, the page in the browser shows its own chooser;
  // without the window, the browser asks the page's questions.
  const shell::Facilities facilities{.window = window != nullptr,
                                     .page_chooses = display == nullptr && !prepared_dialogs->has_answers(),
                                     .page_asks = !window && !prepared_dialogs->has_answers()};
  shell::ShellCommands shell_commands(
      dialogs, opener, std::string(app_version), facilities,
      [&window] { return window ? window->take_dropped_files() : std::vector<std::filesystem::path>{}; },
      [&window] {
        if (window) window->bring_to_front();
        return window != nullptr;
      });

  shell::ServerOptions server_options;
  server_options.port = options.port;
  server_options.page = embedded_page();
  server_options.appearance = [app_data = paths.app_data] { return stored_theme(app_data); };
  auto server = shell::Server::start(
      server_options,
      [&](const std::string& name, json::Value args, const shell::Reply& reply) {
        return shell_commands.handle(name, args, reply) || dispatcher.dispatch_command(name, std::move(args), reply);
      },
      [&](std::function<void()> task) { main_executor->post(std::move(task)); }, scope, events);
  if (!server) return Error{server.error()};
  // Only once nothing can fail any more: a worker started earlier would hold the pool on the way out.
  pool->post([&state] { jobs::job_worker(state.jobs()); });

  std::printf("QueskCut is running. Open this address in a browser on this computer:\n%s\n",
              (*server)->launch_address().c_str());
  std::fflush(stdout);
  hold.publish((*server)->launch_address(), window != nullptr);
  if (window) window->show((*server)->launch_address());

  ending.wait();
  const Deadline hard_end(ending_grace, end_at_once);
  server->reset();  // no further calls from the page
  jobs::stop_jobs_on_exit(state.jobs());
  state.follow_jobs().kill_all();
  job_wake.close();
  main_executor.reset();  // runs the calls already taken
  {
    // Commands still waiting on a child (a probe stuck on a file, a render)
    // end with it: what has not ended on its own a little later is killed.
    const Deadline killer(children_grace, core::kill_running_children);
    pool.reset();  // the job worker and the asynchronous commands end
  }
  return ending.restart_asked();
}

}  // namespace

int run(int argc, char** argv) {
  core::ignore_broken_pipes();
  core::init_logging();

  auto options = read_options(argc, argv);
  if (!options) return fail(options.error());
  auto restart = shell::Restart::of_running_program(argc, argv);
  if (!restart) return fail(restart.error());

  auto app_data = shell::app_data_dir();
  if (!app_data) return fail(app_data.error());
  std::error_code unmade;
  std::filesystem::create_directories(*app_data, unmade);
  if (unmade) return fail("could not create " + app_data->string() + ": " + unmade.message());
  // Before anything of the folder is read or written, and before a window opens.
  auto taken = shell::ProgramHold::take(*app_data, address_patience);
  if (!taken) return fail(taken.error());
  if (const auto* running = std::get_if<shell::RunningProgram>(&*taken)) return hand_over(*running, *options);
  auto served = serve(*options, *restart, *app_data, std::get<shell::ProgramHold>(*taken));
  if (!served) return fail(served.error());
  if (!*served) return 0;
  core::log_info(target, "starting again");
  const Error failed = restart->start_again();
  std::fprintf(stderr, "%s\n", failed.message.c_str());
  return 1;
}

}  // namespace quesk::app
