#include "core/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace quesk::core {

namespace {

using namespace std::chrono_literals;

// How long a stopped group may take to end before it is killed, and how long
// the output of an ended child may stay open (a grandchild holding the pipe).
constexpr auto stop_grace = 3s;
constexpr auto output_grace = 2s;
constexpr std::size_t read_size = 65536;
constexpr std::size_t error_tail_bytes = 65536;

// The signal targets of the running children, readable from a signal handler.
std::array<std::atomic<pid_t>, 256> running_children{};

void remember_running(pid_t target) {
  for (auto& slot : running_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, target)) return;
  }
}

void forget_running(pid_t target) {
  for (auto& slot : running_children) {
    pid_t expected = target;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

template <class F>
void read_until_end(int fd, F&& on_piece) {
  std::string buffer(read_size, '\0');
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    on_piece(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

void append_line(std::string& to, const std::string& line) {
  if (!to.empty()) to += '\n';
  to += line;
}

// Drops whole lines from the front once the text is twice the tail it keeps.
void keep_error_tail(std::string& text) {
  if (text.size() <= 2 * error_tail_bytes) return;
  const std::size_t from = text.size() - error_tail_bytes;
  const std::size_t feed = text.find('\n', from);
  text.erase(0, feed == std::string::npos ? from : feed + 1);
}

std::string system_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::vector<std::string> child_environment(const SpawnOptions& options) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const auto name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : options.environment) replaced = replaced || key == name;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [key, value] : options.environment) entries.push_back(key + "=" + value);
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  int release_read() { return std::exchange(read, -1); }
};

// The program's file: a name without a slash is looked up on our PATH, as a
// shell would, before the fork (the child may only make system calls).
std::optional<std::string> program_file(const std::filesystem::path& program) {
  const std::string name = program.string();
  if (name.find('/') != std::string::npos) return name;
  const char* search = std::getenv("PATH");
  std::string_view folders = search && *search ? search : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat facts {};
    if (::stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// What the forked child does, all prepared beforehand.
struct Launch {
  const char* file = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int input = -1;  // -1: /dev/null
  int output = -1;
  int errors = -1;
  bool own_group = true;
  int death_signal = 0;
  int niceness = 0;
};

struct Launched {
  pid_t pid = -1;
  int error = 0;
};

// The child between fork and exec: system calls only. A failure is written
// to `report` as its errno.
[[noreturn]] void report_failure(int report) {
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void become_child(const Launch& launch, pid_t parent, int report) {
  const auto fail = [report] { report_failure(report); };
  // No handler of ours may run here, and nothing ignored or blocked by us
  // reaches the program.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &fallback, nullptr);
  if (launch.death_signal != 0) {
    if (::prctl(PR_SET_PDEATHSIG, launch.death_signal) != 0) fail();
    if (::getppid() != parent) ::_exit(127);  // the parent died before the tie was made
  }
  if (launch.own_group && ::setpgid(0, 0) != 0) fail();
  // Refused, the child only runs at our priority: no reason to fail it.
  if (launch.niceness > 0) (void)::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + launch.niceness);
  const int input = launch.input >= 0 ? launch.input : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) fail();
  const int wanted[3] = {input, launch.output, launch.errors};
  for (int target = 0; target < 3; ++target) {
    // dup2 onto itself keeps close-on-exec: clear it instead.
    const bool same = wanted[target] == target;
    if (same ? ::fcntl(target, F_SETFD, 0) != 0 : ::dup2(wanted[target], target) < 0) fail();
  }
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) fail();
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(launch.file, launch.argv, launch.envp);
  report_failure(report);
}

// Children are forked on one thread that lives as long as the process: the
// parent-death signal is sent when the thread that forked ends, not the process.
class Spawner {
 public:
  static Spawner& instance() {
    static Spawner* spawner = new Spawner;  // never destroyed: its thread runs until the process ends
    return *spawner;
  }

  // The child's process id, or the errno of what failed.
  Launched launch(const Launch& launch) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return pending_ == nullptr; });
    Request request{&launch};
    pending_ = &request;
    ready_.notify_all();
    ready_.wait(lock, [&] { return request.done; });
    return request.result;
  }

 private:
  struct Request {
    const Launch* launch;
    Launched result{};
    bool done = false;
  };

  Spawner() {
    std::thread([this] { serve(); }).detach();
  }

  void serve() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the child starts with no handler able to run
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return pending_ != nullptr; });
      pending_->result = fork_child(*pending_->launch);
      pending_->done = true;
      pending_ = nullptr;
      ready_.notify_all();
    }
  }

  static Launched fork_child(const Launch& launch) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) become_child(launch, parent, report[1]);
    const int fork_error = errno;
    ::close(report[1]);
    if (pid < 0) {
      ::close(report[0]);
      return {-1, fork_error};
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got <= 0) return {pid, 0};  // exec closed the report: the program runs
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {-1, error};
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  Request* pending_ = nullptr;
};

}  // namespace

Result<std::shared_ptr<ChildProcess>> ChildProcess::spawn(const SpawnOptions& options) { return start(options, {}); }

Result<std::shared_ptr<ChildProcess>> ChildProcess::start(const SpawnOptions& options, OutputPieces on_output) {
  Pipe in, out, err;
  int fds[2];
  if (options.input) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return Error{system_error_text(errno)};
    in.read = fds[0], in.write = fds[1];
  }
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{system_error_text(errno)};
  out.read = fds[0], out.write = fds[1];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{system_error_text(errno)};
  err.read = fds[0], err.write = fds[1];

  std::vector<std::string> argv_texts{options.program.string()};
  argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
  auto argv = pointers(argv_texts);
  auto env_texts = child_environment(options);
  auto envp = pointers(env_texts);
  const auto file = program_file(options.program);
  if (!file) return Error{system_error_text(ENOENT)};

  const Launch launch{file->c_str(),   argv.data(), envp.data(),       options.input ? in.read : -1,
                      out.write,       err.write,   options.own_group, options.parent_death_signal,
                      options.niceness};
  const auto launched = Spawner::instance().launch(launch);
  if (launched.pid < 0) return Error{system_error_text(launched.error)};
  const pid_t pid = launched.pid;

  std::shared_ptr<ChildProcess> child(new ChildProcess(pid, options.own_group));
  child->on_output_ = std::move(on_output);
  remember_running(child->signal_target_);
  ::close(std::exchange(out.write, -1));
  ::close(std::exchange(err.write, -1));
  child->start_threads(out.release_read(), err.release_read());
  if (options.input) {
    // The child reads it all and meets the end of its input; the readers
    // drain its output meanwhile. A child that stopped reading (it refused
    // early, or answered without needing the rest) is judged by its answer
    // and exit status; any other failed write stops the child.
    ::close(std::exchange(in.read, -1));
    std::string_view rest = *options.input;
    while (!rest.empty()) {
      const auto wrote = ::write(in.write, rest.data(), rest.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0 && errno == EPIPE) break;
      if (wrote < 0) return Error{system_error_text(errno)};
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(std::exchange(in.write, -1));
  }
  return child;
}

void ChildProcess::start_threads(int stdout_fd, int stderr_fd) {
  auto readers_left = std::make_shared<int>(2);
  auto reader = [this, readers_left](int fd, ProcessEvent::Kind kind) {
    if (kind == ProcessEvent::Kind::StdoutLine && on_output_) {
      read_output(fd);
    } else {
      std::string pending;
      read_until_end(fd, [&](std::string_view piece) {
        pending.append(piece);
        std::size_t start = 0;
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
          std::size_t length = end - start;
          if (length > 0 && pending[start + length - 1] == '\r') --length;
          events_.send(ProcessEvent{kind, pending.substr(start, length), std::nullopt});
          start = end + 1;
        }
        pending.erase(0, start);
      });
      if (!pending.empty()) events_.send(ProcessEvent{kind, std::move(pending), std::nullopt, true});
    }
    ::close(fd);
    {
      const std::lock_guard lock(mutex_);
      --*readers_left;
    }
    ended_cv_.notify_all();
  };
  stdout_reader_ = std::thread(reader, stdout_fd, ProcessEvent::Kind::StdoutLine);
  stderr_reader_ = std::thread(reader, stderr_fd, ProcessEvent::Kind::StderrLine);

  waiter_ = std::thread([this, readers_left] {
    // Wait for the end without reaping: until reaped, the group id stays ours
    // and signals sent to it cannot reach a stranger.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
      std::unique_lock lock(mutex_);
      if (!ended_cv_.wait_for(lock, output_grace, [&] { return *readers_left == 0; })) {
        ::kill(signal_target_, SIGKILL);  // something the child started still holds its output
      }
    }
    stdout_reader_.join();
    stderr_reader_.join();
    int status = 0;
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      forget_running(signal_target_);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    ended_cv_.notify_all();
    std::optional<int> code;
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    events_.send(ProcessEvent{ProcessEvent::Kind::Exited, {}, code});
    events_.close();
  });
}

// What the handler throws stops the child; the rest of its output is dropped.
void ChildProcess::read_output(int fd) {
  read_until_end(fd, [&](std::string_view piece) {
    if (output_failure_) return;
    try {
      on_output_(piece);
    } catch (...) {
      output_failure_ = std::current_exception();
      stop();
    }
  });
}

void ChildProcess::signal_group(int signal) {
  const std::lock_guard lock(mutex_);
  if (!ended_) ::kill(signal_target_, signal);
}

void ChildProcess::stop() {
  signal_group(SIGTERM);
  const std::lock_guard lock(mutex_);
  if (stopper_.joinable() || ended_) return;
  stopper_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    if (!ended_cv_.wait_for(lock, stop_grace, [&] { return ended_; })) ::kill(signal_target_, SIGKILL);
  });
}

Status ChildProcess::kill() {
  const std::lock_guard lock(mutex_);
  if (ended_ || ::kill(signal_target_, SIGKILL) == 0 || errno == ESRCH) return {};
  return Error{std::strerror(errno)};
}

ChildProcess::~ChildProcess() {
  {
    std::unique_lock lock(mutex_);
    if (!ended_) {
      lock.unlock();
      stop();
    }
  }
  if (waiter_.joinable()) waiter_.join();
  if (stopper_.joinable()) stopper_.join();
}

Result<FinishedRun> run_to_end(const SpawnOptions& options, const OutputPieces& on_output) {
  auto child = ChildProcess::start(options, on_output);
  if (!child) return Error{child.error()};
  FinishedRun run;
  while (auto event = (*child)->next_event()) {
    switch (event->kind) {
      case ProcessEvent::Kind::StdoutLine:
        append_line(run.output, event->line);
        break;
      case ProcessEvent::Kind::StderrLine:
        append_line(run.error_output, event->line);
        keep_error_tail(run.error_output);
        break;
      case ProcessEvent::Kind::Exited:
        run.exit_code = event->exit_code;
        break;
    }
  }
  if ((*child)->output_failure_) std::rethrow_exception((*child)->output_failure_);
  return run;
}

void kill_running_children() {
  for (auto& slot : running_children) {
    const pid_t target = slot.load();
    if (target != 0) ::kill(target, SIGKILL);
  }
}

void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace quesk::core
