/*
 * Keeps the program's path and arguments from the start of the run and later replaces the process
 * with a fresh run of them. check can be asked while refusing is still possible, since start_again
 * comes after shutdown.
 */
#include "shell/restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "shell/paths.h"

namespace quesk::shell {

namespace fs = std::filesystem;

Result<Restart> Restart::of_running_program(int argc, char** argv) {
  auto program = executable_path();
  if (!program) return Error{program.error()};
  return Restart(std::move(*program), std::vector<std::string>(argv, argv + argc));
}

Status Restart::check() const {
  std::error_code error;
  // A missing file sets `error` and yields false instead of throwing, so it ends in the same
  // sentence as a file without execute permission.
  if (!fs::is_regular_file(program_, error) || ::access(program_.c_str(), X_OK) != 0) {
    return Error{"QueskCut cannot start again because its program file " + program_.string() +
                 " is missing or cannot be run."};
  }
  return {};
}

Error Restart::start_again() const {
  std::vector<char*> argv;
  // execv wants non-const pointers; they point into arguments_, which must stay unchanged until
  // the call.
  for (const auto& argument : arguments_) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Exec discards whatever C output streams still hold in memory, so it is written out first.
  std::fflush(nullptr);
  ::execv(program_.c_str(), argv.data());
  // Reached only when execv failed, as success never returns.
  return Error{"QueskCut could not start again: " + std::string(std::strerror(errno)) + "."};
}

}  // namespace quesk::shell
