#pragma once
// What the application says to the downloader `yt-dlp` and what it reads
// back: the command lines of a probe, a download and a self-update, the
// probe's info JSON, the progress lines, the files a download leaves, and the
// sentence for a failure. Nothing here starts a process.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "offline_settings/offline_settings.h"
#include "records/job_summary.h"

namespace quesk::download {

// What a probe tells about one video link.
struct LinkInfo {
  std::string title;
  std::uint64_t duration_ms = 0;
  std::string source;  // the site's extractor name, "link" when there is none
  std::string url;     // the page address to download
  std::vector<std::string> categories;
  std::vector<std::string> tags;
  std::optional<std::uint64_t> filesize_approx;
  std::optional<double> frame_rate;
  std::vector<records::Chapter> chapters;

  friend bool operator==(const LinkInfo&, const LinkInfo&) = default;

  static const auto& record() {
    using L = LinkInfo;
    static const auto r = json::record<L>(
        "LinkInfo",  //
        json::field("title", &L::title), json::field("duration_ms", &L::duration_ms), json::field("source", &L::source),
        json::field("url", &L::url), json::field("categories", &L::categories), json::field("tags", &L::tags),
        json::field("filesize_approx", &L::filesize_approx), json::field("frame_rate", &L::frame_rate),
        json::field("chapters", &L::chapters));
    return r;
  }
};

// One progress line: bytes so far of the file being fetched, and its total
// (exact, else estimated) when the line gives one.
struct DownloadProgress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;

  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

// Why probing or downloading a link failed.
struct DownloadError {
  enum class Kind { Launch, Unreadable, Playlist, Live, Failed, SignIn, NoFile };
  Kind kind = Kind::Failed;
  std::string text;  // Launch: the start failure; Failed and SignIn: the whole sentence

  std::string display() const;
  friend bool operator==(const DownloadError&, const DownloadError&) = default;
};

// Which cookies the downloader is given.
struct NoCookies {
  friend bool operator==(const NoCookies&, const NoCookies&) = default;
};
struct BrowserCookies {
  std::string name;
  friend bool operator==(const BrowserCookies&, const BrowserCookies&) = default;
};
struct CookiesFile {
  std::filesystem::path path;
  friend bool operator==(const CookiesFile&, const CookiesFile&) = default;
};
using CookieSource = std::variant<NoCookies, BrowserCookies, CookiesFile>;

// A set file wins over a set browser. The file handed on is always the
// program's own copy, never a path read from the settings, and a browser only
// when the downloader knows it.
CookieSource cookie_source(const offline_settings::DownloadSettings& settings,
                           const std::filesystem::path& cookies_copy);

inline constexpr std::string_view progress_marker = "quesk-progress";
inline constexpr std::string_view format_selector = "bv*[height<=1440]+ba/b[height<=1440]/bv*+ba/b";

inline constexpr const char* not_a_link_text = "That is not a link. Paste the address of a video.";

// An http or https address at least 12 bytes long once trimmed; the link
// itself is handed on untrimmed.
bool is_link(std::string_view text);

std::vector<std::string> probe_arguments(const std::string& link, const std::filesystem::path& deno,
                                         const CookieSource& cookies);
std::vector<std::string> download_arguments(const std::string& link, const std::filesystem::path& folder,
                                            const std::filesystem::path& ffmpeg, const std::filesystem::path& deno,
                                            const CookieSource& cookies);
std::vector<std::string> update_arguments();
// Two arguments when `deno` was found as a file, else none.
std::vector<std::string> js_runtime_arguments(const std::filesystem::path& deno);
std::vector<std::string> cookie_arguments(const CookieSource& cookies);

// The probe's standard output read as a LinkInfo; `probed` is the link asked about.
Outcome<LinkInfo, DownloadError> read_link_info(std::string_view output, const std::string& probed);
// The address of the media itself in the downloader's answer, when the answer
// gives no length and does not mark the source live (a plain file on a web
// server); none otherwise. Its length is then read from the file.
std::optional<std::string> unmeasured_file_address(std::string_view output);
// ffprobe's arguments that print the length of the media at `address`, over
// http(s) only, through `proxy` when one is set.
std::vector<std::string> length_probe_arguments(const std::string& address, const std::optional<std::string>& proxy);
// The length in milliseconds that ffprobe printed; none when it printed no positive length.
std::optional<std::uint64_t> read_probed_length(std::string_view output);
// The trimmed non-empty strings of an array; nothing from any other value.
std::vector<std::string> read_text_list(const json::Value* value);

std::optional<DownloadProgress> parse_download_progress(std::string_view line);
// A count of a progress line; none for "NA", "None" or no number at all.
std::optional<std::uint64_t> parse_progress_count(std::string_view word);

// The first regular file named "source" (or "poster") with an extension other
// than "part" in the folder.
std::optional<std::filesystem::path> find_downloaded_source(const std::filesystem::path& folder);
std::optional<std::filesystem::path> find_downloaded_poster(const std::filesystem::path& folder);

// The downloaded file renamed after the title, keeping its extension; the old
// path when it cannot or need not move. Never fails.
std::filesystem::path replace_file_stem(const std::filesystem::path& file, std::string_view title);
// A file stem the title can safely be turned into.
std::string title_file_stem(std::string_view title);
// Without full stops and spaces at either end.
std::string_view trim_dots_and_spaces(std::string_view text);

// One short text for the downloader's error output.
std::string downloader_error_text(std::string_view error_output);
bool wants_signed_in_user(std::string_view error_output);
// A cookie sentence when the site wants a signed-in user, else the shortened error.
DownloadError cookie_failure_message(std::string_view error_output, const CookieSource& cookies);
// Why the downloader failed on `link`, as the user can act on it: a network
// failure names the site and blames the connection, an address the site
// answers with an error status names that status, the rest is the cookie
// sentence or the shortened error. The whole output goes to the log.
DownloadError link_failure(std::string_view error_output, const CookieSource& cookies, std::string_view link);
// True when updating the downloader may cure the failure.
bool classify_download_failure(const DownloadError& error);

}  // namespace quesk::download
