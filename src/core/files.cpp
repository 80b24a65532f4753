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

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  auto partial = target;
  partial += ".partial";
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failure("could not create", partial, errno);

  const auto give_up = [&](std::string_view what, const std::filesystem::path& path) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(partial.c_str());
    return failure(what, path, error);
  };

  if (!write_all(fd, bytes)) return give_up("could not write", partial);
  if (::fsync(fd) != 0) return give_up("could not sync", partial);
  // Linux releases the descriptor even when close reports a deferred write error.
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return give_up("could not write", partial);
  if (::rename(partial.c_str(), target.c_str()) != 0) return give_up("could not replace", target);
  sync_folder_of(target);
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("could not read", path, errno);

  std::string bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  while (true) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return failure("could not read", path, error);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace quesk::core
