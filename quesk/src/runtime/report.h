#pragma once
// What the engine says on standard error: JSON lines for the long runs
// (`--log-json`), plain lines otherwise. Safe to call from any thread.

#include <chrono>
#include <string>
#include <string_view>

#include "core/json.h"
#include "records/job_state.h"

namespace quesk::runtime {

enum class Level { error, warn, info };

class Report {
 public:
  static void use_json_lines(bool on);

  // One line: `fields` is an object of named values beside the message.
  static void line(Level level, std::string_view module, std::string_view message,
                   json::Value fields = json::Value::object());
  static void info(std::string_view module, std::string_view message, json::Value fields = json::Value::object()) {
    line(Level::info, module, message, std::move(fields));
  }
  static void warn(std::string_view module, std::string_view message, json::Value fields = json::Value::object()) {
    line(Level::warn, module, message, std::move(fields));
  }
  // The last word of a failed run: one whole sentence.
  static void error(std::string_view sentence) { line(Level::error, "main", sentence); }

  // The progress protocol of the `pipeline` run.
  static void stage(std::string_view message, records::JobState stage);
  static void state_changed(records::JobState state);
  // At most a few lines a second per stage; the last fraction always goes out.
  static void stage_progress(records::JobState stage, double fraction, bool force = false);
  // Says the stage's progress again when nothing at all was said for `quiet`.
  static void repeat_progress_if_quiet(records::JobState stage, std::chrono::seconds quiet);
};

}  // namespace quesk::runtime
