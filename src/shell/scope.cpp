#include "shell/scope.h"

#include <algorithm>
#include <string_view>

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

// True when `path` is `folder` or lies below it; "/a/bc" is not inside "/a/b".
bool path_inside(const fs::path& path, const fs::path& folder) {
  const std::string_view p = path.native();
  std::string_view f = folder.native();
  if (f.size() > 1 && f.ends_with('/')) f.remove_suffix(1);
  if (!p.starts_with(f)) return false;
  return p.size() == f.size() || f == "/" || p[f.size()] == '/';
}

}  // namespace

void FolderSet::add(const fs::path& folder) {
  std::error_code error;
  auto resolved = fs::weakly_canonical(folder, error);
  // A folder that cannot be resolved now is kept as given, which can only narrow the set.
  std::lock_guard lock(mutex_);
  folders_.push_back(error ? folder.lexically_normal() : std::move(resolved));
}

bool FolderSet::contains(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  return std::any_of(folders_.begin(), folders_.end(),
                     [&](const fs::path& folder) { return path_inside(resolved, folder); });
}

AssetScope::AssetScope()
    : names_{"session.json",        "cookies.txt",         "downloads.json", "library.sqlite3",
             "library.sqlite3-wal", "library.sqlite3-shm", "opening.lock"},
      suffixes_{".partial"} {}

void AssetScope::forbid_name(std::string name) {
  std::lock_guard lock(mutex_);
  names_.push_back(std::move(name));
}

void AssetScope::forbid_suffix(std::string suffix) {
  std::lock_guard lock(mutex_);
  suffixes_.push_back(std::move(suffix));
}

bool AssetScope::allows(const fs::path& resolved) const {
  if (!resolved.is_absolute() || !allowed_.contains(resolved) || forbidden_.contains(resolved)) return false;
  const std::string name = resolved.filename().native();
  std::lock_guard lock(mutex_);
  if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
  return std::none_of(suffixes_.begin(), suffixes_.end(),
                      [&](const std::string& suffix) { return name.ends_with(suffix); });
}

}  // namespace quesk::shell
