/*
 * Lists folders for the page and checks the paths it sends back. Both entry points make a path
 * absolute first, then ask for its kind, then for its readability, and turn the first failure into
 * a sentence for the user. They share the same helpers, so what the listing offers is judged by
 * the same filter and access rules as what is chosen. Nothing is kept between calls, so a path
 * listed earlier is examined afresh when it is chosen.
 */
#include "shell/chooser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

// `other` covers what exists but is neither a folder nor a regular file, such as a pipe or a
// device.
enum class Kind { missing, folder, file, other };

// `stat` follows links, so a link counts as its target. Every failure reads as missing, including
// a dangling link or a parent folder that may not be searched.
Kind kind_of(const fs::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return Kind::missing;
  if (S_ISDIR(facts.st_mode)) return Kind::folder;
  if (S_ISREG(facts.st_mode)) return Kind::file;
  return Kind::other;
}

// A folder needs both rights: R_OK to list its names and X_OK to reach the entries inside.
bool readable(const fs::path& path, Kind kind) {
  return ::access(path.c_str(), kind == Kind::folder ? R_OK | X_OK : R_OK) == 0;
}

std::string lowercase(std::string text) {
  // The unsigned char parameter matters: `tolower` is undefined for the negative values a plain
  // char can hold.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares the end of the name, ignoring case: "Clip.MP4" is taken by "mp4", and an extension with
// a dot inside, such as "tar.gz", works too. No filters at all take every name, but filters whose
// extension lists are all empty take none.
bool taken_by_filters(const std::string& name, const std::vector<FileFilter>& filters) {
  if (filters.empty()) return true;
  const std::string lower = lowercase(name);
  for (const auto& filter : filters) {
    for (const auto& extension : filter.extensions) {
      if (extension == "*" || lower.ends_with("." + lowercase(extension))) return true;
    }
  }
  return false;
}

// Gives, for example, "Video: .mp4 .mov; Sound: .wav".
std::string kinds_asked(const std::vector<FileFilter>& filters) {
  std::string text;
  for (const auto& filter : filters) {
    if (!text.empty()) text += "; ";
    text += filter.name + ":";
    for (const auto& extension : filter.extensions) text += " ." + extension;
  }
  return text;
}

// Absolute and without "." or "..": the path the user meant, links kept as named.
Result<fs::path> absolute_path(const std::string& text) {
  if (!core::is_absolute_path(text)) return Error{"Type a full path, starting with /."};
  // Normalizing works on the text alone: "/a/link/../b" becomes "/a/b" wherever the link leads.
  fs::path path = fs::path(text).lexically_normal();
  // "/a/b/" has an empty file name after normalizing and gives "/a/b" below; the root has none
  // either and must be returned as it is.
  if (path.has_filename() || path == path.root_path()) return path;
  return path.parent_path();  // a trailing "/"
}

}  // namespace

Result<FolderListing> list_folder(const std::optional<std::string>& folder, const OpenDialogOptions& options) {
  auto home = core::home_folder();
  if (!home) return Error{home.error()};
  auto path = absolute_path(folder ? *folder : home->string());
  if (!path) return Error{path.error()};
  const std::string shown = core::display_path(*path);
  const Kind kind = kind_of(*path);
  if (kind == Kind::missing) return Error{"Nothing was found at " + shown + "."};
  if (kind != Kind::folder) return Error{shown + " is not a folder."};
  if (!readable(*path, kind)) return Error{"QueskCut is not allowed to read the folder " + shown + "."};

  FolderListing listing;
  listing.path = path->string();
  // The parent path of the root is the root itself, so without this test the page would be offered
  // a way up that leads nowhere.
  if (*path != path->root_path()) listing.parent = path->parent_path().string();
  listing.home = home->string();
  std::error_code error;
  // The error_code forms keep the iterator from throwing. A failure to open or to advance ends the
  // loop and is reported after it, so a partial listing is not returned.
  for (fs::directory_iterator it(*path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) continue;
    const Kind entry = kind_of(it->path());
    const bool wanted =
        entry == Kind::folder || (entry == Kind::file && !options.directory && taken_by_filters(name, options.filters));
    if (wanted && readable(it->path(), entry)) listing.entries.push_back({name, entry == Kind::folder});
  }
  if (error) return Error{"QueskCut could not read the folder " + shown + ": " + core::display_os_error(error) + "."};
  // Names equal but for case, such as "a" and "A", fall back to the exact bytes, which keeps their
  // order the same from one listing to the next.
  std::ranges::sort(listing.entries, [](const ChooserEntry& a, const ChooserEntry& b) {
    if (a.folder != b.folder) return a.folder;
    const auto lower_a = lowercase(a.name), lower_b = lowercase(b.name);
    return lower_a != lower_b ? lower_a < lower_b : a.name < b.name;
  });
  return listing;
}

// One bad path refuses the whole choice.
Result<std::vector<fs::path>> check_chosen(const std::vector<std::string>& paths, const OpenDialogOptions& options) {
  const std::string thing = options.directory ? "folder" : "file";
  if (paths.empty()) return Error{"Choose a " + thing + " first."};
  if (paths.size() > 1 && !options.multiple) return Error{"Choose one " + thing + " only."};
  std::vector<fs::path> chosen;
  for (const auto& text : paths) {
    auto path = absolute_path(text);
    if (!path) return Error{path.error()};
    const std::string shown = core::display_path(*path);
    const Kind kind = kind_of(*path);
    if (kind == Kind::missing) return Error{"Nothing was found at " + shown + "."};
    if (options.directory && kind != Kind::folder) return Error{shown + " is not a folder."};
    if (!options.directory && kind == Kind::folder) return Error{shown + " is a folder. Choose a file inside it."};
    // Only a file dialog gets here with a device or pipe; a folder dialog has already refused it
    // above.
    if (kind == Kind::other) return Error{shown + " is not a regular file."};
    if (!readable(*path, kind)) return Error{"QueskCut is not allowed to read " + shown + "."};
    if (!options.directory && !taken_by_filters(path->filename().string(), options.filters)) {
      return Error{core::display_path(path->filename()) + " is not one of the kinds asked for here (" +
                   kinds_asked(options.filters) + ")."};
    }
    chosen.push_back(std::move(*path));
  }
  return chosen;
}

}  // namespace quesk::shell
