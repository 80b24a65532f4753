/*
 * Works out the program's folders from the environment and finds its running file through /proc. A
 * base folder from base_dir goes through below, which adds the program's identifier; an error
 * passes along unchanged. Nothing is created here, so a returned folder may not exist yet.
 */
#include "shell/paths.h"

#include <cstdlib>

#include "core/paths.h"

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

// A relative or empty value does not count, as the XDG rules say.
Result<fs::path> base_dir(const char* variable, const char* fallback_below_home) {
  // With XDG_CACHE_HOME set to "cache", which is relative, the result falls back to .cache under
  // the home folder.
  if (const char* value = std::getenv(variable); value && fs::path(value).is_absolute()) return fs::path(value);
  auto home = core::home_folder();
  if (!home) return home;
  return *home / fallback_below_home;
}

Result<fs::path> below(Result<fs::path> base) {
  if (!base) return base;
  return *base / app_identifier;
}

}  // namespace

Result<fs::path> app_data_dir() { return below(base_dir("XDG_DATA_HOME", ".local/share")); }

Result<fs::path> app_local_data_dir() { return below(base_dir("XDG_CACHE_HOME", ".cache")); }

Result<fs::path> executable_path() {
  std::error_code error;
  // The kernel keeps this link to the running file, so neither argv[0] nor the working folder
  // matters.
  auto path = fs::read_symlink("/proc/self/exe", error);
  if (error) return Error{"The program's own file could not be found: " + error.message() + "."};
  return path;
}

Result<fs::path> resource_dir() {
  auto path = executable_path();
  if (!path) return path;
  return path->parent_path();
}

}  // namespace quesk::shell
