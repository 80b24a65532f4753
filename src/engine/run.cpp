#include "engine/run.h"

#include <unistd.h>

#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::engine {
namespace {

constexpr const char* target = "quesk_desktop::engine";

void log_start(const std::vector<std::string>& arguments) {
  json::Value logged = json::Value::array();
  for (const auto& argument : arguments) logged.push_back(core::valid_text(argument));
  core::log_info(target, "starting the engine", {{"arguments", json::write_value(logged)}});
}

void read_error_line(EngineEnd& end, const std::string& raw, const EventHandler& on_event) {
  const std::string line = core::valid_text(raw);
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

}  // namespace

EngineRun::EngineRun(EngineSetup setup, std::vector<std::string> arguments, Environment extra)
    : setup_(std::move(setup)), arguments_(std::move(arguments)), extra_(std::move(extra)) {}

Result<EngineEnd> EngineRun::run(const EventHandler& on_event, StopRegistration* stop) {
  if (::access(setup_.program.c_str(), X_OK) != 0) {
    return Error{"the engine could not be found: there is no program at " + core::display_path(setup_.program)};
  }
  core::SpawnOptions options{setup_.program, arguments_, engine_environment(setup_.tools)};
  options.environment.insert(options.environment.end(), extra_.begin(), extra_.end());
  options.input = input_;
  log_start(arguments_);
  auto child = core::ChildProcess::spawn(options);
  if (!child) return Error{"the engine could not be started: " + child.error()};
  const Kept kept(stop, *child);

  EngineEnd end;
  // A last line cut short may be half an event; only a failed run looks at it.
  std::optional<std::string> unfinished;
  while (auto event = (*child)->next_event()) {
    switch (event->kind) {
      case core::ProcessEvent::Kind::StdoutLine:
        if (!end.output.empty()) end.output += '\n';
        end.output += event->line;
        break;
      case core::ProcessEvent::Kind::StderrLine:
        if (event->unfinished) {
          unfinished = std::move(event->line);
        } else {
          read_error_line(end, event->line, on_event);
        }
        break;
      case core::ProcessEvent::Kind::Exited:
        end.exit_code = event->exit_code;
        break;
    }
  }
  if (unfinished && !end.succeeded()) read_error_line(end, *unfinished, on_event);
  return end;
}

Result<std::string> EngineRun::answer() {
  auto end = run();
  if (!end) return Error{end.error()};
  if (!end->succeeded()) return Error{end->refusal()};
  return std::move(end->output);
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute;
}

void push_arg_value(std::vector<std::string>& args, std::string_view name, std::string value) {
  args.push_back("--" + std::string(name));
  args.push_back(std::move(value));
}

}  // namespace quesk::engine
