#pragma once
// What a follow job asks of the engine: one tracking key per asked subject,
// the request document, where the trackings lie, and the subject tracker the
// engine needs in the models folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "records/payloads.h"

namespace quesk::following {

// One asked subject as the engine gets it: {anchors, key, kind}.
struct PlannedTarget {
  json::Value anchors;  // ordered by time, a corrected anchor after an uncorrected one at the same time
  std::string key;      // 64 lower-case hexadecimal digits
  std::string kind;

  json::Value item() const;
};

std::vector<PlannedTarget> plan_follow_targets(const records::TrackingAsk& ask);

// Compact, sorted keys: {"range":{...},"schema":1,"targets":[...]}.
json::Value follow_request_document(const records::AskedRange& range, const std::vector<PlannedTarget>& targets);

std::string sha256_hex(std::string_view bytes);

// <work>/follow/<key>.json; none when `key` is not 64 hexadecimal digits (either case, kept as given).
std::optional<std::filesystem::path> tracking_file_path(const std::filesystem::path& work, std::string_view key);

// Whether <work>/proxy.mp4 is a regular file.
bool proxy_is_present(const std::filesystem::path& work);

inline constexpr std::string_view tracker_missing_text =
    "The subject tracker is missing from this installation. Reinstall QueskCut to follow subjects.";

// The SHA-256 of the subject tracker this build ships, 64 lower-case hexadecimal digits.
std::string_view subject_tracker_digest();

// Whether the file's digest is `expected` (letter case ignored); an unreadable file is not.
bool file_sha256_matches(const std::filesystem::path& file, std::string_view expected);
bool installed_tracker_matches(const std::filesystem::path& models_dir);

// The tracker in the models folder is the shipped one, copied there first when
// it is missing or another; errors: tracker_missing_text or the storage error's text.
Status check_subject_tracker(const std::filesystem::path& models_dir,
                             const std::optional<std::filesystem::path>& shipped);

}  // namespace quesk::following
