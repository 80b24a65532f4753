#pragma once
// Child processes: started with an argument vector (never a shell), tied to
// this process's life, stdin from /dev/null or a given text, stdout and stderr
// read line by line on their own threads, each child the leader of its own
// process group so that stopping it also stops the programs it started.

#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
  // Off for a helper of a program that is itself stopped by its group: the
  // helper stays in that group, so that the stop reaches it too.
  bool own_group = true;
  // Written whole to the child's standard input, which is then closed; none: /dev/null.
  std::optional<std::string> input{};
  // Sent to the child when this process ends, however it ends (even killed),
  // so that nothing it started runs on without it; 0: none.
  int parent_death_signal = SIGKILL;
  // Added to the child's niceness: work that others wait for goes first on a busy CPU.
  int niceness = 0;
};

// Standard output as it arrives, in pieces cut anywhere, bytes unchanged.
using OutputPieces = std::function<void(std::string_view)>;

// What a running child reports, in order; `Exited` comes last, once.
struct ProcessEvent {
  enum class Kind { StdoutLine, StderrLine, Exited };
  Kind kind = Kind::Exited;
  std::string line;              // without its line end
  std::optional<int> exit_code;  // Exited: none when a signal ended it
  bool unfinished = false;       // a last line that had no line end
};

struct FinishedRun;

class ChildProcess {
 public:
  // Starts the program; the error is the system's description.
  static Result<std::shared_ptr<ChildProcess>> spawn(const SpawnOptions& options);

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next event; blocks until there is one. After `Exited`, none.
  std::optional<ProcessEvent> next_event() { return events_.receive(); }
  // The same, waiting no later than `deadline`.
  Channel<ProcessEvent>::Waited next_event_until(std::chrono::steady_clock::time_point deadline) {
    return events_.receive_until(deadline);
  }

  // Asks the child's process group (the child alone when it has none of its
  // own) to end (SIGTERM) and kills it (SIGKILL) when it has not ended a few
  // seconds later. Safe to call more than once
  // and after the child has ended.
  void stop();

  // Kills the child's process group (the child alone when it has none of its
  // own) at once with SIGKILL, so that the programs it started go with it.
  // Nothing to do once it has ended; the error is the system's text.
  Status kill();

  pid_t pid() const { return pid_; }

 private:
  friend Result<FinishedRun> run_to_end(const SpawnOptions& options, const OutputPieces& on_output);

  ChildProcess(pid_t pid, bool own_group) : pid_(pid), signal_target_(own_group ? -pid : pid) {}
  static Result<std::shared_ptr<ChildProcess>> start(const SpawnOptions& options, OutputPieces on_output);
  void start_threads(int stdout_fd, int stderr_fd);
  void read_output(int fd);
  void signal_group(int signal);

  pid_t pid_;
  pid_t signal_target_;  // the group, or the child alone when it has none of its own
  OutputPieces on_output_;
  std::exception_ptr output_failure_;  // what `on_output_` threw; the child was stopped
  Channel<ProcessEvent> events_;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;  // set before the child is reaped, so its group id is still ours
  std::thread stdout_reader_, stderr_reader_, waiter_, stopper_;
};

// The output of a run that was waited for.
struct FinishedRun {
  std::optional<int> exit_code;
  std::string output;        // stdout, lines joined with "\n"
  std::string error_output;  // stderr, its last lines (about 64 KiB) joined with "\n"
};

// Starts the program and waits for it to end. With `on_output`, standard
// output goes there (on a reader thread, while this call waits) instead of
// into `output`; when it throws, the child is stopped and the exception is
// thrown here.
Result<FinishedRun> run_to_end(const SpawnOptions& options, const OutputPieces& on_output = {});

// Kills every running child (its group, when it has one) at once; safe in a
// signal handler, so that a program ending on a signal takes its children along.
void kill_running_children();

// Ignores SIGPIPE for the whole process: a child that closes its end of a pipe
// must not end the application.
void ignore_broken_pipes();

}  // namespace quesk::core
