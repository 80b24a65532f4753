#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/paths.h"
#include "core/uuid.h"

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

// A leftover of an interrupted write is removed first, so that the side file
// is surely new: its mode is the one asked for and no other writer holds it.
std::error_code write_side_file(const std::filesystem::path& side, std::string_view bytes, WriteOptions options) {
  if (::unlink(side.c_str()) != 0 && errno != ENOENT) return last_error();
  options.fresh = true;
  return write_whole(side, bytes, options);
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
  if (!failure && options.modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, *options.modified};
    if (::futimens(fd, times) != 0) failure = last_error();
  }
  if (!failure && options.sync && ::fsync(fd) != 0) failure = last_error();
  // Linux releases the descriptor even when close reports a deferred write error.
  if (::close(fd) != 0 && !failure) failure = last_error();
  return failure;
}

std::error_code move_into_place(const std::filesystem::path& from, const std::filesystem::path& to, bool sync) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  if (sync) sync_folder_of(to);
  return {};
}

std::error_code OutputFile::open(const std::filesystem::path& path, bool append, OutputFile& out) {
  // Never through a link, and never a pipe or device planted at the name,
  // which could send the bytes elsewhere or hold the call.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : 0), 0666);
  if (fd < 0) return last_error();
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::make_error_code(std::errc::invalid_argument);
  }
  if ((!append && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0) {
    const auto error = last_error();
    ::close(fd);
    return error;
  }
  out = OutputFile();
  out.fd_ = fd;
  return {};
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code OutputFile::sync_written() { return ::fdatasync(fd_) == 0 ? std::error_code{} : last_error(); }

std::error_code OutputFile::finish() {
  std::error_code failure;
  if (::fsync(fd_) != 0) failure = last_error();
  if (::close(std::exchange(fd_, -1)) != 0 && !failure) failure = last_error();
  return failure;
}

std::filesystem::path side_file_of(const std::filesystem::path& target) {
  auto side = target;
  side += ".partial";
  return side;
}

std::error_code replace_whole(const std::filesystem::path& target, std::string_view bytes, WriteOptions options) {
  const auto side = side_file_of(target);
  auto error = write_side_file(side, bytes, options);
  if (!error) error = move_into_place(side, target, options.sync);
  if (error) ::unlink(side.c_str());  // fails harmlessly when the name is taken by a folder
  return error;
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  const auto side = side_file_of(target);
  if (const auto error = write_side_file(side, bytes, {})) {
    ::unlink(side.c_str());
    return failure("could not write", side, error.value());
  }
  if (const auto error = move_into_place(side, target)) {
    ::unlink(side.c_str());
    return failure("could not replace", target, error.value());
  }
  return {};
}

Status replace_file(const std::filesystem::path& target, std::string_view bytes) {
  if (target.has_parent_path()) {
    if (auto made = create_folders(target.parent_path()); !made) return made;
  }
  if (const auto error = replace_whole(target, bytes)) return Error{display_os_error(error)};
  return {};
}

std::error_code write_secret_file(const std::filesystem::path& target, std::string_view bytes) {
  return replace_whole(target, bytes, {.mode = 0600});
}

std::error_code copy_keeping_time(const std::filesystem::path& from, const std::filesystem::path& to, bool sync) {
  std::string bytes;
  if (const auto error = read_whole(from, bytes)) return error;
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return last_error();
  return replace_whole(to, bytes, {.sync = sync, .mode = status.st_mode & 07777, .modified = status.st_mtim});
}

Status create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{display_os_error(error)};
  return {};
}

Status check_writable(const std::filesystem::path& folder) {
  const auto probe = folder / (".quesk-write-check-" + Uuid::generate_v4().to_string());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{display_os_error(last_error())};
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return Error{display_os_error(last_error())};
  return {};
}

std::error_code read_whole(const std::filesystem::path& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_error();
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
      failed = last_error();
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
