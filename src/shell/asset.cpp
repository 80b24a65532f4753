/*
 * Turns a request for a local file into an answer with a status, headers and, on success, an open
 * file region instead of the bytes themselves. The requested path is decoded, resolved and checked
 * against the scope, then opened, and the opened file is checked again before anything is read
 * from it. From there on the descriptor is what counts: size, leading bytes and body all come from
 * it, so a path that changes meanwhile cannot mix two files. A range header narrows the region,
 * and a refusal carries the same protective headers as a success.
 */
#include "shell/asset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <system_error>

#include "core/paths.h"
#include "core/unicode.h"
#include "shell/content_type.h"
#include "shell/url.h"

namespace quesk::shell {

namespace fs = std::filesystem;

// The descriptor held so far is closed before the new one is taken. The source is left at -1, so
// its destructor closes nothing and the descriptor has one owner. The self-check keeps an object
// from closing its own file.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Turns a system error number into an HTTP status; an error with no case of its own answers 500.
unsigned status_for(int error) {
  if (error == ENOENT) return 404;
  if (error == EACCES || error == EPERM) return 403;
  return 500;
}

// Every answer is marked so that a browser neither guesses another type nor
// lets a served document run as part of the page.
void add_safety_headers(AssetAnswer& answer, const AssetRequest& request) {
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  answer.headers.emplace_back("Content-Security-Policy", "sandbox");
  if (request.origin) answer.headers.emplace_back("Access-Control-Allow-Origin", *request.origin);
}

AssetAnswer refusal(unsigned status, const AssetRequest& request) {
  AssetAnswer answer;
  answer.status = status;
  add_safety_headers(answer, request);
  return answer;
}

// A range header holding any other byte is treated as if none was sent: the whole file is
// answered, not a 416.
bool visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Compares whole components, so "/a/../b" is caught while "/a/..b" passes. It needs the decoded
// path, since "%2E%2E" would not match.
bool has_parent_component(std::string_view path) {
  while (!path.empty()) {
    const auto end = path.find('/');
    if (path.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return false;
}

// An unsigned decimal with an optional leading "+"; empty text is "absent".
struct Bound {
  bool present = false;
  // An absent bound counts as valid, so "bytes=5-" gets past the validity check and is told apart
  // by `present`.
  bool valid = true;
  std::uint64_t value = 0;
};

Bound read_bound(std::string_view text) {
  if (text.empty()) return {};
  if (text.front() == '+') text.remove_prefix(1);
  Bound bound{true, false, 0};
  if (text.empty()) return bound;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bound.value);
  // The number must use up the whole text: "12x" stops early, and a value beyond 64 bits reports
  // an error. A lone "+" has already returned as present but invalid.
  bound.valid = error == std::errc() && end == text.data() + text.size();
  return bound;
}

// Both ends are inclusive, as in the header, so the size is last - first + 1.
struct Span {
  std::uint64_t first;
  std::uint64_t last;
};

// The one range asked for, cut to its limit; none when it must be refused.
std::optional<Span> range_span(std::string_view header, std::uint64_t length, std::uint64_t open_cap) {
  header = trim(header);
  if (!header.starts_with("bytes=")) return std::nullopt;
  header.remove_prefix(6);
  // Splits at the first dash. In "bytes=0-9,20-29" the end reads "9,20-29", which is no number, so
  // a list of ranges is refused.
  const auto dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const Bound start = read_bound(trim(header.substr(0, dash)));
  const Bound end = read_bound(trim(header.substr(dash + 1)));
  // An empty file has no last byte; length - 1 below would wrap around.
  if (!start.valid || !end.valid || length == 0) return std::nullopt;
  std::uint64_t first, last, cap;
  if (start.present && end.present) {
    first = start.value;
    last = std::min(end.value, length - 1);
    cap = closed_range_limit;
  } else if (start.present) {
    first = start.value;
    last = length - 1;
    cap = open_cap;
  } else if (end.present) {
    // A lone end counts bytes from the tail: of 1000 bytes, "-200" gives 800 to 999 and "-5000"
    // the whole file. "-0" gives first 1000 after last 999 and is refused below.
    first = end.value > length ? 0 : length - end.value;
    last = length - 1;
    cap = closed_range_limit;
  } else {
    return std::nullopt;
  }
  if (first > last) return std::nullopt;
  return Span{first, std::min(first + cap - 1, last)};
}

// Reads up to `size` bytes at `offset`; the error number on failure.
int read_at(int fd, std::string& buffer, std::size_t size, std::uint64_t offset) {
  buffer.resize(size);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::pread(fd, buffer.data() + filled, size - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    // End of file before `size` bytes is no error; the buffer is cut to what was read.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.resize(filled);
  return 0;
}

}  // namespace

// Gives the name twice: a quoted ASCII form with "_" for each byte it cannot hold, and a
// percent-encoded UTF-8 form. "é.mp4" becomes "__.mp4" and "%C3%A9.mp4", as "é" is two bytes.
std::string attachment_header(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string plain, encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool safe =
        (byte < 0x80 && std::isalnum(byte)) || std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
    encoded += safe ? std::string(1, c) : std::string{'%', hex[byte >> 4], hex[byte & 15]};
    plain += byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' ? c : '_';
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

AssetAnswer serve_asset(const AssetScope& scope, const AssetRequest& request) {
  const std::string path = core::valid_text(percent_decode(request.encoded_path));
  // A NUL would end the path early for the system while its type came from the whole text.
  if (has_parent_component(path) || !core::is_absolute_path(path)) return refusal(403, request);

  std::error_code resolve_error;
  // Links are resolved before the scope is asked. A path whose tail does not exist still resolves,
  // so a missing file in scope gets its 404 from the open, and one outside gets 403.
  const auto resolved = fs::weakly_canonical(path, resolve_error);
  if (resolve_error) return refusal(status_for(resolve_error.value()), request);
  if (!scope.allows(resolved)) return refusal(403, request);

  // Non-blocking, so that a FIFO in scope cannot hold the route.
  UniqueFd file(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return refusal(status_for(errno), request);
  // A link swapped in after the check above must still lead inside the scope.
  std::error_code opened_error;
  const auto opened = fs::read_symlink("/proc/self/fd/" + std::to_string(file.get()), opened_error);
  if (opened_error || !scope.allows(opened)) return refusal(403, request);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return refusal(status_for(errno), request);
  // A folder, a device or a pipe cannot be read as a file: a failure like any other read.
  if (!S_ISREG(info.st_mode)) return refusal(500, request);
  const auto length = static_cast<std::uint64_t>(info.st_size);

  std::string head;
  // The same leading bytes serve the media check and the content type; a file shorter than the
  // probe is read whole.
  const auto head_size = static_cast<std::size_t>(std::min<std::uint64_t>(length, probe_size));
  if (const int error = read_at(file.get(), head, head_size, 0)) return refusal(status_for(error), request);
  // A media folder may sit anywhere the user chose; only its media leave it.
  if (scope.wants_media(opened) && !is_media_kind(opened.native(), head)) return refusal(403, request);

  AssetAnswer answer;
  answer.headers.emplace_back("Content-Type", std::string(content_type_of(path, head)));
  if (request.download)
    answer.headers.emplace_back("Content-Disposition", attachment_header(resolved.filename().string()));
  if (request.range && visible_ascii(*request.range)) {
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    answer.headers.emplace_back("Access-Control-Expose-Headers", "content-range");
    // With the file's length as the cap, an open range such as "bytes=500-" runs to the end;
    // otherwise it is cut to open_range_limit.
    const auto span = range_span(*request.range, length, request.open_range_to_end ? length : open_range_limit);
    if (!span) {
      answer.status = 416;
      // No range applies, but the total length is still told, so the client can ask again within
      // it.
      answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(length));
    } else {
      const std::uint64_t size = span->last - span->first + 1;
      answer.status = 206;
      answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(span->first) + "-" +
                                                       std::to_string(span->last) + "/" + std::to_string(length));
      answer.headers.emplace_back("Content-Length", std::to_string(size));
      // The descriptor moves into the answer, which keeps the file open for whoever sends the
      // body. On the returns that do not move it, `file` closes it.
      answer.body = FileRegion{std::move(file), span->first, size};
    }
  } else {
    answer.headers.emplace_back("Content-Length", std::to_string(length));
    answer.body = FileRegion{std::move(file), 0, length};
  }
  add_safety_headers(answer, request);
  return answer;
}

}  // namespace quesk::shell
