/*
 * Decides which local paths may be served, from folders, single files and refused names collected
 * at run time. Callers resolve a path first, then ask allows, and wants_media tells whether an
 * allowed path also depends on its kind. Refusals win over permissions, including a file granted
 * by itself. Each FolderSet has its own lock, so the checks in one answer are separate looks at
 * the sets.
 */
#include "shell/scope.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "core/paths.h"

namespace quesk::shell {

namespace fs = std::filesystem;

void FolderSet::add(const fs::path& folder) {
  std::error_code error;
  auto resolved = fs::weakly_canonical(folder, error);
  // A folder that cannot be resolved now is kept as given, which can only narrow the set.
  std::lock_guard lock(mutex_);
  folders_.push_back(error ? folder.lexically_normal() : std::move(resolved));
}

bool FolderSet::contains(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  // An empty set contains nothing, so nothing is forbidden or allowed by default.
  return std::any_of(folders_.begin(), folders_.end(),
                     [&](const fs::path& folder) { return core::lies_inside(resolved, folder); });
}

bool is_private_file(const fs::path& path) {
  static constexpr std::array<std::string_view, 9> names = {
      "session.json",        "session.token",       "cookies.txt",  "downloads.json", "library.sqlite3",
      "library.sqlite3-wal", "library.sqlite3-shm", "opening.lock", "running.lock"};
  const std::string name = path.filename().native();
  // Names match whole and by exact case, while the suffix catches names such as
  // "film.mp4.partial".
  return name.ends_with(".partial") || std::find(names.begin(), names.end(), name) != names.end();
}

Status AssetScope::grant_file(const fs::path& file) {
  const Error refused{"Only a file can be opened to the page, and " + core::display_path(file) + " is not one."};
  // Non-blocking, so that a pipe named here cannot hold the call.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return refused;
  struct stat status {};
  // Checked on the open descriptor, not the path, so the type and the resolved name below belong
  // to the same file even if the path is changed meanwhile.
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  std::error_code error;
  // Gives the path with links resolved, the form that granted compares with; it must be read
  // before the descriptor is closed.
  auto resolved = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  ::close(fd);
  if (!regular || error) return refused;
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(resolved));
  return {};
}

void AssetScope::forbid_name(std::string name) {
  std::lock_guard lock(mutex_);
  names_.push_back(std::move(name));
}

void AssetScope::forbid_suffix(std::string suffix) {
  std::lock_guard lock(mutex_);
  suffixes_.push_back(std::move(suffix));
}

bool AssetScope::allows(const fs::path& resolved) const {
  if (!resolved.is_absolute() || is_private_file(resolved)) return false;
  // With /data forbidden and /data/thumbs carved out, /data/thumbs/a.png passes this line and
  // /data/b.png is refused.
  if (forbidden_.contains(resolved) && !carved_out_.contains(resolved)) return false;
  const bool in_allowed_folder = allowed_.contains(resolved) || media_folders_.contains(resolved);
  const std::string name = resolved.filename().native();
  {
    std::lock_guard lock(mutex_);
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
    if (std::any_of(suffixes_.begin(), suffixes_.end(),
                    [&](const std::string& suffix) { return name.ends_with(suffix); }))
      return false;
  }
  // A grant counts only here, after the refusals, so granting a file with a forbidden name does
  // not open it.
  return in_allowed_folder || granted(resolved);
}

bool AssetScope::wants_media(const fs::path& resolved) const {
  // Meaningful only after allows has said yes: it is also true for a path that no rule admits. A
  // folder that is both allowed whole and a media folder counts as allowed whole.
  return !allowed_.contains(resolved) && !granted(resolved);
}

bool AssetScope::granted(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  // Grants hold for the exact path, so a file beside a granted one gains nothing.
  return std::any_of(files_.begin(), files_.end(), [&](const fs::path& file) { return file == resolved; });
}

}  // namespace quesk::shell
