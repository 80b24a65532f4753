#pragma once
// Whole-file reads and the steps of crash-safe whole-file writes. Every
// replacement goes through the target's side file "<target>.partial", which
// is written fresh, synced and renamed onto the target, so that a crash
// leaves either the old or the new bytes under the target's name.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/result.h"

namespace quesk::core {

// Whole-file reads take regular files only, opened without blocking, and
// refuse a file larger than their limit before reading it: a pipe, a device or
// a huge sparse file planted in a data folder is refused at once.
inline constexpr std::uint64_t default_read_limit = std::uint64_t{1} << 30;
struct ReadOptions {
  std::uint64_t limit = default_read_limit;  // bytes
  bool follow_links = true;
};
// Why such a read refused a file that the system could open.
enum class UnreadableFile { not_a_file = 1, too_large };
const std::error_category& unreadable_file_category();
std::error_code make_error_code(UnreadableFile problem);

Result<std::string> read_file(const std::filesystem::path& path, ReadOptions options = {});
// The same, failing with the error code alone, for callers that word the failure themselves.
std::error_code read_whole(const std::filesystem::path& path, std::string& bytes, ReadOptions options = {});

// The steps, each failing with the system's error code.
struct WriteOptions {
  bool sync = true;                    // to disk before returning
  bool fresh = false;                  // the file must not exist yet, so that `mode` is surely its own
  unsigned mode = 0666;                // of a new file, before the umask
  std::optional<timespec> modified{};  // the file's last-modified time, set before it is synced
};
// Creates or truncates `path` (never through a symbolic link) and writes all of `bytes`.
std::error_code write_whole(const std::filesystem::path& path, std::string_view bytes, WriteOptions options = {});
// Renames `from` onto `to` and, with `sync`, makes the rename itself durable.
std::error_code move_into_place(const std::filesystem::path& from, const std::filesystem::path& to, bool sync = true);
// "<target>.partial"
std::filesystem::path side_file_of(const std::filesystem::path& target);

// Replaces `target` through its side file: a leftover side file is removed,
// the new one is created with `options.mode` (always fresh), then moved onto
// `target`; with `options.sync` the new content and the move are on the disk
// before it returns. On failure the side file is gone and `target` is untouched.
std::error_code replace_whole(const std::filesystem::path& target, std::string_view bytes, WriteOptions options = {});

// replace_whole failing with a sentence that names the file:
// "could not write <side file>: <reason>" or "could not replace <target>: <reason>".
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// replace_whole after creating the missing parent folders, failing with the
// system's error text, "Permission denied (os error 13)".
Status replace_file(const std::filesystem::path& target, std::string_view bytes);

// replace_whole for a file that only its owner may read (mode 0600 from its first byte).
std::error_code write_secret_file(const std::filesystem::path& target, std::string_view bytes);

// Replaces `to` with the content and the last-modified time of `from`, through `to`'s side file.
std::error_code copy_keeping_time(const std::filesystem::path& from, const std::filesystem::path& to, bool sync = true);

// Copies the bytes of `from` into `to`, created or cut to empty, and syncs it.
// A failed write keeps the system's own cause (ENOSPC, EFBIG), which the
// standard library's copy reports as an input/output error.
std::error_code copy_bytes(const std::filesystem::path& from, const std::filesystem::path& to);

// A file written piece by piece, as a download arrives: opened to append to
// what it holds or cut to empty first, written whole piece by piece, then
// synced and closed. Every step fails with the system's error code.
class OutputFile {
 public:
  static std::error_code open(const std::filesystem::path& path, bool append, OutputFile& out);
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  std::error_code write(std::string_view bytes);
  // Waits until what was written so far is on the disk, so that finish() has
  // less to wait for; another thread may go on writing meanwhile.
  std::error_code sync_written();
  // Syncs to disk and closes; the file takes no more writes after it.
  std::error_code finish();

 private:
  int fd_ = -1;
};

// Creates the folder with its missing parents; an existing folder is fine.
// The failure is the system's error text.
Status create_folders(const std::filesystem::path& folder);

// Creates an empty file with a fresh random name in the folder and deletes it;
// the failure is writing_failure_text's.
Status check_writable(const std::filesystem::path& folder);

// What a failed write into `folder` means for the user, and what to do, for the
// failures of the disk or of the user's rights: "There is no space left on the
// disk that holds <folder>. ..." and the like; none for other failures.
std::optional<std::string> writing_failure_sentence(const std::filesystem::path& folder, std::error_code error);
// How the sentence for a full disk begins.
inline constexpr std::string_view no_space_opening = "There is no space left on the disk that holds ";
// The sentence, or else the system's error text.
std::string writing_failure_text(const std::filesystem::path& folder, std::error_code error);

}  // namespace quesk::core

template <>
struct std::is_error_code_enum<quesk::core::UnreadableFile> : std::true_type {};
