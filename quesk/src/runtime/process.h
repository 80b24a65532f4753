#pragma once
// Child processes (ffmpeg, ffprobe): an argument vector, never a shell;
// stdin from /dev/null; every live child is stopped when the engine ends.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quesk::runtime {

struct ProcessResult {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;     // standard output, unless a chunk handler took it
  std::string err;     // the tail of standard error
  bool ok() const { return exit_code == 0; }
  // The last non-blank line of standard error, for sentences.
  std::string last_error_line() const;
};

struct ProcessOptions {
  // Called with each piece of standard output as it arrives (then `out` stays empty).
  std::function<void(std::string_view)> on_output;
};

// Throws Failure when the program cannot be started at all.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Signal handlers that take the children down with the engine; with
// `exit_with_parent`, also a watch that ends the engine when its parent goes.
void install_process_guards(bool exit_with_parent);

}  // namespace quesk::runtime
