#include "core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quesk::core {

Outcome<std::uint64_t, UnfitFile> check_input_file(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return UnfitFile::nul_in_path;
  const std::string text(path);
  struct stat status {};
  if (::stat(text.c_str(), &status) != 0) return errno == EACCES ? UnfitFile::unreadable : UnfitFile::missing;
  if (!S_ISREG(status.st_mode)) return UnfitFile::not_a_file;
  // Without blocking, and looked at again once open: a pipe put in its place meanwhile cannot hold the call.
  const int fd = ::open(text.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? UnfitFile::missing : UnfitFile::unreadable;
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  if (!regular) return UnfitFile::not_a_file;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace quesk::core
