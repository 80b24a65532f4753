#include "shell/opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <memory>
#include <system_error>
#include <thread>

#include "core/log.h"
#include "core/paths.h"
#include "shell/content_type.h"

extern char** environ;

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

// How long a failing opener takes at most to give up; one still running then is showing the thing.
constexpr auto opener_settles = std::chrono::seconds(2);

bool starts_with_lowercase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
  }
  return true;
}

// A folder, or a file of the kinds the program writes: the desktop would run a
// program, a script or a launcher (a ".desktop" file) it is handed.
bool is_openable_kind(const fs::path& resolved) {
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat status {};
  std::string head(probe_size, '\0');
  ssize_t got = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) got = ::pread(fd, head.data(), head.size(), 0);
  ::close(fd);
  if (S_ISDIR(status.st_mode)) return true;
  if (got < 0) return false;
  head.resize(static_cast<std::size_t>(got));
  // One that may be run must show itself as media by its bytes, whatever its name.
  const bool runnable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  return is_media_kind(runnable ? std::string_view() : std::string_view(resolved.native()), head);
}

}  // namespace

Status Opener::open_url(std::string_view url) const {
  if (!starts_with_lowercase(url, "http://") && !starts_with_lowercase(url, "https://"))
    return Error{"Only web links that start with http:// or https:// can be opened."};
  return start(std::string(url), "open the link");
}

Status Opener::open_path(const fs::path& path) const {
  auto allowed = allowed_path(path);
  if (!allowed) return Error{allowed.error()};
  if (desktop_ == Desktop::absent) return nothing_shown(*allowed);
  return said_where(start(allowed->string(), "open it"), *allowed);
}

Status Opener::reveal(const fs::path& path) const {
  auto allowed = allowed_path(path);
  if (!allowed) return Error{allowed.error()};
  if (desktop_ == Desktop::absent) return nothing_shown(*allowed);
  return said_where(start(allowed->parent_path().string(), "show it in its folder"), *allowed);
}

// A file that could not be shown is still somewhere the user can go.
Status Opener::said_where(Status shown, const fs::path& path) {
  if (shown) return shown;
  return Error{shown.error() + " It is at " + path.string() + "."};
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
  if (resolved.empty() || error || !(allowed_.contains(resolved) || chosen_contains(resolved)) ||
      is_private_file(resolved)) {
    return Error{"Only files in QueskCut's own folders can be opened from here."};
  }
  if (!fs::exists(resolved, error)) return Error{"Nothing was found at " + path.string() + "."};
  if (!is_openable_kind(resolved))
    return Error{"Only videos, pictures, sounds, subtitles and folders can be opened from here, and " +
                 path.string() + " is none of them."};
  return resolved;
}

bool Opener::chosen_contains(const fs::path& resolved) const {
  if (!chosen_) return false;
  FolderSet chosen;
  for (const auto& folder : chosen_()) chosen.add(folder);
  return chosen.contains(resolved);
}

Status Opener::start(const std::string& argument, std::string_view doing) const {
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
  // xdg-open may wait for the program it starts, or give up at once when the
  // system has nothing to open the thing with; only the latter is waited for.
  auto ended = std::make_shared<std::promise<int>>();
  auto status = ended->get_future();
  std::thread([pid, ended] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ended->set_value(status);
  }).detach();
  if (status.wait_for(opener_settles) == std::future_status::timeout) return {};
  const int code = status.get();
  if (WIFEXITED(code) && WEXITSTATUS(code) == 0) return {};
  core::log_warn("quesk_desktop::shell", "the opener program failed",
                 {{"program", program_}, {"status", std::to_string(code)}});
  const std::string ending = WIFEXITED(code) ? "ended with code " + std::to_string(WEXITSTATUS(code)) : "was stopped";
  return Error{"No program on this computer could " + std::string(doing) + " (" + program_ + " " + ending + ")."};
}

}  // namespace quesk::shell
