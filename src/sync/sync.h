#pragma once
// One sync pass: push every pending project (with its clip files when it asks
// for that), then read the change feed page by page and apply the verdicts,
// edits and deletions made on the site. `sync_now` runs it and keeps what it
// learns in the application state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "auth/account.h"
#include "core/event_sink.h"
#include "core/json.h"
#include "records/project.h"
#include "sync/feed.h"
#include "upload/upload.h"

namespace quesk::sync {

using upload::SiteError;
using upload::SiteResult;
using upload::SyncClient;

struct SyncReport {
  std::uint64_t pushed = 0;
  std::uint64_t verdicts_applied = 0;
  std::uint64_t detached = 0;
  std::optional<std::string> failure;

  friend bool operator==(const SyncReport&, const SyncReport&) = default;

  static const auto& record() {
    using R = SyncReport;
    static const auto r =
        json::record<R>("SyncReport",  //
                        json::field("pushed", &R::pushed), json::field("verdicts_applied", &R::verdicts_applied),
                        json::field("detached", &R::detached), json::field("failure", &R::failure));
    return r;
  }
};

inline constexpr core::PageEvent<SyncReport> sync_finished{"sync:finished"};

// The sync members of the application state; never written to disk.
struct SyncState {
  auth::Guarded<FeedCursor> cursor;
  auth::Guarded<std::optional<std::uint64_t>> last_synced_at_ms;
};

// The body of a push: every object's members in name order, times as date-time text.
json::Value serialize_sync_project_record(const records::Project& project);

// Carries the site's verdicts and edits into the clips of the same rank,
// the newer side winning; answers how many steps changed a clip.
std::uint64_t apply_remote_clip_changes(records::Project& project, const RemoteProject& remote);

inline constexpr int max_feed_pages = 100;

// One pass over the projects folder; the report and the cursor to continue from.
SiteResult<std::pair<SyncReport, FeedCursor>> run_sync_pass(const FeedCursor& cursor, const SyncClient& client,
                                                            const std::filesystem::path& projects);

struct SyncContext {
  std::filesystem::path session_file;
  auth::AccountState& account;  // holds the last sync failure
  SyncState& state;
  std::filesystem::path projects;
  core::EventSink events;
  auth::Edition edition;
};

// The account step of `sync_now`: runs a pass with the stored session, records
// its outcome and tells the page; the failure's sentence is kept as the last error.
Result<SyncReport> sync_now(SyncContext& context);

}  // namespace quesk::sync
