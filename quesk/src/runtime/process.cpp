/*
 * Runs a program to its end while collecting its output, and takes running children down when the
 * engine is stopped. `run_process` finds the program, forks, reads both pipes until they close and
 * then reaps the child. Meanwhile the child's pid stands in `live_children`, a table of atomics
 * that the stop handler walks without a lock. `install_process_guards` sets up that handler and,
 * if asked, a thread that watches the parent.
 */
#include "runtime/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "runtime/failure.h"

extern char** environ;

namespace quesk::runtime {
namespace {

constexpr std::size_t error_tail_bytes = 8192;

// Live children, readable from a signal handler.
std::array<std::atomic<pid_t>, 64> live_children{};

// The exchange claims a slot only while it holds 0, so threads starting children at once cannot
// overwrite each other. With all 64 taken the pid goes unrecorded.
void remember(pid_t pid) {
  for (auto& slot : live_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void forget(pid_t pid) {
  for (auto& slot : live_children) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void stop_children_now() {
  for (auto& slot : live_children) {
    const pid_t pid = slot.load();
    // Zero marks a free slot, and `kill` with pid 0 would hit the engine's whole process group.
    if (pid > 0) ::kill(pid, SIGKILL);
  }
}

extern "C" void on_stop_signal(int signal) {
  // `_exit` follows because destructors and exit handlers are not fit to run inside a signal
  // handler. The code is the shell's convention: SIGTERM, 15, gives 143.
  stop_children_now();
  ::_exit(128 + signal);
}

// PATH lookup in the parent, so that the child only calls execve.
std::string resolve_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    // An empty PATH entry means the current directory.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  fail("The program " + in_quotes(name) + " could not be found; install ffmpeg or set the path to it.");
}

void trim_tail(std::string& text) {
  // Cuts only past 16384 bytes, and then down to the last 8192, so that the text is not shifted on
  // every read.
  if (text.size() > 2 * error_tail_bytes) text.erase(0, text.size() - error_tail_bytes);
}

}  // namespace

std::string ProcessResult::last_error_line() const {
  std::string_view text = err;
  while (!text.empty()) {
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) break;
    text = text.substr(0, end + 1);
    const auto start = text.find_last_of('\n');
    const auto line = text.substr(start == std::string_view::npos ? 0 : start + 1);
    const auto first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos) return std::string(line.substr(first));
    text = text.substr(0, start == std::string_view::npos ? 0 : start);
  }
  return {};
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  const std::string program = resolve_program(argv.at(0));
  // Built before the fork, since the child may not allocate. The pointers reach into `argv`, which
  // outlives the call.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps a child started by another thread from inheriting a write end, which would
  // hold back the end of file here. The `dup2` copies in the child do not carry the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    fail("The engine could not start " + argv[0] + ": " + std::strerror(errno) + ".");
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until execve.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the death signal was set; a changed parent pid shows it. The
    // resets below are needed because an ignored signal, such as SIGPIPE in the engine, stays
    // ignored across `execve`.
    if (::getppid() != parent) ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::dup2(null_fd, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::execve(program.c_str(), args.data(), environ);
    ::_exit(127);
  }
  // Saved before the closes can change it. The parent must close its write ends, or the reads
  // below would never see the end of file.
  const int spawn_error = errno;
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::close(null_fd);
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    fail("The engine could not start " + argv[0] + ": " + std::strerror(spawn_error) + ".");
  }
  remember(pid);

  ProcessResult result;
  std::array<pollfd, 2> fds{pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
  std::array<char, 65536> buffer;
  int open_count = 2;
  // Both pipes are served together: reading one to its end first could leave the child blocked on
  // the other, full one.
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (auto& fd : fds) {
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const auto n = ::read(fd.fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd.fd);
        // `poll` skips negative descriptors, so the closed pipe is not reported again.
        fd.fd = -1;
        --open_count;
        continue;
      }
      const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
      if (fd.fd == out_pipe[0]) {
        if (options.on_output) {
          options.on_output(piece);
        } else {
          result.out.append(piece);
        }
      } else {
        result.err.append(piece);
        trim_tail(result.err);
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  forget(pid);
  // A program that `execve` could not run shows here as 127, not as a failure to start.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void install_process_guards(bool exit_with_parent) {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  if (!exit_with_parent) return;
  // Read before the death signal is requested, so that the comparison after it catches a parent
  // that went away in between.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) on_stop_signal(SIGTERM);
  // The death signal follows the spawning thread, not the process: poll too.
  std::thread([parent] {
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (::getppid() != parent) on_stop_signal(SIGTERM);
    }
  }).detach();
}

}  // namespace quesk::runtime
