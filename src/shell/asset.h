#pragma once
// The asset route: local files for the page by percent-encoded full path,
// with byte ranges served in bounded chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/scope.h"

namespace quesk::shell {

// The most bytes one ranged answer carries.
inline constexpr std::uint64_t open_range_limit = 1'024'000;
inline constexpr std::uint64_t closed_range_limit = 67'108'864;

// The name the program's window adds to its user agent, by which the asset
// route knows the window's media player.
inline constexpr std::string_view window_agent_name = "QueskCutWindow";

// An open file descriptor, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// The bytes of an answer, read from the file while they are sent.
struct FileRegion {
  UniqueFd file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct AssetRequest {
  std::string encoded_path;           // the target after "/asset/", without its query
  std::optional<std::string> range;   // the Range header
  std::optional<std::string> origin;  // the Origin header, when it names our own origin
  bool download = false;              // "?download": saved by the browser under the file's name
  // The window's media player (GStreamer's web source in WebKitGTK) takes the
  // length of a ranged answer for the length of the file and ends there, so an
  // open-ended range it asks for runs to the end of the file; the body is read
  // while it is sent, and the player stops reading once it has enough.
  bool open_range_to_end = false;
};

struct AssetAnswer {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::optional<FileRegion> body;                            // absent: the body is empty
};

// The Content-Disposition value that saves a file under `name`: a plain
// ASCII name for old browsers and the exact name in UTF-8 for the others.
std::string attachment_header(std::string_view name);

// Answers one request; every failure becomes a status. Content-Length is among
// the headers whenever there is a body; a HEAD request sends the headers alone.
AssetAnswer serve_asset(const AssetScope& scope, const AssetRequest& request);

}  // namespace quesk::shell
