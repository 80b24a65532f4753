/*
 * Ends the process when a watched stage goes too long without progress. A detached thread wakes
 * about four times a second and reads which stage is watched and when it last moved, both guarded
 * by one mutex. WatchedStage sets and clears the stage, stage_progressed refreshes the time, and
 * the thread either gives up or asks Report to repeat itself.
 */
#include "runtime/stall_watch.h"

#include "core/process.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/json_record.h"
#include "runtime/report.h"

namespace quesk::runtime {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex watch_mutex;
std::optional<records::JobState> watched;
Clock::time_point last_progress;

// An unset, unreadable or non-positive value falls back to stall_limit. Parsing stops at the first
// non-digit, so "90s" counts as 90.
std::chrono::seconds limit_from_environment() {
  const char* text = std::getenv("QUESK_STALL_LIMIT_SECONDS");
  long seconds = 0;
  if (text && std::from_chars(text, text + std::char_traits<char>::length(text), seconds).ec == std::errc{} &&
      seconds > 0)
    return std::chrono::seconds(seconds);
  return stall_limit;
}

std::string duration_text(std::chrono::seconds duration) {
  const auto count = duration.count();
  // Whole minutes read as minutes: 120 gives "2 minutes", while 90 stays "90 seconds".
  if (count % 60 == 0) return std::to_string(count / 60) + (count == 60 ? " minute" : " minutes");
  return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

std::string stage_text(records::JobState stage) {
  std::string text(json::enum_name(stage));
  for (char& c : text)
    if (c == '_') c = ' ';
  return text;
}

[[noreturn]] void give_up(records::JobState stage, std::chrono::seconds limit) {
  // The caller holds watch_mutex here, so nothing called from this function may take it,
  // stage_progressed included.
  Report::error("The " + stage_text(stage) + " stage made no progress for " + duration_text(limit) +
                ", so the engine stopped it.");
  // The stuck work cannot be unwound: its children are taken down, then the process ends.
  core::kill_running_children();
  ::_exit(1);
}

}  // namespace

void start_stall_watch() {
  const auto limit = limit_from_environment();
  // A shortened limit shortens the beat with it, so that the beat still comes first.
  const auto beat = std::min(heartbeat, limit / 2);
  std::thread([limit, beat] {
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      std::optional<records::JobState> stage;
      {
        std::lock_guard lock(watch_mutex);
        if (watched && Clock::now() - last_progress >= limit) give_up(*watched, limit);
        stage = watched;
      }
      // Called after the lock is released, since Report can reach stage_progressed, which takes
      // the same mutex.
      if (stage) Report::repeat_progress_if_quiet(*stage, beat);
    }
  }).detach();
}

WatchedStage::WatchedStage(records::JobState stage) {
  std::lock_guard lock(watch_mutex);
  // There is one slot, so watched stages must not overlap: the end of either clears it.
  watched = stage;
  last_progress = Clock::now();
}

WatchedStage::~WatchedStage() {
  std::lock_guard lock(watch_mutex);
  watched.reset();
}

void stage_progressed() {
  std::lock_guard lock(watch_mutex);
  last_progress = Clock::now();
}

}  // namespace quesk::runtime
