/*
 * Builds the argument lists for yt-dlp and ffprobe and turns what they print or leave on disk into
 * typed results. A link goes through probe_arguments, and the answer comes back through
 * read_link_info; an answer without a length also yields a media address, whose length is asked
 * for with length_probe_arguments. The download is then followed line by line with
 * parse_download_progress, and its files are found by the fixed stems "source" and "poster". They
 * must be looked up before replace_file_stem gives the video its title as a name. Failure output
 * goes to link_failure, whose result classify_download_failure can test for a retry after an
 * update. The functions share no mutable state, only the marker, the format selector and those two
 * stems.
 */
#include "download/downloader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <unicode/uchar.h>

#include "core/http_client.h"
#include "core/json.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::download {

namespace {

namespace fs = std::filesystem;

// Uses the Unicode White_Space property, so a no-break space in a title separates words just as a
// plain space does.
bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// A non-negative double as a count, cut toward zero and held to the 64-bit range.
std::uint64_t saturating_count(double value) {
  // Written as a negated comparison so that NaN also gives 0; value <= 0 would let it through to
  // the cast.
  if (!(value > 0)) return 0;
  // The literal is 2 to the power 64, the first double past the range. Casting a double that large
  // to a 64-bit integer is undefined, so it has to be caught first.
  if (value >= 18446744073709551616.0) return max_u64;
  return static_cast<std::uint64_t>(value);
}

// Seconds to milliseconds, tested by division beforehand because the product itself would wrap
// around.
std::uint64_t saturating_thousands(std::uint64_t seconds) {
  return seconds > max_u64 / 1000 ? max_u64 : seconds * 1000;
}

// Whole seconds of a JSON number: an integer unchanged, a float rounded half
// away from zero; negative gives 0.
std::uint64_t whole_seconds(const json::Value& value) {
  // Unsigned is asked first, since a value above the signed 64-bit maximum would not survive being
  // read as int64 below.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return std::max<std::int64_t>(0, value.get<std::int64_t>());
  return saturating_count(std::round(value.get<double>()));
}

// The pointer refers into the given object and lasts only as long as it does. A key that is there
// with a null value still gives a pointer, so callers check the type as well.
const json::Value* member(const json::Value& object, std::string_view name) {
  const auto found = object.find(std::string(name));
  return found == object.end() ? nullptr : &*found;
}

// Unlike whole_seconds, this turns nothing into 0: a negative number or a float gives no value.
std::optional<std::uint64_t> non_negative_integer(const json::Value& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

// Times are rounded to whole seconds and the end is held to cap_ms. With a cap of 60000, a chapter
// from 12.4 to 61 becomes 12000 to 60000, while one from 60 to 61 ends where it starts and is
// dropped.
std::optional<records::Chapter> read_chapter(const json::Value& element, std::uint64_t cap_ms) {
  if (!element.is_object()) return std::nullopt;
  const auto* start = member(element, "start_time");
  const auto* end = member(element, "end_time");
  if (!start || !end || !start->is_number() || !end->is_number()) return std::nullopt;
  records::Chapter chapter;
  chapter.start_ms = saturating_thousands(whole_seconds(*start));
  chapter.end_ms = std::min(saturating_thousands(whole_seconds(*end)), cap_ms);
  // A chapter must last at least one second after rounding and capping. The first test keeps
  // start_ms + 1000 from wrapping, which would make a huge start look valid.
  if (chapter.start_ms > max_u64 - 1000 || chapter.end_ms < chapter.start_ms + 1000) return std::nullopt;
  const auto* title = member(element, "title");
  if (title && title->is_string()) chapter.title = std::string(core::trim_white_space(title->get<std::string>()));
  return chapter;
}

std::string text_of(const fs::path& path) { return core::display_path(path); }

// An output template whose folder part cannot be read as a template field.
std::string output_template(const fs::path& folder, std::string_view file) {
  // yt-dlp reads "%" in an output template as the start of a field, and "%%" as a plain percent
  // sign. A folder "/a/50%" therefore becomes "/a/50%%/source.%(ext)s"; the file part is added
  // unescaped because its field must still be expanded.
  std::string text;
  for (const char c : text_of(folder)) {
    text += c;
    if (c == '%') text += '%';
  }
  if (!text.ends_with('/')) text += '/';
  return text + std::string(file);
}

// Splits each name at its last dot and compares the whole stem. "source.mp4" matches, but
// "source.f137.mp4" has the stem "source.f137" and "source.mp4.part" the stem "source.mp4", so
// separate streams and unfinished files are passed over. With several matches the result depends
// on the directory order, which is unspecified.
std::optional<fs::path> find_downloaded(const fs::path& folder, std::string_view stem) {
  std::error_code error;
  // The error_code form makes a missing or unreadable folder mean that nothing was found, rather
  // than throwing.
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    const auto name = it->path().filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;
    if (std::string_view(name).substr(0, dot) != stem || name.substr(dot + 1) == "part") continue;
    std::error_code status_error;
    if (fs::is_regular_file(it->path(), status_error)) return it->path();
  }
  return std::nullopt;
}

// Besides the characters that file systems or shells treat specially, this covers control
// characters, zero-width characters and marks that change the text direction, which would be
// invisible in a name or reorder how it is shown.
bool replaced_in_file_names(char32_t c) {
  if (c <= 0x1f || c == 0x7f) return true;
  if (c >= 0x200b && c <= 0x200f) return true;
  if (c >= 0x202a && c <= 0x202e) return true;
  return std::u32string_view(U"\"#%*/:<>?\\|").find(c) != std::u32string_view::npos;
}

// Windows keeps these names for devices, in any letter case. The comparison is with the whole
// stem, so "com1" matches and "com10" does not.
bool is_reserved_device_name(const std::string& stem) {
  const std::string lower = core::lowercase(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '0' &&
         lower[3] <= '9';
}

// A line starting with "ERROR:" is returned as soon as it is met, even after other text. The first
// non-blank line is only the fallback, and a fixed sentence stands in when the output is blank.
std::string first_error_line(std::string_view output) {
  std::optional<std::string> first_text;
  std::size_t start = 0;
  while (start <= output.size()) {
    auto end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    auto line = output.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // For a blank line the search gives npos, which min turns into the line's length, so substr
    // yields an empty view instead of throwing.
    auto rest = line.substr(std::min(line.find_first_not_of(" \t\v\f\r"), line.size()));
    if (rest.starts_with("ERROR:")) {
      while (rest.starts_with("ERROR:")) rest.remove_prefix(6);
      return std::string(core::trim_white_space(rest));
    }
    const auto trimmed = core::trim_white_space(line);
    if (!first_text && !trimmed.empty()) first_text = std::string(trimmed);
  }
  return first_text.value_or("that link could not be read");
}

// Trims the front only. The trimmed view points into the same text, so the distance between the
// two data pointers is the number of leading bytes to skip.
std::string_view skip_leading_white_space(std::string_view text) {
  const auto trimmed = core::trim_white_space(text);
  return trimmed.empty() ? trimmed : text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// True for a non-empty run of ASCII digits, which parse_progress_count can read exactly as an
// integer.
bool is_probable_word(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Only Launch, Failed and SignIn use the text field; the other kinds have a fixed sentence, so
// they can be created with empty text.
std::string DownloadError::display() const {
  switch (kind) {
    case Kind::Launch:
      return "the downloader could not be started: " + text;
    case Kind::Unreadable:
      return "that link could not be read";
    case Kind::Playlist:
      return "that link is a playlist, a channel or a page of several videos. Link to a single video.";
    case Kind::Live:
      return "that link has no fixed length. A live stream cannot be clipped until it ends.";
    case Kind::NoFile:
      return "the download finished but left no file behind";
    case Kind::Failed:
    case Kind::SignIn:
      return text;
  }
  // Reached only for a value outside the enumeration; it also gives the function a return on every
  // path.
  return text;
}

// The settings' cookies_file is tested only for being set; the path handed on is cookies_copy,
// which the caller must have put in place. A browser name that known_cookie_browser does not
// recognise ends as NoCookies.
CookieSource cookie_source(const offline_settings::DownloadSettings& settings, const fs::path& cookies_copy) {
  if (settings.cookies_file) return CookiesFile{cookies_copy};
  if (settings.cookies_from_browser) {
    if (auto known = offline_settings::known_cookie_browser(*settings.cookies_from_browser))
      return BrowserCookies{std::move(*known)};
  }
  return NoCookies{};
}

bool is_link(std::string_view text) {
  const auto trimmed = core::trim_white_space(text);
  return (trimmed.starts_with("https://") || trimmed.starts_with("http://")) && trimmed.size() >= 12;
}

std::vector<std::string> js_runtime_arguments(const fs::path& deno) {
  // A bare name such as "deno" has no parent path and so was not located as a file; no option is
  // passed then.
  if (deno.parent_path().empty()) return {};
  return {"--js-runtimes", "deno:" + text_of(deno)};
}

std::vector<std::string> cookie_arguments(const CookieSource& cookies) {
  if (const auto* browser = std::get_if<BrowserCookies>(&cookies)) return {"--cookies-from-browser", browser->name};
  if (const auto* file = std::get_if<CookiesFile>(&cookies)) return {"--cookies", text_of(file->path)};
  return {};
}

// Asks for one JSON document without downloading. With "--flat-playlist" the entries of a playlist
// are listed but not each resolved, which is enough for read_link_info to recognise one. The
// format selector is the one the download uses, so the reported size and frame rate concern the
// same choice.
std::vector<std::string> probe_arguments(const std::string& link, const fs::path& deno, const CookieSource& cookies) {
  std::vector<std::string> args{
      "--dump-single-json",        "--no-playlist", "--flat-playlist", "--no-warnings", "--no-progress", "-f",
      std::string(format_selector)};
  for (auto& a : js_runtime_arguments(deno)) args.push_back(std::move(a));
  for (auto& a : cookie_arguments(cookies)) args.push_back(std::move(a));
  // The link is the user's: after "--" it can never be read as an option.
  args.push_back("--");
  args.push_back(link);
  return args;
}

// The plain "-o" names the video and the one prefixed "thumbnail:" names the picture; their stems
// must stay in step with find_downloaded_source and find_downloaded_poster. "--newline" puts each
// progress report on its own line, and the template prints the marker and three counts in the
// order parse_download_progress expects.
std::vector<std::string> download_arguments(const std::string& link, const fs::path& folder, const fs::path& ffmpeg,
                                            const fs::path& deno, const CookieSource& cookies) {
  std::vector<std::string> args{
      "--no-playlist",
      "--continue",
      "--no-warnings",
      "--newline",
      "--progress-template",
      "download:" + std::string(progress_marker) +
          " %(progress.downloaded_bytes)s %(progress.total_bytes)s %(progress.total_bytes_estimate)s",
      "-f",
      std::string(format_selector),
      "--merge-output-format",
      "mp4",
      "--ffmpeg-location",
      text_of(ffmpeg),
      "-o",
      output_template(folder, "source.%(ext)s"),
      "--write-thumbnail",
      "-o",
      "thumbnail:" + output_template(folder, "poster.%(ext)s"),
  };
  for (auto& a : js_runtime_arguments(deno)) args.push_back(std::move(a));
  for (auto& a : cookie_arguments(cookies)) args.push_back(std::move(a));
  // Options must all be added before this point, since whatever follows "--" is taken as a link.
  args.push_back("--");
  args.push_back(link);
  return args;
}

std::vector<std::string> update_arguments() { return {"--update", "--no-warnings"}; }

std::vector<std::string> read_text_list(const json::Value* value) {
  std::vector<std::string> texts;
  if (!value || !value->is_array()) return texts;
  for (const auto& element : *value) {
    if (!element.is_string()) continue;
    const auto trimmed = core::trim_white_space(element.get_ref<const std::string&>());
    if (!trimmed.empty()) texts.emplace_back(trimmed);
  }
  return texts;
}

// Checks run from the most to the least specific reason: unreadable JSON, an empty or non-object
// answer, a playlist, then a missing length. Optional fields of the wrong type are skipped or
// given a default instead of failing the probe.
Outcome<LinkInfo, DownloadError> read_link_info(std::string_view output, const std::string& probed) {
  using Kind = DownloadError::Kind;
  auto parsed = json::parse_value(output);
  if (!parsed) return DownloadError{Kind::Unreadable, {}};
  const json::Value& info = *parsed;
  if (!info.is_object() || info.empty()) return DownloadError{Kind::Live, {}};
  // Tested before the duration, because a playlist may have no length and would otherwise be
  // reported as a live stream.
  if (member(info, "entries")) return DownloadError{Kind::Playlist, {}};
  const auto* duration = member(info, "duration");
  const bool measured = duration && duration->is_number() && duration->get<double>() > 0;
  // A plain file has no length in the answer: it is read from the file afterwards.
  if (!measured && !unmeasured_file_address(output)) return DownloadError{Kind::Live, {}};
  // An unmeasured file keeps 0 here, so duration_ms is 0 until its length is probed. The chapter
  // cap is then 0 too, and read_chapter drops every chapter.
  const double seconds = measured ? duration->get<double>() : 0;

  LinkInfo link;
  link.duration_ms = saturating_count(seconds * 1000);
  const auto* title = member(info, "title");
  link.title = title && title->is_string() ? title->get<std::string>() : "Untitled";
  const auto* site = member(info, "extractor_key");
  // The second name is tried only when the first key is absent; a key holding something other than
  // a string leads to "link".
  if (!site) site = member(info, "extractor");
  link.source = site && site->is_string() ? site->get<std::string>() : "link";
  // The page address is downloaded later, so it passes the same check as the user's link.
  const auto* page = member(info, "webpage_url");
  // A page address that is missing or fails is_link gives way to the link that was probed.
  link.url = page && page->is_string() && is_link(page->get<std::string>()) ? page->get<std::string>() : probed;
  link.categories = read_text_list(member(info, "categories"));
  link.tags = read_text_list(member(info, "tags"));
  const auto* size = member(info, "filesize_approx");
  if (!size) size = member(info, "filesize");
  if (size) link.filesize_approx = non_negative_integer(*size);
  if (const auto* fps = member(info, "fps"); fps && fps->is_number()) link.frame_rate = fps->get<double>();

  // Integer division drops the part below a second: 60.7 seconds give 60700 and then 60000.
  // Chapter ends are held to this whole second so that none lies past the end of the video.
  const std::uint64_t cap_ms = saturating_count(std::round(seconds * 1000)) / 1000 * 1000;
  if (const auto* chapters = member(info, "chapters"); chapters && chapters->is_array()) {
    for (const auto& element : *chapters) {
      if (auto chapter = read_chapter(element, cap_ms)) link.chapters.push_back(std::move(*chapter));
    }
    // The sort is stable, so chapters with the same start keep the order of the answer.
    std::stable_sort(link.chapters.begin(), link.chapters.end(),
                     [](const auto& a, const auto& b) { return a.start_ms < b.start_ms; });
  }
  return link;
}

// Parses the raw output again, so it can be called without read_link_info, which itself uses it to
// tell a plain file from a live source. Every condition has to hold: no positive duration, no live
// mark, and a "url" that passes is_link.
std::optional<std::string> unmeasured_file_address(std::string_view output) {
  auto parsed = json::parse_value(output);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value& info = *parsed;
  const auto* duration = member(info, "duration");
  if (duration && duration->is_number() && duration->get<double>() > 0) return std::nullopt;
  if (const auto* live = member(info, "is_live"); live && live->is_boolean() && live->get<bool>()) return std::nullopt;
  // Upcoming and just-ended streams are refused along with running ones, as "is_live" alone does
  // not cover them.
  if (const auto* status = member(info, "live_status"); status && status->is_string()) {
    const auto& text = status->get_ref<const std::string&>();
    if (text == "is_live" || text == "is_upcoming" || text == "post_live") return std::nullopt;
  }
  const auto* address = member(info, "url");
  if (!address || !address->is_string() || !is_link(address->get<std::string>())) return std::nullopt;
  return address->get<std::string>();
}

// The "-of" value strips section wrappers and key names, leaving the bare number that
// read_probed_length needs. The protocol list keeps ffprobe from opening local files or other
// protocols that a remote playlist might name.
std::vector<std::string> length_probe_arguments(const std::string& address, const std::optional<std::string>& proxy) {
  std::vector<std::string> args{"-v",
                                "error",
                                "-protocol_whitelist",
                                "http,https,tcp,tls,crypto",
                                "-show_entries",
                                "format=duration",
                                "-of",
                                "default=noprint_wrappers=1:nokey=1"};
  if (proxy) {
    args.emplace_back("-http_proxy");
    args.push_back(*proxy);
  }
  // The address starts with http, so it cannot be read as an option.
  args.emplace_back("-i");
  args.push_back(address);
  return args;
}

// The whole trimmed text must be one positive, finite number of seconds: "12.5" gives 12500, while
// "N/A", "0" or a number followed by other text gives nothing.
std::optional<std::uint64_t> read_probed_length(std::string_view output) {
  // Copied into a string because strtod needs a terminating null, which a string_view does not
  // promise.
  const std::string text(core::trim_white_space(output));
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(seconds > 0) || !std::isfinite(seconds))
    return std::nullopt;
  return saturating_count(seconds * 1000);
}

// Plain digits take the exact integer path, because a double cannot hold every count above 2 to
// the power 53. Other numbers go through strtod and are cut: "1234.5" gives 1234, a negative
// number 0, and one past 64 bits the maximum.
std::optional<std::uint64_t> parse_progress_count(std::string_view word) {
  if (word == "None") return std::nullopt;
  if (word.size() == 2 && (word[0] == 'N' || word[0] == 'n') && (word[1] == 'A' || word[1] == 'a')) return std::nullopt;
  std::string_view digits = word.starts_with('+') ? word.substr(1) : word;
  if (is_probable_word(digits)) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error == std::errc() && end == digits.data() + digits.size()) return count;
  }
  // A fraction, an exponent or a number too large for 64 bits.
  const std::string text(word);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || std::isnan(value)) return std::nullopt;
  return saturating_count(value);
}

// Lines without the marker are other output and give nothing. "quesk-progress 1024 NA 4096.5"
// reads as 1024 downloaded; the exact total is absent, so the estimate supplies 4096.
std::optional<DownloadProgress> parse_download_progress(std::string_view line) {
  auto rest = core::trim_white_space(line);
  if (!rest.starts_with(progress_marker)) return std::nullopt;
  rest.remove_prefix(progress_marker.size());
  // The words between runs of white space.
  std::vector<std::string> words;
  std::string current;
  for (const char32_t c : core::code_points(rest)) {
    if (!is_white_space(c)) {
      core::append_utf8(current, c);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  const auto word = [&](std::size_t i) -> std::optional<std::uint64_t> {
    return i < words.size() ? parse_progress_count(words[i]) : std::nullopt;
  };
  const auto downloaded = word(0);
  // The downloaded count is required, whereas a line without either total still counts as
  // progress.
  if (!downloaded) return std::nullopt;
  auto total = word(1);
  if (!total) total = word(2);
  return DownloadProgress{*downloaded, total};
}

std::optional<fs::path> find_downloaded_source(const fs::path& folder) { return find_downloaded(folder, "source"); }
std::optional<fs::path> find_downloaded_poster(const fs::path& folder) { return find_downloaded(folder, "poster"); }

std::string_view trim_dots_and_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(". ");
  if (first == std::string_view::npos) return {};
  // The last search cannot fail here, as at least one other character was found from the front.
  return text.substr(first, text.find_last_not_of(". ") - first + 1);
}

// Replaced characters and white space both end a piece, and the pieces are joined by single
// spaces: "AC/DC: Live?" becomes "AC DC Live". The result is never empty.
std::string title_file_stem(std::string_view title) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char32_t c : core::code_points(title)) {
    if (replaced_in_file_names(c) || is_white_space(c)) {
      if (!piece.empty()) pieces.push_back(std::move(piece)), piece.clear();
    } else {
      core::append_utf8(piece, c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  std::string joined;
  for (const auto& p : pieces) {
    if (!joined.empty()) joined += ' ';
    joined += p;
  }
  // Trimmed before cutting, so leading dots and spaces do not use up the length limit.
  std::string stem(trim_dots_and_spaces(joined));
  // At most 100 characters, then at most 180 bytes ending on a character boundary.
  std::string cut;
  std::size_t characters = 0;
  for (const char32_t c : core::code_points(stem)) {
    if (characters == 100) break;
    std::string encoded;
    core::append_utf8(encoded, c);
    // Tested with the whole encoded character, so a multi-byte one is either kept complete or left
    // out. With three-byte characters the byte limit comes first, after 60 of them.
    if (cut.size() + encoded.size() > 180) break;
    cut += encoded;
    ++characters;
  }
  // The cut may have fallen just after a space or a dot, so the ends are trimmed again.
  stem = std::string(trim_dots_and_spaces(cut));
  // A video named "poster" would be mistaken for the thumbnail by find_downloaded_poster. "source"
  // is the stem the download already has.
  if (stem.empty() || core::lowercase(stem) == "poster") return "source";
  if (is_reserved_device_name(stem)) stem += '_';
  return stem;
}

// Each obstacle returns the path passed in, so the caller can use the result without checking
// whether the file moved.
fs::path replace_file_stem(const fs::path& file, std::string_view title) {
  if (!file.has_parent_path()) return file;
  const std::string name = file.filename().string();
  std::string new_name = title_file_stem(title);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    const std::string extension = name.substr(dot + 1);
    // The extension is kept only when valid_text returns it unchanged; otherwise the new name has
    // none.
    if (core::valid_text(extension) == extension) new_name += "." + extension;
  }
  const fs::path renamed = file.parent_path() / new_name;
  if (renamed == file) return file;
  std::error_code error;
  // fs::rename may replace an existing file, so the name must be free. symlink_status does not
  // follow links, so a dangling link counts as taken, and a failed lookup is not not_found and
  // also leaves the file alone.
  if (fs::symlink_status(renamed, error).type() != fs::file_type::not_found) return file;
  fs::rename(file, renamed, error);
  return error ? file : renamed;
}

// Strips what is of no use to a reader, in steps. "ERROR: [site] abc: Video unavailable; please
// report this" loses the prefix, then the report request, then the bracketed name and the id,
// leaving "Video unavailable".
std::string downloader_error_text(std::string_view error_output) {
  std::string text = first_error_line(error_output);
  if (const auto report = text.find("; please report this"); report != std::string::npos) {
    text = std::string(core::trim_white_space(std::string_view(text).substr(0, report)));
  }
  // Advice about command-line options is cut off; the + 1 keeps the full stop that ends the
  // sentence before it.
  if (const auto hint = text.find(". Use --"); hint != std::string::npos) text.erase(hint + 1);
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close != std::string::npos) {
      const std::string rest(skip_leading_white_space(std::string_view(text).substr(close + 1)));
      const auto colon = rest.find(": ");
      // Text before the colon is taken for an id only when it has no white space. "[site] Unable
      // to connect: timed out" therefore keeps "Unable to connect: timed out" whole.
      if (colon != std::string::npos && !core::contains_white_space(std::string_view(rest).substr(0, colon))) {
        text = std::string(skip_leading_white_space(std::string_view(rest).substr(colon + 2)));
      } else {
        text = rest;
      }
    }
  }
  return text;
}

// Needs the raw output: downloader_error_text cuts off hints such as ". Use --cookies", which are
// one of the two signs looked for here.
bool wants_signed_in_user(std::string_view error_output) {
  const std::string lower = core::lowercase(error_output);
  return lower.find("--cookies") != std::string::npos || lower.find("sign in to confirm") != std::string::npos;
}

// The advice depends on the cookies already in use: a browser or file that was refused is named as
// the problem, and with none the user is told how to supply some.
DownloadError cookie_failure_message(std::string_view error_output, const CookieSource& cookies) {
  using Kind = DownloadError::Kind;
  if (!wants_signed_in_user(error_output)) return {Kind::Failed, downloader_error_text(error_output)};
  if (const auto* browser = std::get_if<BrowserCookies>(&cookies)) {
    return {Kind::SignIn, "The site would not accept the cookies taken from " + browser->name +
                              ". Sign in to that site in " + browser->name +
                              ", or choose a different browser under Settings."};
  }
  if (std::holds_alternative<CookiesFile>(cookies)) {
    return {Kind::SignIn,
            "The site would not accept the cookies file you chose - they may have expired. Export them again from a "
            "browser signed in to that site, and choose the new file under Settings."};
  }
  return {Kind::SignIn,
          "The site will not serve a video to a downloader nobody is signed in as. Under Settings, pick a browser to "
          "take cookies from - one you are signed in to that site in - or a cookies file exported from one."};
}

namespace {

// The downloader's words for failures on the way, lowercased; the proxy's first,
// since a proxy failure may also mention a refused connection.
std::optional<core::http::NetworkFailure> network_failure_in(const std::string& lower) {
  using enum core::http::NetworkFailure;
  // True when one of the cues occurs anywhere in the output. The cues must be written in
  // lowercase, since the text they are compared with is.
  const auto any = [&lower](std::initializer_list<std::string_view> cues) {
    return std::ranges::any_of(cues, [&lower](std::string_view cue) { return lower.find(cue) != std::string::npos; });
  };
  if (any({"proxyerror", "tunnel connection failed", "unable to connect to proxy", "cannot connect to proxy"}))
    return proxy;
  // The groups are tried in order and the first match decides, so a certificate problem is
  // reported as such even when the output also mentions a timeout.
  if (any({"certificate verify failed", "certificate_verify_failed", "sslerror", "ssl: ", "wrong_version_number"}))
    return tls;
  if (any({"name or service not known", "temporary failure in name resolution", "nodename nor servname",
           "getaddrinfo failed", "no address associated", "connection refused", "network is unreachable",
           "no route to host", "timed out"}))
    return unreachable;
  if (any({"connection reset", "connection aborted", "incompleteread", "remote end closed connection"})) return cut_off;
  return std::nullopt;
}

// "HTTP Error 404: Not Found" in the downloader's words: the status it names.
std::optional<long> error_status_in(const std::string& lower) {
  const auto at = lower.find("http error ");
  if (at == std::string::npos) return std::nullopt;
  long status = 0;
  // 11 is the length of "http error ", so this points at the first character of the status.
  const char* first = lower.data() + at + 11;
  const auto [end, error] = std::from_chars(first, lower.data() + lower.size(), status);
  // from_chars stops at the first non-digit, so "404:" gives 404 with a length of 3, while "4040"
  // has a length of 4 and is not taken as a status.
  if (error != std::errc() || end - first != 3) return std::nullopt;
  return status;
}

}  // namespace

// Tries the explanations in order: network failure, sign-in, HTTP status, then the shortened
// error. Both the cue searches and the cookie check work on the full output, not on the shortened
// sentence.
DownloadError link_failure(std::string_view error_output, const CookieSource& cookies, std::string_view link) {
  using Kind = DownloadError::Kind;
  core::log_warn("quesk_desktop::download", "the downloader failed on a link", {{"output", std::string(error_output)}});
  const std::string lower = core::lowercase(error_output);
  if (const auto failure = network_failure_in(lower)) {
    return {Kind::Failed, core::http::network_failure_text(link, *failure)};
  }
  auto failed = cookie_failure_message(error_output, cookies);
  // A sign-in sentence goes ahead of the status, because a site that wants a signed-in user may
  // also answer with an error status, and the cookie advice is what the user can act on.
  if (failed.kind != Kind::Failed) return failed;
  if (const auto status = error_status_in(lower)) {
    const std::string answered =
        core::http::host_of(link) + " answered " + std::to_string(*status) + " " + core::http::reason_phrase(*status);
    // 404 and 410 mean the address itself has nothing to offer, so the user is sent back to the
    // link; other statuses, such as 503, suggest trying later.
    failed.text = *status == 404 || *status == 410 ? answered + ": there is no video at that address. Check the link."
                                                   : answered + " for that link. Try again later.";
  }
  return failed;
}

// Searches the sentence kept in the error, not the raw output. Only Failed qualifies: a newer
// downloader does not help with a playlist, a live stream or a missing sign-in.
bool classify_download_failure(const DownloadError& error) {
  if (error.kind != DownloadError::Kind::Failed) return false;
  const std::string lower = core::lowercase(error.text);
  for (const char* cue : {"update", "extractor", "unable to extract", "unsupported url", "not a valid url",
                          "requested format is not available"}) {
    if (lower.find(cue) != std::string::npos) return true;
  }
  return false;
}

}  // namespace quesk::download
