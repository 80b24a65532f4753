#pragma once
// The sentences that say why an engine run failed: the tail of its output, the
// way it ended, and the failure a job records.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace quesk::engine {

// The tail of one run's output, oldest first, kept within about 4000 bytes.
class RecentLines {
 public:
  // Adds the line, then drops the oldest lines while more than one is held and
  // together (each with its line feed) they pass the bound. One line longer
  // than the bound stays whole.
  void add(std::string line);

  const std::deque<std::string>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }

  static constexpr std::size_t max_bytes = 4000;

 private:
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;  // sum of (length + 1) over the lines
};

// The sentence for how a run ended; no code means it ended without one.
std::string engine_exit_message(std::optional<int> exit_code);

// The failure text of a long run: its recent lines joined by line feeds, or
// the exit-status sentence when it left none; a run that ended without an exit
// code (a signal ended it) gets the sentence after its lines.
std::string engine_error_from_lines(RecentLines lines, std::optional<int> exit_code);

// The failure text of a run that answers on standard output: "the engine
// refused: " and its last line that is not blank, or the exit-status sentence.
std::string engine_refusal(const std::string& last_line, std::optional<int> exit_code);

// The failure of an engine run; its display text becomes a failed job's reason.
struct EngineRunError {
  enum class Kind { Storage, NotStarted, Message, OutcomeMissing, OutcomeUnreadable };

  Kind kind = Kind::Message;
  std::string text;            // the cause, or the whole text for Storage and Message
  std::filesystem::path path;  // OutcomeMissing and OutcomeUnreadable: the result file

  // The project store's or a written file's own error text.
  static EngineRunError storage(std::string text);
  static EngineRunError not_started(std::string text);
  static EngineRunError message(std::string text);
  // The result file could not be read; the cause is the system's error text.
  static EngineRunError outcome_missing(std::filesystem::path path, std::string cause);
  // The result file is not a valid outcome; the cause is the JSON reader's text.
  static EngineRunError outcome_unreadable(std::filesystem::path path, std::string cause);

  std::string display() const;

  friend bool operator==(const EngineRunError&, const EngineRunError&) = default;
};

}  // namespace quesk::engine
