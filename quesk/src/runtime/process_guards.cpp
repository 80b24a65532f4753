#include "runtime/process_guards.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "core/process.h"
#include "runtime/partial_files.h"

namespace quesk::runtime {
namespace {

extern "C" void on_stop_signal(int signal) {
  core::kill_running_children();
  remove_partial_files_now();
  ::_exit(128 + signal);
}

}  // namespace

void install_process_guards(bool exit_with_parent) {
  core::ignore_broken_pipes();
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  // A file-size limit then fails the write, which the engine words, instead of ending it unannounced.
  ::signal(SIGXFSZ, SIG_IGN);
  if (!exit_with_parent) return;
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
