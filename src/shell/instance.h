#pragma once
// One program per data folder. The first start holds a lock on `running.lock`
// in the application data folder for its whole life and writes there, for
// its owner's eyes only, its process and the address that lets a browser in;
// a later start on the same folder finds it there and hands over to it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"

namespace quesk::shell {

inline constexpr std::string_view running_mark_name = "running.lock";

// The program that holds the folder, as far as it has said.
struct RunningProgram {
  pid_t pid = 0;                       // 0 while it has not said
  std::optional<std::string> address;  // once it serves
  bool window = false;                 // it shows the page in a window of its own
};

class ProgramHold {
 public:
  // Takes the hold on `app_data` (which must exist), or answers the program
  // that has it, once it has told its address or `patience` has passed.
  // Nothing is written when another program holds the folder.
  static Result<std::variant<ProgramHold, RunningProgram>> take(const std::filesystem::path& app_data,
                                                                std::chrono::milliseconds patience);

  ProgramHold(ProgramHold&& other) noexcept;
  ProgramHold& operator=(ProgramHold&& other) noexcept;
  ProgramHold(const ProgramHold&) = delete;
  ProgramHold& operator=(const ProgramHold&) = delete;
  // Empties the file and lets go. The file itself stays: a start that had it
  // open would otherwise lock a file that the next start no longer sees.
  ~ProgramHold();

  // Tells later starts where this one serves.
  void publish(const std::string& launch_address, bool window);

 private:
  explicit ProgramHold(int fd) : fd_(fd) {}
  void write(const RunningProgram& running);

  int fd_ = -1;
};

// One request over a fresh connection to the loopback port, each wait held to
// `limit`; the answer as it came (its first 16 KiB), empty on failure.
std::string loopback_exchange(std::uint16_t port, std::chrono::milliseconds limit, const std::string& request);

// Asks the program at `launch_address` to bring its window to the front.
Status bring_window_to_front(const std::string& launch_address, std::chrono::milliseconds limit);

}  // namespace quesk::shell
