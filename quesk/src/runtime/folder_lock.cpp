#include "runtime/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

#include "runtime/failure.h"

namespace quesk::runtime {
namespace {

constexpr char lock_name[] = ".engine.lock";

// What the holder writes into the lock file: "process 4242, started 12:01:07".
std::string this_run() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  ::localtime_r(&now, &local);
  char started[16];
  std::strftime(started, sizeof started, "%H:%M:%S", &local);
  return "process " + std::to_string(::getpid()) + ", started " + started;
}

std::string holder_of(int fd) {
  char text[128];
  const auto got = ::pread(fd, text, sizeof text - 1, 0);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string("another process");
}

}  // namespace

void hold_output_folder(const std::filesystem::path& folder) {
  const auto path = folder / lock_name;
  // Left open until the process ends, however it ends: the system then lets go of the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    fail("The engine could not lock " + folder.string() + ": " + std::generic_category().message(errno) + ".");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error != EWOULDBLOCK)
      fail("The engine could not lock " + folder.string() + ": " + std::generic_category().message(error) + ".");
    fail("Another engine run (" + holder_of(fd) + ") is writing into " + folder.string() +
         "; wait until it ends, or give this run another folder.");
  }
  // Without the name in it the lock holds all the same; a second run then says "another process".
  const std::string holder = this_run();
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, holder.data(), holder.size(), 0);
}

}  // namespace quesk::runtime
