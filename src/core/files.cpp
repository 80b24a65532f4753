/*
 * Reads whole files, and replaces them by writing a side file and renaming it onto the target.
 * write_side_file clears a leftover and calls write_whole, then move_into_place renames;
 * replace_whole and write_file_atomically each join these steps, and the other replacing functions
 * build on replace_whole. OutputFile owns one descriptor for writing in pieces, and copy_bytes
 * feeds it. Errors travel as codes taken from errno right after the failing call, and become text
 * only in the functions that return a Status or a string.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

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

// Call it straight after the failing call: any later system call, even close, may change errno.
std::error_code last_error() { return {errno, std::system_category()}; }

constexpr std::size_t copy_piece = 1 << 20;

// Makes the rename itself durable. Some file systems refuse to sync a
// folder; the new content is then as safe as they allow, so this never fails.
void sync_folder_of(const std::filesystem::path& file) {
  // A bare name such as "a.json" has no parent path; its folder is the current one.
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
  // With O_EXCL the open fails if something took the name since the unlink. This matters for the
  // mode too, as open applies it only to a file it creates.
  options.fresh = true;
  return write_whole(side, bytes, options);
}

}  // namespace

std::error_code write_whole(const std::filesystem::path& path, std::string_view bytes, WriteOptions options) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (options.fresh ? O_EXCL : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(options.mode));
  if (fd < 0) return last_error();
  std::error_code failure;
  // write may take fewer bytes than it was offered, so the rest is offered again. After EINTR
  // nothing was taken and failure is still clear, so the same bytes are tried once more.
  while (!bytes.empty() && !failure) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) failure = last_error();
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The time is set after the last write, which would otherwise move it, and before the fsync,
  // which then covers it. UTIME_OMIT leaves the access time alone.
  if (!failure && options.modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, *options.modified};
    if (::futimens(fd, times) != 0) failure = last_error();
  }
  // The content must be on the disk before the caller renames the file; otherwise a crash could
  // leave the target's name on an empty or partial file.
  if (!failure && options.sync && ::fsync(fd) != 0) failure = last_error();
  // Linux releases the descriptor even when close reports a deferred write error.
  if (::close(fd) != 0 && !failure) failure = last_error();
  return failure;
}

std::error_code move_into_place(const std::filesystem::path& from, const std::filesystem::path& to, bool sync) {
  // rename swaps the name in one step but works only within one file system, which holds for a
  // side file because it lies beside its target.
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
  // A pipe that has a reader still opens under O_NONBLOCK, so the type is checked on the open
  // descriptor, where the name can no longer be exchanged.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::make_error_code(std::errc::invalid_argument);
  }
  // Cutting waits until the file is known to be a regular one. F_SETFL replaces the status flags
  // as a whole: it drops O_NONBLOCK for the writes to come, and O_APPEND must be named again to
  // survive.
  if ((!append && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0) {
    const auto error = last_error();
    ::close(fd);
    return error;
  }
  // This closes what `out` held before. It comes last, so a failed open leaves `out` as it was.
  out = OutputFile();
  out.fd_ = fd;
  return {};
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this test a move onto itself would close its own descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Closes without syncing and drops the error; only finish() reports whether the bytes reached the
// disk.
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

// fdatasync leaves out metadata that reading the data does not need, such as the modified time;
// finish() syncs that as well.
std::error_code OutputFile::sync_written() { return ::fdatasync(fd_) == 0 ? std::error_code{} : last_error(); }

std::error_code OutputFile::finish() {
  std::error_code failure;
  if (::fsync(fd_) != 0) failure = last_error();
  // fd_ becomes -1 before the close, so the destructor cannot close the same number again after
  // another file has received it. The first error is the one reported.
  if (::close(std::exchange(fd_, -1)) != 0 && !failure) failure = last_error();
  return failure;
}

std::filesystem::path side_file_of(const std::filesystem::path& target) {
  auto side = target;
  // The suffix is added to the whole name: "a.json" becomes "a.json.partial".
  side += ".partial";
  return side;
}

std::error_code replace_whole(const std::filesystem::path& target, std::string_view bytes, WriteOptions options) {
  const auto side = side_file_of(target);
  // The side file's name is fixed for each target, so two replacements of one target must not
  // overlap: each would remove the other's side file.
  auto error = write_side_file(side, bytes, options);
  if (!error) error = move_into_place(side, target, options.sync);
  if (error) ::unlink(side.c_str());  // fails harmlessly when the name is taken by a folder
  return error;
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  const auto side = side_file_of(target);
  // Runs the two steps of replace_whole itself, since the sentence must tell which of them failed
  // and on which file.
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
  // The content passes through memory, so a source above default_read_limit (1 GiB) is refused.
  if (const auto error = read_whole(from, bytes)) return error;
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return last_error();
  // The mask drops the file type: a regular file's 0100644 becomes 0644. The umask still applies
  // when the side file is created.
  return replace_whole(to, bytes, {.sync = sync, .mode = status.st_mode & 07777, .modified = status.st_mtim});
}

std::error_code copy_bytes(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return last_error();
  struct stat status {};
  std::error_code failed;
  OutputFile out;
  if (::fstat(fd, &status) != 0) {
    failed = last_error();
  } else if (!S_ISREG(status.st_mode)) {
    failed = UnreadableFile::not_a_file;
  } else {
    // The target is opened only after the source has passed, so a refused source leaves `to`
    // untouched. From here on `to` is written directly, without a side file, and a failure midway
    // leaves it incomplete.
    failed = OutputFile::open(to, false, out);
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(copy_piece);
  while (!failed) {
    const auto got = ::read(fd, buffer.get(), copy_piece);
    if (got == 0) break;
    if (got < 0) {
      if (errno != EINTR) failed = last_error();
      continue;
    }
    failed = out.write({buffer.get(), static_cast<std::size_t>(got)});
  }
  if (!failed) failed = out.finish();
  ::close(fd);
  return failed;
}

Status create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  // An existing folder makes this return false without an error, so only the error is looked at.
  std::filesystem::create_directories(folder, error);
  if (error) return Error{display_os_error(error)};
  return {};
}

Status check_writable(const std::filesystem::path& folder) {
  const auto probe = folder / (".quesk-write-check-" + Uuid::generate_v4().to_string());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{writing_failure_text(folder, last_error())};
  ::close(fd);
  // Deleting is part of the test: a folder where files can be made but not removed fails too.
  if (::unlink(probe.c_str()) != 0) return Error{writing_failure_text(folder, last_error())};
  return {};
}

std::optional<std::string> writing_failure_sentence(const std::filesystem::path& folder, std::error_code error) {
  const std::string shown = display_path(folder);
  // The numbers are errno values only in these two categories. UnreadableFile::not_a_file is 1,
  // which is also EPERM on Linux, and would be worded as missing rights.
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    switch (error.value()) {
      case ENOSPC:
      case EDQUOT:
        return std::string(no_space_opening) + shown +
               ". Free some space there, or choose a folder on another disk, and try again.";
      case EFBIG:
        return "The file is larger than the disk that holds " + shown +
               " can keep. Choose a folder on another disk, or a smaller size.";
      case EROFS:
        return "The disk that holds " + shown + " can only be read. Choose a folder on a disk that can be written.";
      case EACCES:
      case EPERM:
        return "QueskCut may not write in " + shown + ". Allow writing there, or choose another folder.";
      case EIO:
        return "The disk that holds " + shown +
               " failed while it was written. Check that it is still connected, or choose a folder on another disk.";
      default:
        break;
    }
  }
  return std::nullopt;
}

std::string writing_failure_text(const std::filesystem::path& folder, std::error_code error) {
  return writing_failure_sentence(folder, error).value_or(display_os_error(error));
}

const std::error_category& unreadable_file_category() {
  // Error categories are compared by address, so there must be just this one object.
  static const struct : std::error_category {
    const char* name() const noexcept override { return "unreadable file"; }
    std::string message(int problem) const override {
      return problem == static_cast<int>(UnreadableFile::too_large) ? "it is far larger than such a file can be"
                                                                    : "it is a pipe, a device or a socket, not a file";
    }
  } category;
  return category;
}

// Together with the is_error_code_enum specialization, this lets an UnreadableFile be assigned
// straight to a std::error_code.
std::error_code make_error_code(UnreadableFile problem) {
  return {static_cast<int>(problem), unreadable_file_category()};
}

std::error_code read_whole(const std::filesystem::path& path, std::string& bytes, ReadOptions options) {
  bytes.clear();
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.follow_links ? 0 : O_NOFOLLOW));
  if (fd < 0) return last_error();
  struct stat status {};
  std::error_code failed;
  if (::fstat(fd, &status) != 0) {
    failed = last_error();
  } else if (S_ISDIR(status.st_mode)) {
    // Opening a folder for reading succeeds, so it has to be refused here.
    failed = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(status.st_mode)) {
    failed = UnreadableFile::not_a_file;
  } else if (static_cast<std::uint64_t>(status.st_size) > options.limit) {
    failed = UnreadableFile::too_large;
  }
  if (failed) {
    ::close(fd);
    return failed;
  }
  // The size is only a hint for the buffer; the loop reads until the end of the file, as the size
  // may change meanwhile.
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  while (true) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = last_error();
      break;
    }
    // A file that grows while it is read stops at the limit too.
    if (bytes.size() + static_cast<std::size_t>(got) > options.limit) {
      failed = UnreadableFile::too_large;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A failed read hands back no partial content.
  if (failed) bytes.clear();
  return failed;
}

Result<std::string> read_file(const std::filesystem::path& path, ReadOptions options) {
  std::string bytes;
  if (const auto failed = read_whole(path, bytes, options))
    return Error{"could not read " + path.string() + ": " + failed.message()};
  return bytes;
}

}  // namespace quesk::core
