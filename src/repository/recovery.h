#pragma once
// Recovery points: the record, its kept copy and its checkpoints as states a
// user can go back to, and copies of a record saved where the app never
// touches them again. The handlers take typed arguments for the command
// dispatcher and answer the value the command answers.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"
#include "records/job_state.h"
#include "records/project.h"

namespace quesk::repository {

enum class RecoveryKind { current, backup, checkpoint };

constexpr std::array<std::string_view, 3> enum_names(RecoveryKind) { return {"current", "backup", "checkpoint"}; }
constexpr std::string_view enum_type_name(RecoveryKind) { return "RecoveryKind"; }

struct RecoveryPoint {
  RecoveryKind kind = RecoveryKind::current;
  std::uint64_t at_ms = 0;  // the checkpoint's time, else the file's last-modified time
  std::string name;
  std::uint64_t clips = 0;
  records::JobState job = records::JobState::queued;

  friend bool operator==(const RecoveryPoint&, const RecoveryPoint&) = default;

  static const auto& record() {
    using P = RecoveryPoint;
    static const auto r =
        json::record<P>("RecoveryPoint",  //
                        json::field("kind", &P::kind), json::field("at_ms", &P::at_ms), json::field("name", &P::name),
                        json::field("clips", &P::clips), json::field("job", &P::job));
    return r;
  }
};

// `recovery_points`: every file of the project that reads as this project's
// record, newest first, less the copies that would give nothing back (the same
// as the record, or taken while a run went on); an id without a project folder has none.
Result<std::vector<RecoveryPoint>> recovery_points(const std::filesystem::path& projects, const core::Uuid& id);

// `restore_recovery_point`: saves the kept copy or checkpoint of that time as
// the record and answers it; the caller sends "project:changed" with it. A job
// the copy shows as unfinished is settled as cancelled. Refused while the
// project runs or waits, and for a copy of another project.
Result<records::Project> restore_recovery_point(const std::filesystem::path& projects, const core::Uuid& id,
                                                std::uint64_t at_ms);

// `save_recovery_copy`: writes the record to "<app data>/copies/<name> <ms>.json"
// and answers that path.
Result<std::filesystem::path> save_recovery_copy(const std::filesystem::path& projects,
                                                 const std::filesystem::path& app_data, const core::Uuid& id);

}  // namespace quesk::repository
