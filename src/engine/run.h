#pragma once
// One run of the engine program `quesk`, shipped beside the application:
// started with the engine environment, kept for a stop while it runs, its
// standard error read line by line into events and the failure text.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/process.h"
#include "core/result.h"
#include "engine/environment.h"
#include "engine/events.h"
#include "engine/failure_text.h"

namespace quesk::engine {

struct EngineSetup {
  std::filesystem::path program;  // quesk beside the application
  ToolPaths tools;
};

// Where a running engine is kept, so that a stop asked elsewhere reaches it.
class StopRegistration {
 public:
  virtual ~StopRegistration() = default;
  // The run has started; a stop asked while it was starting is passed on at once.
  virtual void keep(const std::shared_ptr<core::ChildProcess>& process) = 0;
  virtual void release() = 0;
};

using EventHandler = std::function<void(const EngineEvent&)>;

// A live engine repeats its progress while it works, so one that prints
// nothing for `limit` may be stuck: `on_silent` is told so, with how long it
// has been silent, and again after each further `limit`; `on_heard_again` at
// its first line after that.
struct SilenceWatch {
  std::chrono::milliseconds limit{0};
  std::function<void(std::chrono::milliseconds silent)> on_silent;
  std::function<void()> on_heard_again;
};

// One output line of a child, decoded as text, and whether it came on standard error.
using LineHandler = std::function<void(const std::string& line, bool from_error)>;

// The one way a child of the application runs: started, kept for a stop while
// it runs, its lines handed over in order (a last error line without its
// line end only when the child failed), its silences told to `silence`. Gives
// its exit code (none when a signal ended it), or the system's text when it
// could not be started.
Result<std::optional<int>> run_child(const core::SpawnOptions& options, const LineHandler& on_line,
                                     StopRegistration* stop = nullptr, const SilenceWatch* silence = nullptr);

// How a run ended and what it left to read.
struct EngineEnd {
  std::optional<int> exit_code;
  std::string output;     // standard output, lines joined with "\n"
  RecentLines lines;      // what the user should see of its standard error
  std::string last_line;  // its last standard-error line that is not blank

  bool succeeded() const { return exit_code == 0; }
  std::string failure() const { return engine_error_from_lines(lines, exit_code); }
  std::string refusal() const { return engine_refusal(last_line, exit_code); }
};

class EngineRun {
 public:
  EngineRun(EngineSetup setup, std::vector<std::string> arguments, Environment extra = {});

  // A text the engine reads whole on its standard input, which is then closed.
  EngineRun& with_input(std::string input) {
    input_ = std::move(input);
    return *this;
  }

  // Starts the engine and reads it to its end; its events go to `on_event`.
  // Errors: "the engine could not be found: ..." or "the engine could not be started: ...".
  Result<EngineEnd> run(const EventHandler& on_event = {}, StopRegistration* stop = nullptr,
                        const SilenceWatch* silence = nullptr);

  // The standard output of a run that ended with code 0; else its refusal.
  Result<std::string> answer();

  // The answer read as T; else "the engine's answer could not be read: ...".
  template <class T>
  Result<T> read_answer() {
    auto text = answer();
    if (!text) return Error{text.error()};
    auto read = json::read_from_bytes<T>(*text);
    if (!read) return Error{"the engine's answer could not be read: " + read.error()};
    return std::move(*read);
  }

 private:
  EngineSetup setup_;
  std::vector<std::string> arguments_;
  Environment extra_;
  std::optional<std::string> input_;
};

// Paths handed to the engine are absolute, so that none can be read as an option.
std::filesystem::path absolute_path(const std::filesystem::path& path);

// Appends "--<name>" and the value, which the caller has already written as text.
void push_arg_value(std::vector<std::string>& args, std::string_view name, std::string value);

}  // namespace quesk::engine
