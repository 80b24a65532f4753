/*
 * Sends a project's clip files to the site over HTTP in pieces. For each clip the file is read
 * whole and hashed, the site is asked how much of that content it holds, and pieces follow from
 * that offset until it reports the file complete or all bytes received. The site's count, not a
 * local one, decides where the next piece starts, which is what lets an interrupted upload resume.
 * Failures travel up as SiteError, and the first one ends the project's upload.
 */
#include "upload/upload.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/crypto.h"
#include "core/files.h"
#include "core/paths.h"

namespace quesk::upload {

namespace fs = std::filesystem;
namespace http = core::http;

namespace {

bool succeeded(long status) { return status >= 200 && status <= 299; }

SiteError unreachable(std::string text) { return {SiteError::Kind::Unreachable, std::move(text)}; }

// The site's account of one clip file.
struct Received {
  std::uint64_t received_bytes = 0;
  bool complete = false;

  static const auto& record() {
    static const auto r =
        json::record<Received>("Received", json::field("received_bytes", &Received::received_bytes).or_default(),
                               json::field("complete", &Received::complete).or_value(false));
    return r;
  }
};

// A body that does not parse is treated like a site that cannot be reached, since without a count
// there is no offset to go on from.
SiteResult<Received> read_upload_status(const http::Response& response) {
  auto received = json::read_from_bytes<Received>(response.body);
  if (!received) return unreachable(http::decoding_error_text(received.error()));
  return *received;
}

// stat follows symbolic links, so a link to a regular file counts. An empty path, a missing file
// or a folder gives false.
bool regular_file(const fs::path& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The requests for one clip's route. It keeps references to the sync client and the HTTP client,
// so both must outlive it.
class ClipUpload {
 public:
  ClipUpload(const SyncClient& sync, http::Client& client, std::string route)
      : sync_(sync), client_(client), route_(std::move(route)) {}

  SiteResult<Received> status(const std::string& digest) {
    // The digest is hex digits only, so it can stand in the query without escaping.
    auto response = send(http::Request{.url = route_ + "?digest=" + digest});
    if (!response) return response.error();
    if (succeeded(response->status)) return read_upload_status(*response);
    // Whatever else the site says, it holds nothing of this file.
    return Received{};
  }

  // The bytes must be the part of the file that begins at the offset, while total and digest
  // describe the whole file.
  SiteResult<Received> piece(std::string_view bytes, std::uint64_t offset, std::uint64_t total,
                             const std::string& digest, const std::string& aspect_ratio) {
    http::Request request{.method = "POST", .url = route_};
    request.multipart = {{"offset", std::to_string(offset)},
                         {"total_bytes", std::to_string(total)},
                         {"digest", digest},
                         {"aspect_ratio", aspect_ratio},
                         {"chunk", std::string(bytes), "piece", "application/octet-stream"}};
    auto response = send(std::move(request));
    if (!response) return response.error();
    // A 409 carries the same account of received bytes as a success, so the caller can continue
    // from the site's count instead of failing.
    if (succeeded(response->status) || response->status == 409) return read_upload_status(*response);
    return SiteError{SiteError::Kind::ProjectRefused,
                     "the site would not take that clip: " + std::to_string(response->status) + " " + response->reason};
  }

 private:
  // Every request passes through here to get the token, the reach limit and the stall limit. A 401
  // becomes Withdrawn at this point, so status() never mistakes it for a file the site does not
  // hold.
  SiteResult<http::Response> send(http::Request request) {
    request.reach = http::Reach::https_or_loopback;
    request.accept = "*/*";
    request.stall_limit = sync_.road.upload_stall_limit;
    request.headers.push_back({"authorization", "Bearer " + sync_.credentials.token, true});
    auto response = client_.send(request);
    if (!response) return unreachable(response.error());
    if (response->status == 401) return SiteError{SiteError::Kind::Withdrawn};
    return std::move(*response);
  }

  const SyncClient& sync_;
  http::Client& client_;
  std::string route_;
};

SiteResult<void> upload_clip(const SyncClient& sync, const records::Project& project, const records::Clip& clip) {
  std::string content;
  // Digest and pieces come from this one reading, so a file changed on disk meanwhile cannot mix
  // two versions in an upload. The whole clip stays in memory until it is sent.
  if (const auto error = core::read_whole(clip.path, content)) {
    return unreachable("that clip could not be read: " + core::display_os_error(error));
  }
  if (content.empty()) return unreachable("that clip is an empty file");
  const std::string digest = sha256_hex(content);
  auto client = http::Client::create(sync.road.client);
  if (!client) return unreachable(client.error());
  ClipUpload upload(sync, *client,
                    sync.credentials.host + "/api/desktop/projects/" + project.id.to_string() + "/clips/" +
                        std::to_string(clip.rank) + "/media");
  auto received = upload.status(digest);
  if (!received) return received.error();
  const std::uint64_t total = content.size();
  while (!received->complete && received->received_bytes < total) {
    const std::uint64_t offset = received->received_bytes;
    // The last piece is cut to what is left: a file of 10 MiB goes as 4, 4 and 2 MiB when the site
    // starts from nothing.
    const std::uint64_t end = std::min(offset + piece_size, total);
    auto next =
        upload.piece(std::string_view(content).substr(offset, end - offset), offset, total, digest, clip.aspect_ratio);
    if (!next) return next.error();
    // Without this, a site that keeps reporting the same count would be sent the same piece
    // forever.
    if (!next->complete && next->received_bytes <= offset) return unreachable("the upload stopped making progress");
    received = next;
  }
  return {};
}

}  // namespace

std::string SiteError::display() const {
  switch (kind) {
    case Kind::NotPaired:
      return "this machine is not paired with an account yet";
    case Kind::Unreachable:
      return text + " could not be reached";
    case Kind::Withdrawn:
      return "this machine's access has been withdrawn; pair it again";
    case Kind::ProjectRefused:
      return "the site refused this project: " + text;
    case Kind::Status:
      return "the site answered with " + std::to_string(status);
    case Kind::Storage:
    case Kind::Declined:
      // These kinds already hold a full sentence, so the text is returned unchanged below.
      break;
  }
  return text;
}

std::string display_pairing_error(const SiteError& error) { return error.display(); }

bool pairable_host(std::string_view host) {
  if (host.starts_with("https://")) return true;
  // Plain http also has to pass the loopback check; the prefix is compared in lower case, and a
  // host without a scheme is refused.
  return host.starts_with("http://") && http::reachable(host, http::Reach::https_or_loopback);
}

std::string sha256_hex(std::string_view bytes) {
  core::Sha256 digest;
  digest.update(bytes);
  const auto whole = digest.finish();
  return core::lower_hex(std::span(whole).first(16));
}

SiteResult<void> upload_clip_media(const SyncClient& client, const records::Project& project) {
  // Checked before any file is read, so the token is never sent to a host that does not qualify.
  if (client.credentials.token.empty() || !pairable_host(client.credentials.host)) {
    return SiteError{SiteError::Kind::NotPaired};
  }
  for (const auto& clip : project.clips) {
    // A clip without a regular file is no failure; the loop goes on to the next one.
    if (!regular_file(clip.path)) continue;
    if (auto sent = upload_clip(client, project, clip); !sent) return sent;
  }
  return {};
}

}  // namespace quesk::upload
