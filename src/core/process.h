#pragma once
// Child processes: started with an argument vector (never a shell), stdin from
// /dev/null, stdout and stderr read line by line on their own threads, each
// child the leader of its own process group so that stopping it also stops
// the programs it started.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/tasks.h"

namespace quesk::core {

struct SpawnOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // after the program name
  // Set on top of the inherited environment, replacing variables of the same name.
  std::vector<std::pair<std::string, std::string>> environment;
};

// What a running child reports, in order; `Exited` comes last, once.
struct ProcessEvent {
  enum class Kind { StdoutLine, StderrLine, Exited };
  Kind kind = Kind::Exited;
  std::string line;              // without its line end
  std::optional<int> exit_code;  // Exited: none when a signal ended it
};

class ChildProcess {
 public:
  // Starts the program; the error is the system's description.
  static Result<std::shared_ptr<ChildProcess>> spawn(const SpawnOptions& options);

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next event; blocks until there is one. After `Exited`, none.
  std::optional<ProcessEvent> next_event() { return events_.receive(); }

  // Asks the whole process group to end (SIGTERM) and kills it (SIGKILL)
  // when it has not ended a few seconds later. Safe to call more than once
  // and after the child has ended.
  void stop();

  pid_t pid() const { return pid_; }

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  void start_threads(int stdout_fd, int stderr_fd);
  void signal_group(int signal);

  pid_t pid_;
  Channel<ProcessEvent> events_;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;  // set before the child is reaped, so its group id is still ours
  std::thread stdout_reader_, stderr_reader_, waiter_, stopper_;
};

// The whole output of a run that was waited for.
struct FinishedRun {
  std::optional<int> exit_code;
  std::string output;        // stdout, lines joined with "\n"
  std::string error_output;  // stderr, lines joined with "\n"
};

// Starts the program and waits for it to end.
Result<FinishedRun> run_to_end(const SpawnOptions& options);

// Ignores SIGPIPE for the whole process: a child that closes its end of a pipe
// must not end the application.
void ignore_broken_pipes();

}  // namespace quesk::core
