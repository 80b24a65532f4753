/*
 * Writes the engine's messages to standard error and thins out progress so that it stays readable.
 * Everything ends in `line` and `write_line`; the progress calls first decide, under
 * `output_mutex`, whether to speak. They release the mutex before logging, because `write_line`
 * locks it again and it is not recursive. `json_lines` is read without the lock, so it is to be
 * set before other threads report.
 */
#include "runtime/report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/json_record.h"
#include "runtime/stall_watch.h"

namespace quesk::runtime {
namespace {

std::mutex output_mutex;
bool json_lines = false;
std::chrono::steady_clock::time_point last_progress{};
std::chrono::steady_clock::time_point last_line{};
// Below any real fraction, so that a stage's first report, even 0, counts as new.
double last_fraction = -1;

constexpr std::string_view level_name(Level level) {
  switch (level) {
    case Level::error:
      return "ERROR";
    case Level::warn:
      return "WARN";
    case Level::info:
      return "INFO";
  }
  return "INFO";
}

void write_line(const std::string& text) {
  std::lock_guard lock(output_mutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  // Stamped for every line of any kind; `repeat_progress_if_quiet` measures silence from here.
  last_line = std::chrono::steady_clock::now();
}

std::string state_name(records::JobState state) { return std::string(json::enum_name(state)); }

}  // namespace

void Report::use_json_lines(bool on) { json_lines = on; }

void Report::line(Level level, std::string_view module, std::string_view message, json::Value fields) {
  std::string out;
  if (json_lines) {
    json::Writer w(out, json::Style::compact);
    w.begin_object();
    w.key("level");
    w.string(level_name(level));
    w.key("target");
    w.string("quesk::" + std::string(module));
    w.key("fields");
    w.begin_object();
    w.key("message");
    w.string(message);
    // The extra fields stand beside `message` in the same object. In plain text they are dropped.
    for (const auto& [name, value] : fields.items()) {
      w.key(name);
      w.value(value);
    }
    w.end_object();
    w.end_object();
  } else {
    // Plain text: the sentence alone, so that the last line reads on its own.
    out.assign(message);
  }
  out += '\n';
  write_line(out);
}

void Report::stage(std::string_view message, records::JobState stage) {
  {
    std::lock_guard lock(output_mutex);
    // A new stage may start again from 0, and clearing the time lets its first step out without
    // waiting for the interval.
    last_fraction = -1;
    last_progress = {};
  }
  info("pipeline", message, {{"stage", state_name(stage)}});
}

void Report::state_changed(records::JobState state) {
  info("pipeline", "job state changed", {{"state", state_name(state)}});
}

void Report::stage_progress(records::JobState stage, double fraction, bool force) {
  // Called even when the step below turns out to send no line.
  stage_progressed();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(output_mutex);
    // After 0.40 was sent, a 0.35 is raised to 0.40 and then dropped, by the interval or as a
    // repeat, unless forced.
    if (fraction < last_fraction) fraction = last_fraction;  // never back within a stage
    // A stage's end always shows, so that the bar reaches its end however fast the last step was.
    if (!force && fraction < 1.0 && now - last_progress < std::chrono::milliseconds(300)) return;
    // A fraction of 1.0 passes the interval above, but a second 1.0 stops here.
    if (fraction == last_fraction && !force) return;
    last_progress = now;
    last_fraction = fraction;
  }
  info("pipeline", "stage progress", {{"stage", state_name(stage)}, {"fraction", fraction}});
}

void Report::repeat_progress_if_quiet(records::JobState stage, std::chrono::seconds quiet) {
  double fraction = 0;
  {
    std::lock_guard lock(output_mutex);
    if (std::chrono::steady_clock::now() - last_line < quiet) return;
    // Turns the -1 of a stage without progress yet into 0. The stored fraction and time stay as
    // they are, so a repeat does not delay the next real step.
    fraction = std::max(0.0, last_fraction);
  }
  info("pipeline", "stage progress", {{"stage", state_name(stage)}, {"fraction", fraction}});
}

}  // namespace quesk::runtime
