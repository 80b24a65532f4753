#pragma once
// Starting the program again in place of the running process: the same
// program file with the same arguments, started directly (never by a shell).

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace quesk::shell {

class Restart {
 public:
  // Takes the running program's file and arguments at start, before an
  // update can replace the file, so that a restart starts the new one.
  static Result<Restart> of_running_program(int argc, char** argv);

  // Whether the program file is still there to be started; the error is a sentence.
  Status check() const;

  // Replaces this process with a new run of the program. Call it only once
  // everything is shut down: descriptors are closed on exec, but threads and
  // unwritten buffers are simply gone. Returns only when the start failed.
  Error start_again() const;

 private:
  Restart(std::filesystem::path program, std::vector<std::string> arguments)
      : program_(std::move(program)), arguments_(std::move(arguments)) {}

  std::filesystem::path program_;
  std::vector<std::string> arguments_;  // the program's own name first
};

}  // namespace quesk::shell
