#include "repository/disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quesk::repository::disk {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::error_code read_whole(const std::filesystem::path& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_error();
  bytes.clear();
  char buffer[64 * 1024];
  std::error_code failure;
  while (true) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failure = last_error();
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return failure;
}

std::error_code copy_keeping_time(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return error;
  const auto modified = std::filesystem::last_write_time(from, error);
  if (!error) std::filesystem::last_write_time(to, modified, error);
  return error;
}

std::filesystem::path partial_path(std::filesystem::path target) {
  return target.replace_extension(".json.partial");
}

}  // namespace quesk::repository::disk
