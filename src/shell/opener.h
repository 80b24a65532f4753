#pragma once
// Opens web links and the program's own files with the desktop's default
// programs, through xdg-open started with an argument vector (never a shell).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "core/result.h"
#include "shell/scope.h"

namespace quesk::shell {

// Whether a display is there for the programs that show files and folders.
enum class Desktop { shown, absent };

class Opener {
 public:
  // Files below `allowed` may be opened, but never a private file (the asset
  // route's refusals); `program` gets the link or path as its one argument.
  // Without a display, files and folders are refused with where they are.
  // `allowed` must outlive the opener. `chosen` names, each time a file is
  // opened, the folders the user chose for the program (they may change while
  // it runs); files below them may be opened too.
  explicit Opener(const FolderSet& allowed, std::string program = "xdg-open", Desktop desktop = Desktop::shown,
                  std::function<std::vector<std::filesystem::path>()> chosen = {})
      : allowed_(allowed), program_(std::move(program)), desktop_(desktop), chosen_(std::move(chosen)) {}

  // Only http and https links. A program that gives up at once (the system
  // has nothing to open it with) is a failure; paths are named in it.
  Status open_url(std::string_view url) const;
  Status open_path(const std::filesystem::path& path) const;
  // Opens the folder that holds `path`.
  Status reveal(const std::filesystem::path& path) const;

 private:
  Result<std::filesystem::path> allowed_path(const std::filesystem::path& path) const;
  bool chosen_contains(const std::filesystem::path& resolved) const;
  // `doing` completes "No program on this computer could ..." when the program gives up.
  Status start(const std::string& argument, std::string_view doing) const;
  static Status nothing_shown(const std::filesystem::path& path);
  static Status said_where(Status shown, const std::filesystem::path& path);

  const FolderSet& allowed_;
  std::string program_;
  Desktop desktop_;
  std::function<std::vector<std::filesystem::path>()> chosen_;
};

}  // namespace quesk::shell
