#pragma once
// Opens web links and the program's own files with the desktop's default
// programs, through xdg-open started with an argument vector (never a shell).

#include <filesystem>
#include <string>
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
  // `allowed` must outlive the opener.
  explicit Opener(const FolderSet& allowed, std::string program = "xdg-open", Desktop desktop = Desktop::shown)
      : allowed_(allowed), program_(std::move(program)), desktop_(desktop) {}

  // Only http and https links.
  Status open_url(std::string_view url) const;
  Status open_path(const std::filesystem::path& path) const;
  // Opens the folder that holds `path`.
  Status reveal(const std::filesystem::path& path) const;

 private:
  Result<std::filesystem::path> allowed_path(const std::filesystem::path& path) const;
  Status start(const std::string& argument) const;
  static Status nothing_shown(const std::filesystem::path& path);

  const FolderSet& allowed_;
  std::string program_;
  Desktop desktop_;
};

}  // namespace quesk::shell
