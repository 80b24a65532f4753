#include "shell/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "core/log.h"
#include "core/paths.h"

extern char** environ;

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

bool starts_with_lowercase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Status Opener::open_url(std::string_view url) const {
  if (!starts_with_lowercase(url, "http://") && !starts_with_lowercase(url, "https://"))
    return Error{"Only web links that start with http:// or https:// can be opened."};
  return start(std::string(url));
}

Status Opener::open_path(const fs::path& path) const {
  auto allowed = allowed_path(path);
  if (!allowed) return Error{allowed.error()};
  if (desktop_ == Desktop::absent) return nothing_shown(*allowed);
  return start(allowed->string());
}

Status Opener::reveal(const fs::path& path) const {
  auto allowed = allowed_path(path);
  if (!allowed) return Error{allowed.error()};
  if (desktop_ == Desktop::absent) return nothing_shown(*allowed);
  return start(allowed->parent_path().string());
}

// Without a display xdg-open fails after it has started, which would read as done.
Status Opener::nothing_shown(const fs::path& path) {
  return Error{"QueskCut is running without a display, so no file manager can show it. It is at " + path.string() +
               "."};
}

Result<fs::path> Opener::allowed_path(const fs::path& path) const {
  std::error_code error;
  auto resolved = core::is_absolute_path(path.native()) ? fs::weakly_canonical(path, error) : fs::path();
  // The files the asset route never serves are not handed to another program either.
  if (resolved.empty() || error || !allowed_.contains(resolved) || is_private_file(resolved)) {
    return Error{"Only files in QueskCut's own folders can be opened from here."};
  }
  if (!fs::exists(resolved, error)) return Error{"Nothing was found at " + path.string() + "."};
  return resolved;
}

Status Opener::start(const std::string& argument) const {
  // Links and paths never start with "-", so xdg-open cannot take one for an option.
  std::string program = program_;
  std::string arg = argument;
  char* argv[] = {program.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return Error{"The program that opens links and files (" + program_ +
                 ") could not be started: " + std::generic_category().message(failed) + "."};
  }
  // xdg-open may wait for the program it starts; nobody waits for it but this.
  std::thread([pid, program = program_] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      core::log_warn("quesk_desktop::shell", "the opener program failed",
                     {{"program", program}, {"status", std::to_string(status)}});
    }
  }).detach();
  return {};
}

}  // namespace quesk::shell
