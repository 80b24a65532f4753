// Stands in for the engine program in a bench: runs the real engine with the
// same arguments, environment, input and output, and appends one line to the
// file named by QUESK_BENCH_ENGINE_CLOCK when it ends:
//   <command> <started ns> <ended ns> <user µs> <system µs>
// on the monotonic clock (the bench's steady clock), with the CPU time of the
// engine and of the children it waited for. So the bench can tell the
// engine's own time inside a run from the application's around it.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

volatile pid_t engine = 0;

// A stop meant for the engine (the application's, or its parent-death signal) goes on to it.
void pass_on(int signal) {
  if (engine > 0) ::kill(engine, signal);
}

long long monotonic_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

long long microseconds(const timeval& time) { return time.tv_sec * 1'000'000LL + time.tv_usec; }

}  // namespace

int main(int argc, char** argv) {
  const long long started = monotonic_ns();
  char engine_path[] = QUESK_ENGINE_PATH;
  argv[0] = engine_path;
  const char* clock_file = std::getenv("QUESK_BENCH_ENGINE_CLOCK");
  if (clock_file == nullptr) {
    ::execv(engine_path, argv);
    return 127;
  }
  struct sigaction forward {};
  forward.sa_handler = pass_on;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &forward, nullptr);
  const pid_t wrapper = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return 127;
  if (child == 0) {
    // Whatever ends this wrapper also ends the engine, as it would have without it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != wrapper) ::_exit(127);
    ::execv(engine_path, argv);
    ::_exit(127);
  }
  engine = child;
  int status = 0;
  rusage used{};
  while (::wait4(child, &status, 0, &used) < 0 && errno == EINTR) {
  }
  const long long ended = monotonic_ns();
  const std::string line = std::string(argc > 1 ? argv[1] : "-") + ' ' + std::to_string(started) + ' ' +
                           std::to_string(ended) + ' ' + std::to_string(microseconds(used.ru_utime)) + ' ' +
                           std::to_string(microseconds(used.ru_stime)) + '\n';
  const int fd = ::open(clock_file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // One write of one short line: lines of engines that end together do not mix. A
    // line that could not be written is missed by the bench, which then stops.
    if (::write(fd, line.data(), line.size()) < 0) {
    }
    ::close(fd);
  }
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
