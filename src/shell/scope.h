#pragma once
// Which local files the page may reach: folders granted at run time, compared
// by whole path components after every link has been resolved.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace quesk::shell {

// A set of folders, safe to grow from any thread while others ask.
class FolderSet {
 public:
  // The folder is resolved now; it need not exist yet.
  void add(const std::filesystem::path& folder);
  // `resolved` must come from weakly_canonical or realpath.
  bool contains(const std::filesystem::path& resolved) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
};

// The folders the asset route may serve, less the files that hold secrets.
class AssetScope {
 public:
  // Starts empty, refusing the secret names below.
  AssetScope();

  void allow(const std::filesystem::path& folder) { allowed_.add(folder); }
  void forbid_folder(const std::filesystem::path& folder) { forbidden_.add(folder); }
  // A file name refused wherever it lies.
  void forbid_name(std::string name);
  // File names ending in this are refused wherever they lie (".partial").
  void forbid_suffix(std::string suffix);

  // `resolved` must come from weakly_canonical or realpath.
  bool allows(const std::filesystem::path& resolved) const;

 private:
  FolderSet allowed_;
  FolderSet forbidden_;
  mutable std::mutex mutex_;  // guards the two lists below
  std::vector<std::string> names_;
  std::vector<std::string> suffixes_;
};

}  // namespace quesk::shell
