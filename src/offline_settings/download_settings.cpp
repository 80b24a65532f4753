/*
 * Keeps the downloader's cookie source: a browser's name, a private copy of a cookies.txt file, or
 * neither. Both setters validate their input before changing anything on disk, then write a
 * complete new settings record that clears the other source. A chosen cookies file is read,
 * checked and copied before the settings point to the copy, while choosing a browser saves the
 * settings before deleting the old copy. Loading falls back to default settings when the stored
 * ones cannot be read or parsed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/files.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {
namespace {

// The browsers the packaged downloader reads cookies from (its --help lists them).
constexpr std::array<std::string_view, 8> known_browsers = {"brave",   "chrome", "chromium", "edge",
                                                            "firefox", "opera",  "safari",   "vivaldi"};

// In bytes, 2 * 1024 * 1024; a file of exactly this size is still accepted.
constexpr std::size_t cookies_limit = 2'097'152;

Status save_download_settings(const DownloadPaths& paths, const DownloadSettings& settings) {
  const auto text = json::write_pretty(settings);
  if (!text) return Error{text.error()};
  return core::replace_file(paths.settings, *text);
}

// Nothing for no name or a blank one; else the lowercased name when the
// downloader knows it.
Result<std::optional<std::string>> normalise_browser(const std::optional<std::string>& name) {
  // No value and a blank name both clear the choice, which is a success and not an error. "
  // Firefox " comes out as "firefox"; an unknown name fails with the list of known ones.
  if (!name) return std::optional<std::string>();
  const auto trimmed = core::trim_white_space(*name);
  if (trimmed.empty()) return std::optional<std::string>();
  if (auto known = known_cookie_browser(trimmed)) return known;
  std::string known;
  for (const auto browser : known_browsers) {
    if (!known.empty()) known += ", ";
    known += browser;
  }
  return Error{"The downloader cannot read cookies from " + core::lowercase(trimmed) + ". It knows: " + known + "."};
}

// At most one byte past the limit, so that a large file is refused unread.
// Only regular files: a pipe or a device named here would block or never end.
Result<std::string> read_chosen_file(std::string_view chosen) {
  const auto refuse = [](int error) {
    return Error{"That file could not be read: " + core::display_os_error({error, std::generic_category()})};
  };
  if (!core::is_absolute_path(chosen)) return refuse(EINVAL);
  const std::string path(chosen);
  // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer. The type is
  // then checked on the descriptor, so the file checked is the one that is read, even if the path
  // changes meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return refuse(errno);
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    ::close(fd);
    return refuse(error);
  }
  // The spare byte tells a file at the limit from a longer one: the result can reach 2'097'153
  // bytes, which the caller refuses by its size.
  std::string bytes(cookies_limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may overwrite errno.
      error = errno;
      ::close(fd);
      return refuse(error);
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

// The line up to the line feed at `start`, without it and without a carriage
// return just before it; `start` moves past the line feed.
std::string_view next_line(std::string_view text, std::size_t& start) {
  // Without a further line feed the line runs to the end of the text and `start` lands one past
  // its size, which ends the caller's loop. For "a\r\nb" the calls give "a" with start 3, then "b"
  // with start 5. `start` must not exceed the size on entry, or substr throws.
  const auto end = std::min(text.find('\n', start), text.size());
  auto line = text.substr(start, end - start);
  start = end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The "#HttpOnly_" prefix marks a real cookie and not a comment, so its ten characters are removed
// before the test for "#".
bool is_cookie_line(std::string_view line) {
  if (line.starts_with("#HttpOnly_")) line.remove_prefix(10);
  if (line.starts_with('#')) return false;
  while (line.ends_with('\r')) line.remove_suffix(1);
  // A cookie line has seven fields and so six tabs; the field contents are not checked.
  return std::count(line.begin(), line.end(), '\t') == 6;
}

// Every byte the checks look at is ASCII, which no UTF-8 decoding alters, so
// the raw bytes are checked as they are.
Status check_cookies(std::string_view bytes) {
  std::size_t start = 0;
  const auto first = next_line(bytes, start);
  // An empty file has an empty first line and is refused here too.
  if (first.find("# Netscape HTTP Cookie File") == std::string_view::npos &&
      first.find("# HTTP Cookie File") == std::string_view::npos)
    return Error{
        "That is not a cookies.txt file. Export the cookies in the Netscape format - the one the steps under "
        "Settings produce - rather than as JSON."};
  // Scans from the top again and stops at the first cookie. `<=` admits the empty line after a
  // final line feed, which is harmless because it has no tabs.
  for (start = 0; start <= bytes.size();)
    if (is_cookie_line(next_line(bytes, start))) return {};
  return Error{"That file has no cookies in it. Export it again while signed in to the site."};
}

}  // namespace

DownloadPaths download_settings_paths(const std::filesystem::path& app_data) {
  return {app_data / "downloads.json", app_data / "cookies.txt"};
}

// Trims and lowercases before the lookup, so the name returned is in the list's own spelling.
std::optional<std::string> known_cookie_browser(std::string_view name) {
  auto lowered = core::lowercase(core::trim_white_space(name));
  if (std::find(known_browsers.begin(), known_browsers.end(), lowered) == known_browsers.end()) return std::nullopt;
  return lowered;
}

DownloadSettings load_download_settings(const std::filesystem::path& settings_file) {
  const auto bytes = core::read_file(settings_file);
  if (!bytes) return {};
  auto settings = json::read_from_bytes<DownloadSettings>(*bytes);
  return settings ? std::move(*settings) : DownloadSettings{};
}

Result<DownloadSettings> set_cookie_browser(const DownloadPaths& paths, const std::optional<std::string>& browser) {
  auto name = normalise_browser(browser);
  if (!name) return Error{name.error()};
  // The empty second field drops the cookies file from the settings, even when no browser was
  // chosen.
  const DownloadSettings settings{std::move(*name), std::nullopt};
  if (auto saved = save_download_settings(paths, settings); !saved) return Error{saved.error()};
  // Runs after the save, so the stored settings no longer name the file when it goes. If the
  // removal fails, the caller gets an error although the new choice is already stored.
  if (::unlink(paths.cookies.c_str()) != 0 && errno != ENOENT) {
    const std::error_code error(errno, std::generic_category());
    return Error{"The old cookies file could not be removed: " + core::display_os_error(error)};
  }
  return settings;
}

Result<DownloadSettings> set_cookies_file(const DownloadPaths& paths, std::string_view chosen) {
  const auto bytes = read_chosen_file(chosen);
  if (!bytes) return Error{bytes.error()};
  if (bytes->size() > cookies_limit)
    return Error{"That file is too large to be a cookies file. Choose the cookies.txt the browser extension exported."};
  if (auto checked = check_cookies(*bytes); !checked) return Error{checked.error()};
  // Everything above only reads, so a refused file leaves the earlier cookies and settings as they
  // were. The copy is written before the settings are saved, so that they do not name a file that
  // could not be written.
  if (const auto error = core::write_secret_file(paths.cookies, *bytes))
    return Error{"The cookies file could not be kept: " + core::display_os_error(error)};
  // Records the path of the private copy, not of the chosen file, which may be moved or deleted
  // afterwards.
  const DownloadSettings settings{std::nullopt, paths.cookies};
  if (auto saved = save_download_settings(paths, settings); !saved) return Error{saved.error()};
  return settings;
}

}  // namespace quesk::offline_settings
