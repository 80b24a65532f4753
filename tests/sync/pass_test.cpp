// One sync pass over a real projects folder against a scripted site on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "core/clock.h"
#include "http_server.h"
#include "project_fixture.h"
#include "repository/project_store.h"
#include "sync/moment.h"
#include "sync/sync.h"
#include "temp_folder.h"

namespace quesk::sync {
namespace {

namespace fs = std::filesystem;
using records::SyncState;
using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// Has no `more`, so a pass that gets it asks for no further page.
const char* const empty_page = R"({"projects":[],"deleted":[],"now":"n"})";

// Each test scripts the site with on(), plants records on disk, runs pass() and then looks at both
// sides: the saved records and the requests the server received.
class SyncPass : public testing::TempFolderTest {
 protected:
  SyncPass()
      : server_([this](const RecordedRequest& request) {
          // The answer is copied out under the lock and called after it is released, so a slow or
          // stalling one does not keep on() waiting.
          std::function<ScriptedAnswer(const RecordedRequest&)> answer;
          {
            const std::lock_guard lock(mutex_);
            // Looked up by path without the query, so one script serves all pages of the feed and
            // tells them apart by request.target.
            if (auto found = answers_.find(request.path()); found != answers_.end()) answer = found->second;
          }
          // A path no test has scripted answers 404.
          return answer ? answer(request) : ScriptedAnswer::text(404, "");
        }) {}

  // Takes the part after /api/desktop/ and replaces an earlier answer for the same path, which
  // lets a loop script a new answer for each case.
  void on(const std::string& path, std::function<ScriptedAnswer(const RecordedRequest&)> answer) {
    const std::lock_guard lock(mutex_);
    answers_["/api/desktop/" + path] = std::move(answer);
  }
  void on(const std::string& path, int status, std::string body) {
    on(path, [=](const RecordedRequest&) { return ScriptedAnswer::text(status, body); });
  }

  fs::path library() const { return root_ / "library"; }
  // The creation time also makes the name, and it decides the order of pushes, newest first. The
  // single clip has rank 1, the rank the feed pages in these tests refer to.
  records::Project plant(SyncState state, std::uint64_t created_at_ms = 1) {
    auto project = testing::named_project("p" + std::to_string(created_at_ms));
    project.created_at_ms = created_at_ms;
    project.sync.state = state;
    records::Clip clip;
    clip.rank = 1;
    project.clips = {clip};
    EXPECT_TRUE(repository::save_project_record(library(), project).ok());
    return project;
  }
  // Dereferences the result unchecked, so the id must belong to a project that was planted.
  records::Project load(const core::Uuid& id) { return *repository::load_project(library(), id); }

  // Without a host it goes to the scripted server. The result pairs the report with the cursor
  // from which the next pass would go on.
  SiteResult<std::pair<SyncReport, FeedCursor>> pass(const FeedCursor& cursor = {}, std::string token = "tok",
                                                     std::optional<std::string> host = std::nullopt) {
    return run_sync_pass(cursor, {{host.value_or(server_.origin()), std::move(token)}, road_}, library());
  }
  // Method and target in the order of arrival, so a test can also show that nothing else was sent.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) out.push_back(request.method + " " + request.target);
    return out;
  }

  // One second each, so that the test with a hanging site ends soon.
  auth::SiteRoad road_{.sync_limit = std::chrono::seconds(1), .upload_stall_limit = std::chrono::seconds(1)};
  std::mutex mutex_;
  std::map<std::string, std::function<ScriptedAnswer(const RecordedRequest&)>> answers_;
  // Declared last so that it is destroyed first: its handler uses mutex_ and answers_, which must
  // still exist while it can be called.
  HttpServer server_;
};

TEST_F(SyncPass, UnusableCredentialsSendNothing) {
  // Gives the pass something to push, so an empty request list can only come from the credentials.
  plant(SyncState::pending);
  // An empty token, a scheme other than http, an upper-case scheme and plain http to a site by
  // name all count as not paired.
  for (const auto& [token, host] : std::vector<std::pair<std::string, std::string>>{{"", server_.origin()},
                                                                                    {"tok", "ftp://site.test"},
                                                                                    {"tok", "HTTPS://site.test"},
                                                                                    {"tok", "http://site.test"}}) {
    auto outcome = pass({}, token, host);
    ASSERT_FALSE(outcome.ok()) << host;
    EXPECT_EQ(outcome.error().display(), "this machine is not paired with an account yet");
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(SyncPass, EachPushAnswerLeavesTheProjectWhereItBelongs) {
  // A refusal marks the project failed and the pass goes on to the feed. The text of a 402 is
  // shown as it is, while 409 and 422 get a prefix, and a body that is not JSON becomes "it did
  // not say why". A 500 leaves the project pending and ends the pass.
  const struct {
    int status;
    const char* body;
    SyncState state;
    std::optional<std::string> last_error;
    bool pass_fails;  // the pass ends at this push, the feed unread
  } cases[] = {
      {200, "not read", SyncState::synced, std::nullopt, false},
      {401, "", SyncState::failed, "this machine's access has been withdrawn; pair it again", false},
      {403, "", SyncState::failed, "this machine's access has been withdrawn; pair it again", false},
      {422, R"({"message":"Too long."})", SyncState::failed, "the site refused this project: Too long.", false},
      {409, "<html>", SyncState::failed, "the site refused this project: it did not say why", false},
      {402, R"({"message":"Out of credits."})", SyncState::failed, "Out of credits.", false},
      {500, "", SyncState::pending, "the site answered with 500", true},
  };
  on("changes", 200, empty_page);
  for (const auto& c : cases) {
    // The library and the request log start empty for each case, since the projects pushed and the
    // requests are checked exactly.
    fs::remove_all(library());
    server_.clear_requests();
    const auto project = plant(SyncState::pending);
    // Already synced, so it must not be sent; a second POST in the targets would show it.
    plant(SyncState::synced, 0);
    on("projects", c.status, c.body);
    // Taken before the pass, as the lower bound for last_pushed_at_ms.
    const auto before = core::now_ms();
    auto outcome = pass();
    const auto after = load(project.id);
    EXPECT_EQ(after.sync.state, c.state) << c.status;
    EXPECT_EQ(after.sync.last_error, c.last_error) << c.status;
    const std::vector<std::string> push{"POST /api/desktop/projects"};
    if (c.pass_fails) {
      ASSERT_FALSE(outcome.ok());
      // The same text must reach the caller and the saved record.
      EXPECT_EQ(outcome.error().display(), *c.last_error);
      EXPECT_EQ(targets(), push);
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << outcome.error().display();
    EXPECT_EQ(targets(), (std::vector<std::string>{push[0], "GET /api/desktop/changes"}));
    const SyncReport& report = outcome->first;
    EXPECT_EQ(report.pushed, c.state == SyncState::synced ? 1u : 0u) << c.status;
    EXPECT_EQ(report.failure, c.state == SyncState::failed ? c.last_error : std::nullopt) << c.status;
    if (c.state == SyncState::synced) {
      EXPECT_GE(after.sync.last_pushed_at_ms.value_or(0), before);
    }
  }
  // The log still holds the last case, the 500, whose only request is the push.
  const auto sent = server_.requests().at(0);
  EXPECT_EQ(sent.header("authorization"), "Bearer tok");
  EXPECT_EQ(sent.header("user-agent"), "quesk-desktop/1.0.1");
  EXPECT_EQ(sent.header("accept"), "*/*");
  EXPECT_EQ(sent.header("content-type"), "application/json");
}

TEST_F(SyncPass, TheLaterRefusalIsTheReportsFailureAndAChangeSavedMeanwhileSurvives) {
  const auto older = plant(SyncState::pending, 1);
  const auto newer = plant(SyncState::pending, 2);
  // Called while the pass waits for its answer, so the record on disk is newer than the one the
  // pass read. The failed state must be put onto that newer record; saving the earlier copy would
  // undo the rename.
  on("projects", [&](const RecordedRequest& request) {
    // Another writer saves a change while the push is under way.
    const auto id = json::parse_value(request.body).value()["uuid"].get<std::string>();
    EXPECT_TRUE(repository::update_project(library(), *core::Uuid::parse(id), [](records::Project& p) -> Status {
                  p.name = "renamed meanwhile";
                  return {};
                }).ok());
    return ScriptedAnswer::text(422, R"({"message":"Refused )" + id + R"("})");
  });
  on("changes", 200, empty_page);
  auto outcome = pass();
  ASSERT_TRUE(outcome.ok());
  // The scan lists the newest first.
  EXPECT_EQ(outcome->first.failure, "the site refused this project: Refused " + older.id.to_string());
  // Both were refused, so the first refusal did not keep the second project from being pushed.
  for (const auto& id : {older.id, newer.id}) {
    EXPECT_EQ(load(id).name, "renamed meanwhile");
    EXPECT_EQ(load(id).sync.state, SyncState::failed);
  }
}

TEST_F(SyncPass, AHangingSiteIsUnreachableWithTheRecordsIntact) {
  const auto project = plant(SyncState::pending);
  on("projects", [](const RecordedRequest&) {
    auto answer = ScriptedAnswer::text(200, "{}");
    answer.stall_after = 0;
    return answer;
  });
  // The fixture's one-second limits end the wait. No answer is not a refusal, so the project stays
  // pending for a later pass and only records the error.
  auto outcome = pass();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().kind, SiteError::Kind::Unreachable);
  const auto after = load(project.id);
  EXPECT_EQ(after.sync.state, SyncState::pending);
  EXPECT_EQ(after.sync.last_error, outcome.error().display());
}

TEST_F(SyncPass, AFeedThatDoesNotReadEndsThePassKeepingWhatWasSaved) {
  const auto project = plant(SyncState::synced);
  // Carries a verdict for the planted clip, and its cursor with `more` makes the pass ask again
  // with after=1, where the body under test is waiting.
  const std::string first_page = R"({"projects":[{"uuid":")" + project.id.to_string() +
                                 R"(","clips":[{"rank":1,"verdict":"rejected","verdict_at":")" + format_moment(5) +
                                 R"("}]}],"deleted":[],"cursor":{"after":1},"more":true,"now":"n"})";
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"", ""},
      {"{}", "missing field `projects`"},
      {R"({"projects":[],"deleted":[]})", "missing field `now`"},
      {R"({"projects":[{"uuid":"67e55044-10b1-426f-9247-bb680e5fe0c8","clips":[{"rank":-1}]}],"deleted":[],"now":"n"})",
       "invalid value"},
  };
  for (const auto& c : cases) {
    // Capturing `c` by reference works because the pass is over before the loop moves on, and the
    // next case replaces this answer.
    on("changes", [&](const RecordedRequest& request) {
      return request.target.ends_with("after=1") ? ScriptedAnswer::text(200, c.body)
                                                 : ScriptedAnswer::text(200, first_page);
    });
    auto outcome = pass();
    ASSERT_FALSE(outcome.ok()) << c.body;
    // An unreadable feed is reported with the same kind and prefix as a refused push.
    EXPECT_EQ(outcome.error().kind, SiteError::Kind::ProjectRefused);
    EXPECT_TRUE(outcome.error().display().starts_with("the site refused this project: ")) << outcome.error().display();
    EXPECT_NE(outcome.error().display().find(c.message), std::string::npos) << outcome.error().display();
    // The first page is saved before the second is read, so its verdict stays although the pass
    // fails.
    EXPECT_EQ(load(project.id).clips[0].verdict, records::ClipVerdict::rejected);
    EXPECT_TRUE(repository::read_record_at(repository::project_record_path(library(), project.id)).ok());
  }
}

TEST_F(SyncPass, FeedPagesAppliedCountedAndBounded) {
  // One project for each way a feed entry can meet the library: deleted while synced, deleted
  // while local, and changed. The unknown id is both listed and deleted.
  const auto synced = plant(SyncState::synced, 1);
  const auto local = plant(SyncState::local, 2);
  const auto changed = plant(SyncState::synced, 3);
  const std::string unknown = "11111111-1111-4111-8111-111111111111";
  on("changes", [&](const RecordedRequest& request) {
    if (request.target == "/api/desktop/changes?after=42") {
      return ScriptedAnswer::text(200, R"({"projects":[{"uuid":")" + changed.id.to_string() +
                                           R"(","clips":[{"rank":1,"title":"New","edited_at":")" + format_moment(9) +
                                           R"("}]},{"uuid":")" + unknown + R"("}],"deleted":[")" +
                                           synced.id.to_string() + R"(",")" + local.id.to_string() + R"(",")" +
                                           unknown + R"("],"cursor":{"since":"s"},"more":true,"now":"n"})");
    }
    // An empty page ends the pass even though it says `more`; the two targets below prove that no
    // third request follows.
    return ScriptedAnswer::text(200, R"({"projects":[],"deleted":[],"cursor":{"since":"end"},"more":true,"now":"n"})");
  });
  auto outcome = pass({std::nullopt, 42, std::nullopt, std::nullopt});
  ASSERT_TRUE(outcome.ok()) << outcome.error().display();
  // Nothing was pushed. The two ones stand for the changed project and the synced one that was
  // deleted; the local project and the unknown id are not counted.
  EXPECT_EQ(outcome->first, (SyncReport{0, 1, 1, std::nullopt}));
  // Each page's cursor replaces the former one whole: after=42 is gone from the second request,
  // and only "end" is left here.
  EXPECT_EQ(outcome->second, (FeedCursor{"end", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"GET /api/desktop/changes?after=42", "GET /api/desktop/changes?since=s"}));
  EXPECT_EQ(load(changed.id).clips[0].title, "New");
  // A deletion on the site does not remove the project here, it only stops its syncing and says
  // why.
  EXPECT_EQ(load(synced.id).sync.state, SyncState::local);
  EXPECT_EQ(load(synced.id).sync.last_error, "Deleted on the site, so this is no longer synced.");
  // The missing backup serves as the sign that the local project's record was not written again.
  EXPECT_FALSE(fs::exists(repository::project_record_path(library(), local.id).string() + ".backup"));

  server_.clear_requests();
  // Never empty and without a cursor, so only the page limit can stop this pass, and reaching that
  // limit is still a success.
  on("changes", 200, R"({"projects":[],"deleted":["11111111-1111-4111-8111-111111111111"],"more":true,"now":"n"})");
  ASSERT_TRUE(pass().ok());
  EXPECT_EQ(server_.requests().size(), static_cast<std::size_t>(max_feed_pages));
}

}  // namespace
}  // namespace quesk::sync
