#pragma once
// Which local files the page may reach: folders granted at run time and
// single files opened to it, compared by whole path components after every
// link has been resolved.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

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

// True for the files that hold secrets or half-written data, wherever they
// lie: the session, the downloader's cookies and settings, the document store,
// the opening mark, the running program's mark and every name ending in ".partial". Neither the asset
// route nor the opener ever hands one out.
bool is_private_file(const std::filesystem::path& path);

// The folders and files the asset route may serve, less the private files.
class AssetScope {
 public:
  void allow(const std::filesystem::path& folder) { allowed_.add(folder); }
  // A folder of which only video, sound, pictures and subtitles are served:
  // one the program writes its media to, wherever the user has put it.
  void allow_media(const std::filesystem::path& folder) { media_folders_.add(folder); }
  // Opens one regular file to the page, by the path its opened descriptor
  // resolves to; a folder, a device or a pipe is refused with a sentence.
  Status grant_file(const std::filesystem::path& file);
  void forbid_folder(const std::filesystem::path& folder) { forbidden_.add(folder); }
  // Serves a folder that lies inside a forbidden one; the rest stays forbidden.
  void allow_inside_forbidden(const std::filesystem::path& folder) {
    allowed_.add(folder);
    carved_out_.add(folder);
  }
  // A file name refused wherever it lies.
  void forbid_name(std::string name);
  // File names ending in this are refused wherever they lie (".tmp").
  void forbid_suffix(std::string suffix);

  // `resolved` must come from weakly_canonical or realpath.
  bool allows(const std::filesystem::path& resolved) const;
  // Whether an allowed file is served only when it is of a media kind: it is
  // neither granted by itself nor in a folder allowed whole.
  bool wants_media(const std::filesystem::path& resolved) const;

 private:
  bool granted(const std::filesystem::path& resolved) const;

  FolderSet allowed_;
  FolderSet media_folders_;
  FolderSet forbidden_;
  FolderSet carved_out_;  // served although they lie in a forbidden folder
  mutable std::mutex mutex_;  // guards the three lists below
  std::vector<std::filesystem::path> files_;
  std::vector<std::string> names_;
  std::vector<std::string> suffixes_;
};

}  // namespace quesk::shell
