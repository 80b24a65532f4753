#include "engine/edit_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "records/engine_command_line.h"

namespace quesk::engine {

namespace {

constexpr std::string_view target = "quesk_desktop::engine";
// A start on a loaded machine takes well under a second; past this the engine is not coming.
constexpr auto start_limit = std::chrono::seconds(30);
constexpr auto end_limit = std::chrono::seconds(2);

bool write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The answer line read as an edit, or the engine's sentence.
Result<Edited> read_answer(const std::string& line) {
  if (auto value = json::parse_value(line); value && value->is_object())
    if (const auto error = value->find("error"); error != value->end() && error->is_string())
      return Error{error->get<std::string>()};
  auto edited = json::read_from_bytes<Edited>(line);
  if (!edited) return Error{"the engine answered oddly: " + edited.error()};
  return std::move(*edited);
}

}  // namespace

struct EditSession::Running {
  std::filesystem::path program;
  Environment environment;
  std::shared_ptr<core::ChildProcess> engine;
  int requests = -1;  // the pipe's writing end, ours alone
};

EditSession::EditSession() = default;

EditSession::~EditSession() {
  {
    const std::lock_guard ahead(ahead_mutex_);
    if (ahead_.joinable()) ahead_.join();
  }
  const std::lock_guard lock(mutex_);
  end();
}

void EditSession::start_ahead(const EngineSetup& setup) {
  {
    // Held by a change, which starts the engine itself, or by a start already under way.
    const std::unique_lock busy(mutex_, std::try_to_lock);
    if (!busy || running_) return;
  }
  const std::lock_guard ahead(ahead_mutex_);
  if (ahead_.joinable()) {
    if (!ahead_done_) return;
    ahead_.join();
  }
  ahead_done_ = false;
  ahead_ = std::thread([this, setup] {
    {
      const std::lock_guard lock(mutex_);
      if (!running_)
        if (auto started = start(setup); !started)
          core::log_warn(target, "the engine could not be kept running for changes", {{"error", started.error()}});
    }
    ahead_done_ = true;
  });
}

void EditSession::end() {
  if (!running_) return;
  // The engine ends by itself once the pipe closes; a stop follows only if it does not.
  ::close(running_->requests);
  const auto deadline = std::chrono::steady_clock::now() + end_limit;
  for (;;) {
    auto waited = running_->engine->next_event_until(deadline);
    if (waited.timed_out || !waited.message || waited.message->kind == core::ProcessEvent::Kind::Exited) break;
  }
  running_.reset();
}

Status EditSession::start(const EngineSetup& setup) {
  if (::access(setup.program.c_str(), X_OK) != 0) return Error{"there is no engine program"};
  std::string folder_name = (std::filesystem::temp_directory_path() / "quesk-edits-XXXXXX").string();
  if (!::mkdtemp(folder_name.data())) return Error{"no private folder for the pipe"};
  const std::filesystem::path folder(folder_name);
  const auto pipe = folder / "changes";
  auto running = std::make_unique<Running>();
  running->program = setup.program;
  running->environment = engine_environment(setup.tools);
  if (::mkfifo(pipe.c_str(), 0600) == 0) {
    // A reader for a moment, so that the writing end opens without waiting for the engine.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader >= 0) {
      running->requests = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ::close(reader);
    }
  }
  if (running->requests >= 0 && ::fcntl(running->requests, F_SETFL, 0) == 0) {
    const std::string option = "--" + std::string(records::edit_requests_option);
    core::SpawnOptions options{
        setup.program, {"edit", option, core::display_path(pipe), "--format", "json"}, running->environment};
    core::log_info(target, "starting the engine for the clip editor's changes");
    if (auto engine = core::ChildProcess::spawn(options)) running->engine = std::move(*engine);
  }
  // The engine says it holds the pipe open; from then on its name is not needed.
  bool ready = false;
  while (running->engine && !ready) {
    auto waited = running->engine->next_event_until(std::chrono::steady_clock::now() + start_limit);
    if (waited.timed_out || !waited.message || waited.message->kind == core::ProcessEvent::Kind::Exited) break;
    if (waited.message->kind != core::ProcessEvent::Kind::StdoutLine) continue;
    // An engine that does not know the pipe answers something else, or nothing.
    ready = waited.message->line == records::edit_requests_ready;
    if (!ready) break;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  running_ = std::move(running);
  if (ready) return {};
  end();
  return Error{"the engine did not take the pipe of changes"};
}

std::optional<Result<Edited>> EditSession::ask(const std::string& request) {
  if (!write_whole(running_->requests, request)) return std::nullopt;
  RecentLines lines;
  while (auto event = running_->engine->next_event()) {
    switch (event->kind) {
      case core::ProcessEvent::Kind::StdoutLine:
        return read_answer(core::valid_text(event->line));
      case core::ProcessEvent::Kind::StderrLine:
        forward_engine_log(lines, core::valid_text(event->line));
        break;
      case core::ProcessEvent::Kind::Exited:
        // Gone during the change, which may or may not have been made: said as a one-off run says it.
        end();
        return Error{engine_error_from_lines(std::move(lines), event->exit_code)};
    }
  }
  end();
  return Error{engine_exit_message(std::nullopt)};
}

Result<Edited> EditSession::edit(const EngineSetup& setup, const std::filesystem::path& spec,
                                 const json::Value& change) {
  const std::lock_guard lock(mutex_);
  if (running_ && (running_->program != setup.program || running_->environment != engine_environment(setup.tools)))
    end();
  const std::string request =
      json::write_value(json::Value{{"spec", core::display_path(spec)}, {"change", edit_change(change)}}) + "\n";
  // An engine that stopped between changes is started again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!running_) {
      if (auto started = start(setup); !started) {
        core::log_warn(target, "the engine could not be kept running for changes", {{"error", started.error()}});
        break;
      }
    }
    if (auto answer = ask(request)) return std::move(*answer);
    end();
  }
  return edit_with_engine(setup, spec, change);
}

}  // namespace quesk::engine
