/*
 * Turns the page's ask into what the engine reads, and makes sure the tracker model is in place.
 * Each subject's anchors are sorted and rounded, then hashed together with its kind and the range;
 * the digest is both the subject's key in the request and the name of its tracking file. An equal
 * ask therefore finds the stored result again without a new run.
 */
#include "following/plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/crypto.h"
#include "core/files.h"

namespace quesk::following {

namespace {

constexpr std::string_view tracker_name = "subject-tracker.onnx";

// 0.1234567 becomes 123457 after scaling and 0.123457 after dividing. NaN and infinity become
// null, as JSON has no number for them.
json::Value six_places(double value) {
  const double rounded = static_cast<double>(std::llround(value * 1e6)) / 1e6;
  return std::isfinite(value) && std::isfinite(rounded) ? json::Value(rounded) : json::Value(nullptr);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

json::Value PlannedTarget::item() const { return {{"anchors", anchors}, {"key", key}, {"kind", kind}}; }

std::vector<PlannedTarget> plan_follow_targets(const records::TrackingAsk& ask) {
  std::vector<PlannedTarget> planned;
  for (const auto& target : ask.targets) {
    auto anchors = target.anchors;
    // False sorts before true, so a corrected anchor follows an uncorrected one of the same time.
    // The stable sort keeps the asked order where both are equal.
    std::stable_sort(anchors.begin(), anchors.end(), [](const records::AskedAnchor& a, const records::AskedAnchor& b) {
      return std::pair(a.source_ms, a.corrected) < std::pair(b.source_ms, b.corrected);
    });
    // Made an array from the start, so that a subject without anchors is written as [] and not as
    // null.
    json::Value objects = json::Value::array();
    for (const auto& anchor : anchors)
      objects.push_back({{"source_ms", anchor.source_ms},
                         {"rect",
                          {{"x", six_places(anchor.x)},
                           {"y", six_places(anchor.y)},
                           {"width", six_places(anchor.width)},
                           {"height", six_places(anchor.height)}}},
                         {"corrected", anchor.corrected}});
    // Changing a field, the rounding or the layout here changes the keys, and trackings stored
    // under the old ones are no longer found. The clip's rank is not part of it, so equal asks
    // within one project share a tracking.
    const json::Value key_document = {{"anchors", objects},
                                      {"kind", target.kind},
                                      {"range", json::Value::array({ask.range.start_ms, ask.range.end_ms})},
                                      {"schema", 1}};
    planned.push_back({objects, sha256_hex(json::write_value(key_document)), target.kind});
  }
  return planned;
}

json::Value follow_request_document(const records::AskedRange& range, const std::vector<PlannedTarget>& targets) {
  json::Value items = json::Value::array();
  for (const auto& target : targets) items.push_back(target.item());
  return {{"range", {{"end_ms", range.end_ms}, {"start_ms", range.start_ms}}}, {"schema", 1}, {"targets", items}};
}

std::string sha256_hex(std::string_view bytes) {
  core::Sha256 digest;
  digest.update(bytes);
  return core::lower_hex(digest.finish());
}

std::optional<std::filesystem::path> tracking_file_path(const std::filesystem::path& work, std::string_view key) {
  // Checked before the key becomes part of a path: with hexadecimal digits alone it can hold no
  // separator or dots and stays inside the follow folder.
  if (key.size() != 64 || !std::all_of(key.begin(), key.end(), is_hex)) return std::nullopt;
  return work / "follow" / (std::string(key) + ".json");
}

bool proxy_is_present(const std::filesystem::path& work) {
  std::error_code error;
  return std::filesystem::is_regular_file(work / "proxy.mp4", error);
}

std::string_view subject_tracker_digest() { return QUESK_SUBJECT_TRACKER_SHA256; }

bool file_sha256_matches(const std::filesystem::path& file, std::string_view expected) {
  std::string bytes;
  // read_whole gives an error when it fails, so a true result means the file could not be read.
  if (core::read_whole(file, bytes)) return false;
  const auto digest = sha256_hex(bytes);
  // Given both ends, std::equal also returns false when the lengths differ.
  return std::equal(digest.begin(), digest.end(), expected.begin(), expected.end(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool installed_tracker_matches(const std::filesystem::path& models_dir) {
  return file_sha256_matches(models_dir / tracker_name, subject_tracker_digest());
}

Status check_subject_tracker(const std::filesystem::path& models_dir,
                             const std::optional<std::filesystem::path>& shipped) {
  if (installed_tracker_matches(models_dir)) return {};
  std::string bytes;
  // The order counts: the path is dereferenced only if there is one, and the bytes are hashed only
  // after a successful read.
  if (!shipped || core::read_whole(*shipped, bytes) || sha256_hex(bytes) != subject_tracker_digest())
    return Error{std::string(tracker_missing_text)};
  // Writes the very bytes that were just hashed, without reading the shipped file a second time.
  return core::replace_file(models_dir / tracker_name, bytes);
}

}  // namespace quesk::following
