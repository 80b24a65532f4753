/*
 * Compares paths by their normalised components and words paths and system errors for messages,
 * without touching the file system. The home folder lookup alone asks the system.
 */
#include "core/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/unicode.h"

namespace quesk::core {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  // A trailing separator yields an empty last part, dropped here: "/a/./b/../c/" becomes "/", "a",
  // "c".
  for (const auto& part : path.lexically_normal())
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::string display_path(const fs::path& path) { return valid_text(path.native()); }

std::string display_os_error(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

bool is_absolute_path(std::string_view text) {
  return text.starts_with('/') && text.find('\0') == std::string_view::npos;
}

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

bool lies_inside(const fs::path& path, const fs::path& folder) {
  const auto inner = components(path);
  const auto outer = components(folder);
  // The size test keeps std::equal within the inner path; an empty folder would otherwise match
  // everything.
  return !outer.empty() && outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

Result<fs::path> home_folder() {
  // An empty or relative HOME falls through to the password database.
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) return fs::path(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with a null result, so both are tested. The strings live in
  // buffer, hence the copy into a path.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir);
  }
  return Error{"Your home folder could not be found: HOME is not set."};
}

}  // namespace quesk::core
