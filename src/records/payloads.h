#pragma once
// Records that travel between the native side and the front end without being
// stored in a project, and helpers that build or test JSON values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"
#include "records/asked_range.h"
#include "records/job_summary.h"
#include "records/project.h"

namespace quesk::records {

// ---- job queue --------------------------------------------------------------------

struct QueueStatus {
  std::optional<core::Uuid> running;
  std::vector<core::Uuid> waiting;  // next to run first

  friend bool operator==(const QueueStatus&, const QueueStatus&) = default;

  static const auto& record() {
    static const auto r = json::record<QueueStatus>("QueueStatus",  //
                                                    json::field("running", &QueueStatus::running),
                                                    json::field("waiting", &QueueStatus::waiting));
    return r;
  }
};

// Appends the compact form; it cannot fail.
void serialize_queue_status(const QueueStatus& status, std::string& out);

// ---- project lists ------------------------------------------------------------------

struct ProjectRow {
  core::Uuid id;
  std::string name;
  std::uint64_t created_at_ms = 0;
  std::string preset;
  std::optional<std::string> source_site;
  std::optional<std::string> source_url;
  std::uint64_t clips_count = 0;
  std::optional<std::filesystem::path> cover_path;
  JobSummary job;

  friend bool operator==(const ProjectRow&, const ProjectRow&) = default;

  static const auto& record() {
    using R = ProjectRow;
    static const auto r = json::record<R>(
        "ProjectRow",  //
        json::field("id", &R::id), json::field("name", &R::name), json::field("created_at_ms", &R::created_at_ms),
        json::field("preset", &R::preset), json::field("source_site", &R::source_site),
        json::field("source_url", &R::source_url), json::field("clips_count", &R::clips_count),
        json::field("cover_path", &R::cover_path), json::field("job", &R::job));
    return r;
  }
};

// The row that stands for the project in lists; its cover is the poster, else
// the first clip cover.
ProjectRow project_row(const Project& project);
// Appends the rows as one compact array; fails only on a path that is not valid UTF-8.
Status serialize_project_rows(const std::vector<ProjectRow>& rows, std::string& out);

// ---- account ------------------------------------------------------------------------

struct Account {
  std::string name;
  std::string email;

  friend bool operator==(const Account&, const Account&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Account>("Account",  //
                              json::field("name", &Account::name), json::field("email", &Account::email));
    return r;
  }
};

// Writes the member `account` of the account status: null when no account is known.
void field_account(json::Writer& writer, const std::optional<Account>& account);

// ---- subject tracking ask -------------------------------------------------------------
// These records refuse members they do not know: a misspelt key must not pass
// as a missing optional one.

// A box drawn around a subject, in fractions of the picture.
struct AskedAnchor {
  std::uint64_t source_ms = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool corrected = false;  // drawn to correct a subject the clip already follows

  friend bool operator==(const AskedAnchor&, const AskedAnchor&) = default;

  static const auto& record() {
    using A = AskedAnchor;
    static const auto r = json::strict_record<A>("AskedAnchor",  //
                                                 json::field("source_ms", &A::source_ms), json::field("x", &A::x),
                                                 json::field("y", &A::y), json::field("width", &A::width),
                                                 json::field("height", &A::height),
                                                 json::field("corrected", &A::corrected).or_value(false));
    return r;
  }
};

struct AskedTarget {
  std::string kind;  // "person", "animal", "ball" or "object" from the front end; any text reads
  std::vector<AskedAnchor> anchors;

  friend bool operator==(const AskedTarget&, const AskedTarget&) = default;

  static const auto& record() {
    static const auto r = json::strict_record<AskedTarget>("AskedTarget",  //
                                                           json::field("kind", &AskedTarget::kind),
                                                           json::field("anchors", &AskedTarget::anchors));
    return r;
  }
};

struct TrackingAsk {
  AskedRange range;
  std::vector<AskedTarget> targets;

  friend bool operator==(const TrackingAsk&, const TrackingAsk&) = default;

  static const auto& record() {
    static const auto r = json::strict_record<TrackingAsk>("TrackingAsk",  //
                                                           json::field("range", &TrackingAsk::range),
                                                           json::field("targets", &TrackingAsk::targets));
    return r;
  }
};

Result<std::vector<AskedTarget>> read_asked_targets(const json::Value& value);
Result<std::vector<AskedAnchor>> read_asked_anchors(const json::Value& value);

// ---- JSON value helpers -----------------------------------------------------------------

// True when a folder other than `id` is already named `wanted`, compared after
// Unicode lowercasing. A folder without a text name counts as named "".
bool media_folder_name_taken(std::span<const json::Value> folders, std::string_view id, std::string_view wanted);

// Member builders: each puts one member into the object being built, replacing
// a member of the same name.
void value_map_field_string(json::Value& object, std::string_view name, std::string_view text);
void value_map_field_opt_string(json::Value& object, std::string_view name, const std::optional<std::string>& text);
// Fails with "path contains invalid UTF-8 characters" and inserts nothing when
// the path's text is not valid UTF-8.
Status value_map_field_path(json::Value& object, std::string_view name, const std::filesystem::path& path);
void value_map_field_opt_u32(json::Value& object, std::string_view name, std::optional<std::uint32_t> value);
void value_map_field_opt_u64(json::Value& object, std::string_view name, std::optional<std::uint64_t> value);
void value_map_field_u64(json::Value& object, std::string_view name, std::uint64_t value);
// `frame_rate`: null when absent or not finite.
void value_map_field_frame_rate(json::Value& object, std::optional<double> frame_rate);
// `peaks`: a number per peak, null for one that is not finite.
void value_map_field_peaks(json::Value& object, std::span<const double> peaks);
// `beats_ms`.
void value_map_field_beats(json::Value& object, std::span<const std::uint64_t> beats_ms);
// `custom_threads`.
void value_map_field_custom_threads(json::Value& object, std::uint64_t threads);

}  // namespace quesk::records
