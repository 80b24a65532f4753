/*
 * Builds the sentences that explain a failed engine run. RecentLines holds the end of the output;
 * engine_error_from_lines and engine_refusal make a text of what the run left, and fall back on
 * engine_exit_message when it left nothing. EngineRunError carries a failure as kind, text and
 * path until display() puts the sentence together.
 */
#include "engine/failure_text.h"

#include <cstdint>
#include <cstdio>

#include "core/paths.h"

namespace quesk::engine {

void RecentLines::add(std::string line) {
  // Counted before the move below empties the line. With 2500 bytes held, adding 1600 makes 2501 +
  // 1601 = 4102, over 4000, so the older line goes and 1601 remain.
  bytes_ += line.size() + 1;
  lines_.push_back(std::move(line));
  while (lines_.size() > 1 && bytes_ > max_bytes) {
    // The size must be taken off before the line is popped, or bytes_ would drift from what is
    // held.
    bytes_ -= lines_.front().size() + 1;
    lines_.pop_front();
  }
}

std::string engine_error_from_lines(RecentLines lines, std::optional<int> exit_code) {
  if (lines.empty()) return engine_exit_message(exit_code);
  std::string text;
  for (const auto& line : lines.lines()) {
    text += line;
    text += '\n';
  }
  // A run killed from outside leaves only what it was doing: the text says that it stopped.
  if (!exit_code) return text + engine_exit_message(exit_code);
  // Removes the line feed after the last line. The return above keeps it, as it separates the
  // lines from the sentence.
  text.pop_back();
  return text;
}

std::string engine_exit_message(std::optional<int> exit_code) {
  if (!exit_code) return "The engine stopped without reporting why.";
  // Windows reports a failed start as an NTSTATUS code in the exit code's bits.
  const auto bits = static_cast<std::uint32_t>(*exit_code);
  // The code is compared and shown as unsigned bits: -1073741515 is 0xC0000135. The text takes 10
  // characters and a closing null, which fits in 16 bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
  const std::string windows_error = std::string(" (Windows error ") + hex + ")";
  switch (bits) {
    case 0xC0000135:
      return "The engine could not start because a library it needs is missing. Reinstalling QueskCut puts back the "
             "ones it ships with." +
             windows_error;
    case 0xC000007B:
    case 0xC0000139:
    case 0xC0000142:
      return "The engine could not start because a library it loads is damaged or the wrong version. Reinstalling "
             "QueskCut replaces the ones it ships with." +
             windows_error;
    case 0xC000001D:
      return "The engine stopped because this computer's processor lacks an instruction it uses: QueskCut needs a "
             "processor with AVX2." +
             windows_error;
    // Other codes are shown as signed decimals, without the hexadecimal form.
    default:
      return "The engine stopped with exit code " + std::to_string(*exit_code) + ".";
  }
}

std::string engine_refusal(const std::string& last_line, std::optional<int> exit_code) {
  if (last_line.empty()) return engine_exit_message(exit_code);
  return "the engine refused: " + last_line;
}

EngineRunError EngineRunError::storage(std::string text) { return {Kind::Storage, std::move(text), {}}; }

EngineRunError EngineRunError::not_started(std::string text) { return {Kind::NotStarted, std::move(text), {}}; }

EngineRunError EngineRunError::message(std::string text) { return {Kind::Message, std::move(text), {}}; }

EngineRunError EngineRunError::outcome_missing(std::filesystem::path path, std::string cause) {
  return {Kind::OutcomeMissing, std::move(cause), std::move(path)};
}

EngineRunError EngineRunError::outcome_unreadable(std::filesystem::path path, std::string cause) {
  return {Kind::OutcomeUnreadable, std::move(cause), std::move(path)};
}

std::string EngineRunError::display() const {
  switch (kind) {
    case Kind::Storage:
    case Kind::Message:
      // These two kinds hold a whole sentence already, so nothing is put in front.
      return text;
    case Kind::NotStarted:
      return "the engine could not be started: " + text;
    case Kind::OutcomeMissing:
      return "the engine finished but wrote nothing to " + core::display_path(path) + ": " + text;
    case Kind::OutcomeUnreadable:
      return "the outcome at " + core::display_path(path) + " could not be read: " + text;
  }
  // Reached only if kind holds a value outside its enumerators.
  return text;
}

}  // namespace quesk::engine
