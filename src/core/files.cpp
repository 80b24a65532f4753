#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quesk::core {
namespace {

Error failure(std::string_view what, const std::filesystem::path& path, int error) {
  char buffer[256];
  // The GNU strerror_r, which may return a static text instead of filling the buffer.
  const char* reason = ::strerror_r(error, buffer, sizeof buffer);
  return Error{std::string(what) + " " + path.string() + ": " + reason};
}

std::error_code last_error() { return {errno, std::system_category()}; }

// Makes the rename itself durable. Some file systems refuse to sync a
// folder; the new content is then as safe as they allow, so this never fails.
void sync_folder_of(const std::filesystem::path& file) {
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::error_code write_whole(const std::filesystem::path& path, std::string_view bytes, WriteOptions options) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (options.fresh ? O_EXCL : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(options.mode));
  if (fd < 0) return last_error();
  std::error_code failure;
  while (!bytes.empty() && !failure) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) failure = last_error();
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (!failure && options.sync && ::fsync(fd) != 0) failure = last_error();
  // Linux releases the descriptor even when close reports a deferred write error.
  if (::close(fd) != 0 && !failure) failure = last_error();
  return failure;
}

std::error_code move_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  sync_folder_of(to);
  return {};
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  auto partial = target;
  partial += ".partial";
  if (const auto error = write_whole(partial, bytes)) {
    ::unlink(partial.c_str());  // fails harmlessly when the name is taken by a folder
    return failure("could not write", partial, error.value());
  }
  if (const auto error = move_into_place(partial, target)) {
    ::unlink(partial.c_str());
    return failure("could not replace", target, error.value());
  }
  return {};
}

std::error_code read_whole(const std::filesystem::path& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, std::system_category()};
  bytes.clear();
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  std::error_code failed;
  while (true) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = {errno, std::system_category()};
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return failed;
}

Result<std::string> read_file(const std::filesystem::path& path) {
  std::string bytes;
  if (const auto failed = read_whole(path, bytes)) return failure("could not read", path, failed.value());
  return bytes;
}

}  // namespace quesk::core
