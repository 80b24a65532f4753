/*
 * Runs one sync with the account service: pending projects are pushed first, then the change feed
 * is read page by page and applied to the projects on disk. sync_now supplies the session and the
 * stored cursor, run_sync_pass drives a Pass, and the new cursor is stored after a pass that
 * succeeds. A failed pass therefore starts again from the old cursor, and changes already applied
 * are skipped when they are met again. A project the site refuses is marked failed without ending
 * the pass, whereas a network or storage failure ends it.
 */
#include "core/clock.h"
#include "core/log.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"
#include "sync/sync.h"

namespace quesk::sync {

namespace fs = std::filesystem;
namespace http = core::http;

namespace {

constexpr std::string_view log_target = "quesk_desktop::sync";
constexpr const char* deleted_on_site_text = "Deleted on the site, so this is no longer synced.";

bool succeeded(long status) { return status >= 200 && status <= 299; }

// As an HTML form encodes a value: "+" for a space, letters, digits and *-._ kept.
std::string form_encoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // isalnum is undefined for negative values, and the hex lookup needs a byte from 0 to 255. A
    // ":" is 58, or 3A in hex, and goes out as "%3A".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

// Takes the "message" text from a JSON object. A body that is not JSON, or has no such text, gives
// the fixed words instead, so the caller has a sentence to show either way.
std::string refusal_message(std::string_view body) {
  auto value = json::parse_value(body);
  if (value && value->is_object()) {
    const auto message = value->find("message");
    if (message != value->end() && message->is_string()) return message->get<std::string>();
  }
  return "it did not say why";
}

// The body of a 2xx answer, or the failure its status stands for.
SiteResult<std::string> read_sync_answer(Result<http::Response> response) {
  if (!response) return SiteError{SiteError::Kind::Unreachable, response.error()};
  if (succeeded(response->status)) return std::move(response->body);
  // The kind chosen here steers push: Withdrawn, Declined and ProjectRefused mark the one project
  // failed, while Status ends the pass and leaves the project pending.
  switch (response->status) {
    case 401:
    case 403:
      return SiteError{SiteError::Kind::Withdrawn};
    case 402:
      return SiteError{SiteError::Kind::Declined, refusal_message(response->body)};
    case 409:
    case 422:
      return SiteError{SiteError::Kind::ProjectRefused, refusal_message(response->body)};
    default:
      return SiteError{SiteError::Kind::Status, {}, static_cast<std::uint16_t>(response->status)};
  }
}

SiteError storage(std::string text) { return {SiteError::Kind::Storage, std::move(text)}; }

// Holds what the requests and record changes of one pass share. The members are references, so the
// client, the credentials and the projects path must outlive it.
class Pass {
 public:
  Pass(const SyncClient& sync, http::Client& client, const fs::path& projects)
      : sync_(sync), client_(client), projects_(projects) {}

  // Fills in the settings common to both kinds of request, so callers give just the address and,
  // for a push, the method and body.
  SiteResult<std::string> send(http::Request request) {
    request.reach = http::Reach::https_or_loopback;
    request.user_agent = auth::user_agent;
    request.accept = "*/*";
    request.total_timeout = sync_.road.sync_limit;
    request.headers.push_back({"authorization", "Bearer " + sync_.credentials.token, true});
    return read_sync_answer(client_.send(request));
  }

  // Changes this pass's own members of the record as it is now on disk, so
  // that a job, an edit or a verdict saved meanwhile survives.
  SiteResult<void> update(const core::Uuid& id, const std::function<void(records::Project&)>& change) {
    auto saved = repository::update_project(projects_, id, [&](records::Project& project) -> Status {
      change(project);
      return {};
    });
    if (!saved) return storage(saved.error());
    return {};
  }

  // Pushes one pending project; a failure that ends the pass is answered.
  SiteResult<void> push(const records::Project& project, SyncReport& report) {
    auto answer = send({.method = "POST",
                        .url = sync_.credentials.host + "/api/desktop/projects",
                        .json_body = json::write_value(serialize_sync_project_record(project))});
    // Clip media goes up once the site has accepted the record. An upload failure does not undo
    // the push: the project still becomes synced and is counted, with the failure kept in
    // last_error.
    if (answer) {
      std::optional<std::string> upload_failure;
      if (project.uploads_clips) {
        if (auto sent = upload::upload_clip_media(sync_, project); !sent) {
          upload_failure = sent.error().display();
          core::log_warn(log_target, "a clip did not go up",
                         {{"error", *upload_failure}, {"id", project.id.to_string()}});
        }
      }
      const std::uint64_t pushed_at = core::now_ms();
      ++report.pushed;
      return update(project.id, [&](records::Project& now) {
        now.sync.state = records::SyncState::synced;
        now.sync.last_pushed_at_ms = pushed_at;
        if (upload_failure) now.sync.last_error = upload_failure;
      });
    }
    const SiteError& failure = answer.error();
    const std::string sentence = failure.display();
    // The project keeps its pending state here, so the next pass sends it again. If even the error
    // text cannot be saved, the storage failure is answered instead.
    if (failure.kind == SiteError::Kind::Unreachable || failure.kind == SiteError::Kind::Status) {
      if (auto saved = update(project.id, [&](records::Project& now) { now.sync.last_error = sentence; }); !saved) {
        return saved;
      }
      return failure;
    }
    // The pass goes on to the next project after a refusal. With several refusals, the report
    // keeps the sentence of the last one. A failed project is no longer pending, so later passes
    // skip it while it stays in that state.
    report.failure = sentence;
    return update(project.id, [&](records::Project& now) {
      now.sync.state = records::SyncState::failed;
      now.sync.last_error = sentence;
    });
  }

  // Applies one feed page; false when the page asks for no other.
  SiteResult<bool> apply(const ChangeFeed& page, SyncReport& report) {
    for (const RemoteProject& remote : page.projects) {
      auto local = repository::load_project(projects_, remote.uuid);
      // A trial run on the loaded copy: a count of 0 means nothing to change, and no write is
      // made. Otherwise the change is applied afresh inside update, to the record as it then
      // stands on disk. Projects that do not load here are passed over.
      if (!local || apply_remote_clip_changes(*local, remote) == 0) continue;
      if (auto saved = update(remote.uuid, [&](records::Project& now) { apply_remote_clip_changes(now, remote); });
          !saved) {
        return saved.error();
      }
      // Counts projects, not clips: three changed clips in one project add 1.
      ++report.verdicts_applied;
    }
    for (const core::Uuid& id : page.deleted) {
      auto local = repository::load_project(projects_, id);
      // A project already local is left alone, so meeting the same deletion twice neither rewrites
      // it nor counts it again.
      if (!local || local->sync.state == records::SyncState::local) continue;
      if (auto saved = update(id,
                              [](records::Project& now) {
                                now.sync.state = records::SyncState::local;
                                now.sync.last_error = deleted_on_site_text;
                              });
          !saved) {
        return saved.error();
      }
      ++report.detached;
    }
    // An empty page ends the reading even if it claims more, so a feed with nothing to give cannot
    // keep the loop asking.
    return page.more && !(page.projects.empty() && page.deleted.empty());
  }

 private:
  const SyncClient& sync_;
  http::Client& client_;
  const fs::path& projects_;
};

}  // namespace

Result<ChangeFeed> read_change_feed(std::string_view body) { return json::read_from_bytes<ChangeFeed>(body); }

// Puts "&" before each member but the first. A since of "2024-01-02T03:04:05.000Z" with an after
// of 7 gives "since=2024-01-02T03%3A04%3A05.000Z&after=7". Numbers need no encoding, being digits
// and perhaps a minus.
std::string cursor_query(const FeedCursor& cursor) {
  std::string query;
  const auto add = [&query](const char* name, const std::string& value) {
    if (!query.empty()) query += '&';
    query += name;
    query += '=';
    query += value;
  };
  if (cursor.since) add("since", form_encoded(*cursor.since));
  if (cursor.after) add("after", std::to_string(*cursor.after));
  if (cursor.deleted_since) add("deleted_since", form_encoded(*cursor.deleted_since));
  if (cursor.deleted_after) add("deleted_after", std::to_string(*cursor.deleted_after));
  return query;
}

SiteResult<std::pair<SyncReport, FeedCursor>> run_sync_pass(const FeedCursor& cursor, const SyncClient& sync,
                                                            const fs::path& projects) {
  // Comes before the client is made and the projects are listed, so an unpaired device does no
  // work at all.
  if (sync.credentials.token.empty() || !upload::pairable_host(sync.credentials.host)) {
    return SiteError{SiteError::Kind::NotPaired};
  }
  auto client = http::Client::create(sync.road.client);
  if (!client) return SiteError{SiteError::Kind::Unreachable, client.error()};
  Pass pass(sync, *client, projects);
  SyncReport report;
  auto library = repository::list_project_folders(projects);
  if (!library) return storage(library.error().display());
  for (const auto& project : *library) {
    if (project.sync.state != records::SyncState::pending) continue;
    if (auto pushed = pass.push(project, report); !pushed) return pushed.error();
  }

  FeedCursor current = cursor;
  // The limit bounds one pass. If it is reached with more to read, the cursor of the last applied
  // page is returned and the next pass carries on from there.
  for (int page_number = 0; page_number < max_feed_pages; ++page_number) {
    const std::string query = cursor_query(current);
    auto body = pass.send({.url = sync.credentials.host + "/api/desktop/changes" + (query.empty() ? "" : "?" + query)});
    if (!body) return body.error();
    auto page = read_change_feed(*body);
    if (!page) return SiteError{SiteError::Kind::ProjectRefused, page.error()};
    auto more = pass.apply(*page, report);
    if (!more) return more.error();
    // Moves on after the page has been applied in full.
    current = page->cursor;
    if (!*more) break;
  }
  return std::pair{std::move(report), std::move(current)};
}

Result<SyncReport> sync_now(SyncContext& context) {
  const auto session = auth::read_session_file(context.session_file);
  const FeedCursor cursor = context.state.cursor.get();
  // The pass finishes before sync_error is taken, so the slow network work does not hold up others
  // who read that error.
  auto outcome = session ? run_sync_pass(cursor, {session->credentials, context.edition.road}, context.projects)
                         : SiteResult<std::pair<SyncReport, FeedCursor>>(SiteError{SiteError::Kind::NotPaired});
  // The last error is held while the outcome is recorded and the page told.
  return context.account.sync_error.with([&](std::optional<std::string>& sync_error) -> Result<SyncReport> {
    // On failure the cursor and the last synced time stay as they were, and no event is sent.
    if (!outcome) {
      sync_error = outcome.error().display();
      return Error{*sync_error};
    }
    auto& [report, next_cursor] = *outcome;
    // A refused project shows up as the last error even though the pass as a whole succeeded.
    sync_error = report.failure;
    context.state.cursor.set(next_cursor);
    context.state.last_synced_at_ms.set(core::now_ms());
    core::emit(context.events, sync_finished, report);
    return report;
  });
}

}  // namespace quesk::sync
