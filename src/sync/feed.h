#pragma once
// The account service's change feed: remote projects with their clips as the
// site holds them, projects deleted there, and the place to continue from.
// Only ever read, straight from the answer's text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/uuid.h"
#include "records/clip.h"

namespace quesk::sync {

struct RemoteClip {
  std::uint64_t rank = 0;
  std::optional<records::ClipVerdict> verdict;
  std::optional<std::string> verdict_at;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<std::string> hashtags;
  std::optional<std::string> edited_at;

  friend bool operator==(const RemoteClip&, const RemoteClip&) = default;

  // verdict and verdict_at may be left out of an object, never off the array form.
  static const auto& record() {
    using C = RemoteClip;
    static const auto r = json::record<C>(
        "RemoteClip",  //
        json::field<json::UsizeCodec>("rank", &C::rank), json::field("verdict", &C::verdict),
        json::field("verdict_at", &C::verdict_at), json::field("title", &C::title).or_default(),
        json::field("description", &C::description).or_default(), json::field("hashtags", &C::hashtags).or_default(),
        json::field("edited_at", &C::edited_at).or_default());
    return r;
  }
};

struct RemoteProject {
  core::Uuid uuid;
  std::vector<RemoteClip> clips;

  static const auto& record() {
    static const auto r = json::record<RemoteProject>("RemoteProject", json::field("uuid", &RemoteProject::uuid),
                                                      json::field("clips", &RemoteProject::clips).or_default());
    return r;
  }
};

// Held exactly as read and sent back as the next changes query.
struct FeedCursor {
  std::optional<std::string> since;
  std::optional<std::int64_t> after;
  std::optional<std::string> deleted_since;
  std::optional<std::int64_t> deleted_after;

  friend bool operator==(const FeedCursor&, const FeedCursor&) = default;

  static const auto& record() {
    using F = FeedCursor;
    static const auto r = json::record<F>("FeedCursor",  //
                                          json::field("since", &F::since), json::field("after", &F::after),
                                          json::field("deleted_since", &F::deleted_since),
                                          json::field("deleted_after", &F::deleted_after));
    return r;
  }
};

struct ChangeFeed {
  std::vector<RemoteProject> projects;
  std::vector<core::Uuid> deleted;
  FeedCursor cursor;
  bool more = false;
  std::string now;  // read, and used for nothing

  static const auto& record() {
    using F = ChangeFeed;
    static const auto r = json::record<F>("ChangeFeed",  //
                                          json::field("projects", &F::projects), json::field("deleted", &F::deleted),
                                          json::field("cursor", &F::cursor).or_default(),
                                          json::field("more", &F::more).or_value(false), json::field("now", &F::now));
    return r;
  }
};

// One feed page from the answer's bytes, or the JSON reader's message.
Result<ChangeFeed> read_change_feed(std::string_view body);

// The query of a changes request: the cursor's present members, form-urlencoded
// ("+" for a space), joined by "&"; empty for the empty cursor.
std::string cursor_query(const FeedCursor& cursor);

}  // namespace quesk::sync
