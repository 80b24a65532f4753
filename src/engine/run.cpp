/*
 * Starts the engine as a child process and turns its two output streams into an EngineEnd.
 * EngineRun::run prepares the program, environment and input, then hands a line handler to
 * run_child, which waits for process events until there are none left. Standard output is gathered
 * as the answer, while error lines become events for the caller or log lines. Around that loop,
 * Kept makes the process reachable for a stop and SilenceTimer reports how long nothing has been
 * heard.
 */
#include "engine/run.h"

#include <unistd.h>

#include <csignal>

#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::engine {
namespace {

constexpr const char* target = "quesk_desktop::engine";

// Only the arguments are logged, not the extra environment or the input.
void log_start(const std::vector<std::string>& arguments) {
  json::Value logged = json::Value::array();
  for (const auto& argument : arguments) logged.push_back(core::valid_text(argument));
  core::log_info(target, "starting the engine", {{"arguments", json::write_value(logged)}});
}

// last_line keeps the latest error line that isn't blank, whether or not it parses as an event. A
// line that is an event is not forwarded to the log, even when there is no handler for it.
void read_error_line(EngineEnd& end, const std::string& line, const EventHandler& on_event) {
  if (!core::trim_white_space(line).empty()) end.last_line = line;
  if (auto event = parse_engine_event(line)) {
    if (on_event) on_event(*event);
  } else {
    forward_engine_log(end.lines, line);
  }
}

// Keeps the process for a stop until the run is over, however it ends.
class Kept {
 public:
  Kept(StopRegistration* stop, const std::shared_ptr<core::ChildProcess>& process) : stop_(stop) {
    if (stop_) stop_->keep(process);
  }
  ~Kept() {
    if (stop_) stop_->release();
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

 private:
  StopRegistration* stop_;
};

// Tells the watch of each silence as it grows, and of its end.
class SilenceTimer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SilenceTimer(const SilenceWatch& watch) : watch_(watch) {}

  // Each limit already told moves the deadline one limit further from the last line heard. With a
  // limit of 10 seconds the watch is told at about 10, 20 and 30 seconds of the same silence.
  Clock::time_point deadline() const { return heard_ + watch_.limit * (told_ + 1); }

  void ran_out() {
    // Must grow on each timeout; otherwise the deadline would stay in the past and the next wait
    // would end at once.
    ++told_;
    if (watch_.on_silent)
      watch_.on_silent(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - heard_));
  }

  void heard() {
    heard_ = Clock::now();
    // on_heard_again is called only if this silence was reported before, so ordinary output
    // doesn't trigger it.
    if (told_ == 0) return;
    told_ = 0;
    if (watch_.on_heard_again) watch_.on_heard_again();
  }

 private:
  // Held by reference, so the watch must outlive the timer.
  const SilenceWatch& watch_;
  Clock::time_point heard_ = Clock::now();
  int told_ = 0;  // how many limits the current silence has passed
};

}  // namespace

EngineRun::EngineRun(EngineSetup setup, std::vector<std::string> arguments, Environment extra)
    : setup_(std::move(setup)), arguments_(std::move(arguments)), extra_(std::move(extra)) {}

Result<EngineEnd> EngineRun::run(const EventHandler& on_event, StopRegistration* stop, const SilenceWatch* silence) {
  if (::access(setup_.program.c_str(), X_OK) != 0) {
    return Error{"the engine could not be found: there is no program at " + core::display_path(setup_.program)};
  }
  core::SpawnOptions options{setup_.program, arguments_, engine_environment(setup_.tools)};
  options.environment.insert(options.environment.end(), extra_.begin(), extra_.end());
  options.input = input_;
  options.parent_death_signal = SIGTERM;  // the engine then removes its half-made files and stops its children
  log_start(arguments_);
  EngineEnd end;
  auto exit_code = run_child(
      options,
      [&](const std::string& line, bool from_error) {
        if (from_error) {
          read_error_line(end, line, on_event);
        } else {
          // Puts the newline between lines and not after the last: "a" and "b" become "a\nb".
          // Empty lines before the first text leave no trace, because the output is still empty
          // then.
          if (!end.output.empty()) end.output += '\n';
          end.output += line;
        }
      },
      stop, silence);
  // An error here means the child didn't start. A child that started but gave no exit code is a
  // normal return with an empty exit_code.
  if (!exit_code) return Error{"the engine could not be started: " + exit_code.error()};
  end.exit_code = *exit_code;
  return end;
}

Result<std::optional<int>> run_child(const core::SpawnOptions& options, const LineHandler& on_line,
                                     StopRegistration* stop, const SilenceWatch* silence) {
  auto child = core::ChildProcess::spawn(options);
  if (!child) return Error{child.error()};
  // Declared after `child`, so it is destroyed first: the stop lets go of the process before this
  // function drops its own hold on it.
  const Kept kept(stop, *child);
  std::optional<SilenceTimer> timer;
  // A limit of zero would put the deadline at the last line heard, and the loop would time out
  // again and again, so such a watch gets no timer.
  if (silence && silence->limit.count() > 0) timer.emplace(*silence);
  std::optional<int> exit_code;
  // A last error line cut short may be half an event; only a failed run's counts.
  std::optional<std::string> unfinished;
  for (;;) {
    std::optional<core::ProcessEvent> event;
    if (timer) {
      auto waited = (*child)->next_event_until(timer->deadline());
      if (waited.timed_out) {
        timer->ran_out();
        continue;
      }
      event = std::move(waited.message);
    } else {
      event = (*child)->next_event();
    }
    // The end of the events ends the loop, not the exit event, so lines that arrive after the exit
    // are still handled.
    if (!event) break;
    if (event->kind == core::ProcessEvent::Kind::Exited) {
      exit_code = event->exit_code;
      continue;
    }
    // An unfinished line counts as a sign of life too, although it is held back below; the exit
    // event does not.
    if (timer) timer->heard();
    const bool from_error = event->kind == core::ProcessEvent::Kind::StderrLine;
    if (from_error && event->unfinished) {
      unfinished = core::valid_text(event->line);
      continue;
    }
    on_line(core::valid_text(event->line), from_error);
  }
  // An empty exit_code also differs from 0, so a child that ended without a code counts as failed
  // and its cut-off line is passed on.
  if (unfinished && exit_code != 0) on_line(*unfinished, true);
  return exit_code;
}

// Runs without an event handler, a stop or a silence watch, so it blocks until the engine ends by
// itself.
Result<std::string> EngineRun::answer() {
  auto end = run();
  if (!end) return Error{end.error()};
  if (!end->succeeded()) return Error{end->refusal()};
  return std::move(end->output);
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  // If the path can't be made absolute it is returned as given, so callers can't count on an
  // absolute result.
  return error ? path : absolute;
}

// Name and value become two separate arguments: "format" and "json" add "--format" and then
// "json".
void push_arg_value(std::vector<std::string>& args, std::string_view name, std::string value) {
  args.push_back("--" + std::string(name));
  args.push_back(std::move(value));
}

}  // namespace quesk::engine
