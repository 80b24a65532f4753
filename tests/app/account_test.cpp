// The account commands through the dispatcher: this edition's answers, and the
// online road against a scripted account site on 127.0.0.1.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/setup.h"
#include "auth/session.h"
#include "core/clock.h"
#include "core/log.h"
#include "http_server.h"
#include "project_fixture.h"
#include "repository/project_store.h"
#include "temp_folder.h"

namespace quesk::app {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// Replies are compared as whole strings: call_async puts "ok:" or "error:" in front of the body,
// so one literal checks both the outcome and the exact text, key order included.
constexpr const char* unavailable = "error:Account synchronization is unavailable in Offline Edition.";
constexpr const char* signed_out = R"(ok:{"host":"","account":null,"entitlement":null,"signed_in":false})";

const json::Value none = json::Value::object();

// An account site whose answers each test sets per path; every request is recorded.
class Site {
 public:
  using Answer = std::function<ScriptedAnswer(const RecordedRequest&)>;

  // The answer is copied out under the lock and run after the lock is released. An answer may
  // block, as in the late-poll and slow-refresh tests, and on() and the lookups of other requests
  // must still get through meanwhile. A path with no answer set gets a 404 with an empty body.
  Site()
      : server_([this](const RecordedRequest& request) {
          Answer answer;
          {
            const std::lock_guard lock(mutex_);
            const auto found = answers_.find(request.path());
            if (found != answers_.end()) answer = found->second;
          }
          return answer ? answer(request) : ScriptedAnswer::text(404, "");
        }) {}

  // Replaces an earlier answer for the same path. A request that is already past its lookup keeps
  // the copy it took, so the change counts from the next request on.
  void on(const std::string& path, Answer answer) {
    const std::lock_guard lock(mutex_);
    answers_["/api/desktop/" + path] = std::move(answer);
  }
  void on(const std::string& path, int status, std::string body) {
    on(path, [=](const RecordedRequest&) { return ScriptedAnswer::text(status, body); });
  }
  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) out.push_back(request.method + " " + request.target);
    return out;
  }
  // Drops the recorded requests but leaves the answers in place, so a test can count the requests
  // of its next step alone.
  void forget() { server_.clear_requests(); }
  std::string origin() const { return server_.origin(); }

 private:
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  // Declared last because its handler uses mutex_ and answers_: both exist before the server is
  // built, and it is destroyed before them.
  HttpServer server_;
};

// Two tests splice this into an approval by skipping its first character: the text before it ends
// in a comma after the token, and account_answer + 1 goes on with "account" and brings the closing
// brace. It therefore has to begin with a bare "{".
const char* const account_answer =
    R"({"account":{"name":"Ada","email":"ada@site.test"},"subscription":{"status":"active","plan":"Pro","active":true,)"
    R"("balance":10,"reserved":1,"available":9,"used_this_cycle":3,"allocation":12}})";

// Public: the case tables arrange the site and the session through it.
class AccountCommands : public testing::TempFolderTest {
 public:
  // Has to run before the first call. The dispatcher is constructed together with the fixture,
  // while the surface is still empty, and the surface gets its commands on the last line here.
  void start(bool account_sync) {
    app_data = root_ / "app.quesk.desktop.offline";
    auto made = setup_app(app_data, root_ / "local", root_ / "program", job_wake, sink);
    ASSERT_TRUE(made.ok()) << made.error();
    setup = std::move(*made);
    auth::SiteRoad road{.site_limit = std::chrono::seconds(2),
                        .sync_limit = std::chrono::seconds(2),
                        .upload_stall_limit = std::chrono::seconds(2)};
    // Both callbacks do nothing and return a default Status, and reveal is left empty. What
    // differs between the tests is account_sync; the origin is that of the local site, so the
    // online commands talk to it.
    contexts.emplace(command_contexts(
        *setup.state, [](jobs::WorkGuard) { return Status{}; },
        {.grant = [](const fs::path&) { return Status{}; }, .reveal = {}}, offline_updates::built_in_update_settings(),
        auth::Edition{account_sync, site.origin(), road}));
    surface = command_surface(&*contexts);
  }

  // The reply holds the promise through a shared pointer, so it outlives this function when the
  // command answers later. A promise takes one value, so a second reply to the same command would
  // throw std::future_error.
  std::future<std::string> call_async(const std::string& name, const json::Value& args = none) {
    auto answer = std::make_shared<std::promise<std::string>>();
    shell::Reply reply([answer](shell::Answer a) { answer->set_value((a.ok ? "ok:" : "error:") + a.body); });
    EXPECT_TRUE(dispatcher.dispatch_command(name, args, reply));
    return answer->get_future();
  }
  // Blocks until the command has replied, without a time limit. A command whose answer the site
  // holds back needs call_async instead, or the test could not go on to release it.
  std::string call(const std::string& name, const json::Value& args = none) { return call_async(name, args).get(); }

  fs::path session_file() const { return app_data / "session.json"; }
  fs::path token_file() const { return app_data / "session.token"; }

  // A session as a sign-in would have stored it.
  void place_session(const std::string& host, const std::string& token = "the-token") {
    const auth::SessionLock lock;
    // The nine entitlement values stand in the order in which placed_status prints them, from
    // "active" and "Pro" through balance 10 and available 9 to checked_at_ms 77. Change one here
    // and that text has to follow.
    ASSERT_TRUE(auth::write_session_file(
                    lock, session_file(),
                    {{host, token}, {"Ada", "ada@site.test"}, {"active", "Pro", true, 10, 1, 9, 3, 12, 77}})
                    .ok());
  }
  std::string placed_status(const std::string& host) const {
    return R"(ok:{"host":")" + host +
           R"(","account":{"name":"Ada","email":"ada@site.test"},"entitlement":{"status":"active","plan":"Pro",)"
           R"("active":true,"balance":10,"reserved":1,"available":9,"used_this_cycle":3,"allocation":12,)"
           R"("checked_at_ms":77},"signed_in":true})";
  }

  // Returns a copy made under the lock, so a test can walk the list even if the sink appends from
  // another thread.
  std::vector<std::pair<std::string, std::string>> sent_events() {
    const std::lock_guard lock(events_mutex);
    return events;
  }

  Site site;
  fs::path app_data;
  jobs::WakeChannel job_wake;
  std::mutex events_mutex;
  std::vector<std::pair<std::string, std::string>> events;
  core::EventSink sink = [this](std::string_view name, std::string_view payload) {
    const std::lock_guard lock(events_mutex);
    events.emplace_back(name, payload);
    return Status{};
  };
  StartUp setup;
  std::optional<CommandContexts> contexts;
  command::Surface surface;
  // Two tests leave one command blocked on the site while they call another, so a single worker
  // would not be enough. Pool and dispatcher are declared after the state, contexts and surface
  // and are therefore destroyed before them.
  core::TaskPool pool{3};
  Dispatcher dispatcher{surface, pool};
};

// The session is placed first so that the four refused commands would have something to act on.
// The site's request list, the session file's text and the event list then show that they did
// nothing, while the commands that need no site still answer.
TEST_F(AccountCommands, ThisEditionAnswersThatSyncIsUnavailableAndTouchesNothing) {
  start(false);
  place_session(site.origin());
  const std::string file_before = testing::read_text(session_file());
  for (const char* command : {"start_browser_sign_in", "poll_browser_sign_in", "refresh_session", "sync_now"}) {
    EXPECT_EQ(call(command), unavailable) << command;
  }
  EXPECT_TRUE(site.requests().empty());
  EXPECT_EQ(testing::read_text(session_file()), file_before);
  EXPECT_TRUE(sent_events().empty());
  EXPECT_EQ(call("cancel_browser_sign_in"), "ok:null");
  EXPECT_EQ(call("session"), placed_status(site.origin()));
  EXPECT_EQ(call("sync_settings"),
            R"(ok:{"host":")" + site.origin() + R"(","paired":true,"last_synced_at_ms":null,"last_error":null})");
}

TEST_F(AccountCommands, SignOutTellsTheSiteWhenItCanAndRemovesTheSessionAlways) {
  start(false);
  const struct {
    const char* name;
    // Sets up one case and returns the origin whose site must receive the logout. An empty string
    // means that the scripted site must see no request at all.
    std::function<std::string(AccountCommands&)> arrange;  // the host sign-out should reach, or ""
  } cases[] = {
      {"a session of this site",
       [](AccountCommands& t) {
         t.site.on("logout", 204, "");
         t.place_session(t.site.origin());
         return t.site.origin();
       }},
      {"a site that fails",
       [](AccountCommands& t) {
         t.site.on("logout", 500, "{}");
         // The stored host ends in a slash here, yet the target checked below is still
         // "/api/desktop/logout", so the slash must not be doubled when the address is built. The
         // 500 answer must not keep the session from being removed.
         t.place_session(t.site.origin() + "/");
         return t.site.origin();
       }},
      {"a port nobody listens on",
       [](AccountCommands& t) {
         t.place_session("http://127.0.0.1:1");
         return std::string();
       }},
      {"plain http to another machine",
       [](AccountCommands& t) {
         // The scripted site could not see a request to this host in any case. What the case
         // proves is that sign-out still gives the signed-out status and deletes both files.
         t.place_session("http://site.test");
         return std::string();
       }},
      {"no session", [](AccountCommands&) { return std::string(); }},
      {"a host that is no address",
       [](AccountCommands& t) {
         t.place_session("mailto:me");
         return std::string();
       }},
  };
  for (const auto& c : cases) {
    // The cases share one fixture, so each round first drops the requests of the one before. The
    // sync error is set again as well, since the previous sign-out cleared it and the check below
    // would otherwise prove nothing.
    site.forget();
    setup.state->account().sync_error.set("the site answered with 500");
    const std::string reached = c.arrange(*this);
    EXPECT_EQ(call("sign_out"), signed_out) << c.name;
    EXPECT_FALSE(fs::exists(session_file())) << c.name;
    EXPECT_FALSE(fs::exists(token_file())) << c.name;
    EXPECT_EQ(setup.state->account().sync_error.get(), std::nullopt) << c.name;
    const auto sent = site.requests();
    if (reached.empty() || reached != site.origin()) {
      EXPECT_TRUE(sent.empty()) << c.name;
      continue;
    }
    // Exactly one request, also in the case that answers 500: a failed logout is not tried again.
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/api/desktop/logout");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer the-token");
    EXPECT_EQ(sent[0].header("user-agent"), "quesk-desktop/1.0.1");
    EXPECT_EQ(sent[0].header("accept"), "application/json");
    EXPECT_EQ(sent[0].body, "");
  }
}

TEST_F(AccountCommands, ASessionThatCannotBeDeletedStaysWithTheLastSyncError) {
  start(false);
  // Writing a file below session.json turns that path into a folder with content, which cannot be
  // removed like a file. The expected message is the Linux one, where 39 is the number for a
  // folder that is not empty.
  testing::write_text(session_file() / "held", "x");
  setup.state->account().sync_error.set("kept");
  EXPECT_EQ(call("sign_out"), "error:Directory not empty (os error 39)");
  EXPECT_TRUE(fs::exists(session_file() / "held"));
  EXPECT_EQ(setup.state->account().sync_error.get(), "kept");
}

// The approvals route answers approval n for the n-th start.
void serve_approvals(Site& site, std::uint64_t expires_in = 600) {
  // The answer is copied for each request, so the counter sits behind a shared pointer; a counter
  // held by value would start from 0 in each copy and give "a1" every time. It is atomic because
  // requests may be answered on different threads.
  auto count = std::make_shared<std::atomic<int>>(0);
  site.on("approvals", [count, expires_in](const RecordedRequest&) {
    const std::string n = std::to_string(++*count);
    return ScriptedAnswer::text(200, R"({"id":"a)" + n + R"(","secret":"s)" + n + R"(","code":"CODE-)" + n +
                                         R"(","approval_url":"https://site.test/approve","expires_in":)" +
                                         std::to_string(expires_in) + R"(,"interval":1})");
  });
}

TEST_F(AccountCommands, SignInByApprovalStoresTheSessionAndWakesTheWorker) {
  start(true);
  serve_approvals(site);
  const auto before = core::now_ms();
  const auto prompt = json::parse_value(call("start_browser_sign_in").substr(3)).value();
  EXPECT_EQ(prompt["code"], "CODE-1");
  EXPECT_EQ(prompt["approval_url"], "https://site.test/approve");
  // The site said an interval of 1, and the prompt is expected to raise it to 2. The expiry check
  // next to it turns 600 seconds into 600,000 ms, counted from a time read before the call, so the
  // bound holds however long the call takes.
  EXPECT_EQ(prompt["interval_seconds"], 2);
  EXPECT_GE(prompt["expires_at_ms"].get<std::uint64_t>(), before + 600'000);
  EXPECT_TRUE(json::parse_value(site.requests().at(0).body)->contains("device_name"));

  site.on("approvals/exchange", 200, R"({"status":"pending"})");
  EXPECT_EQ(call("poll_browser_sign_in"), R"(ok:{"status":"pending"})");
  // Being told to slow down is not a refusal: a 429 reads as pending, and even three in a row
  // leave the approval waiting.
  site.on("approvals/exchange", 429, "{}");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call("poll_browser_sign_in"), R"(ok:{"status":"pending"})");
  const auto exchanges = site.requests();
  EXPECT_EQ(exchanges.back().body, R"({"id":"a1","secret":"s1"})");

  // A 403 ends the approval and passes on the site's own message. The poll after it finds nothing
  // waiting, which shows that the approval was dropped.
  site.on("approvals/exchange", 403, R"({"message":"Denied on the site."})");
  EXPECT_EQ(call("poll_browser_sign_in"), "error:Denied on the site.");
  EXPECT_EQ(call("poll_browser_sign_in"), "error:No sign-in is waiting. Start again.");

  // This is the second approval, a2, and it is cancelled. The one started after it is therefore
  // a3, the id expected in the last exchange body.
  ASSERT_EQ(call("start_browser_sign_in").rfind("ok:", 0), 0u);
  EXPECT_EQ(call("cancel_browser_sign_in"), "ok:null");
  EXPECT_EQ(call("poll_browser_sign_in"), "error:No sign-in is waiting. Start again.");

  ASSERT_EQ(call("start_browser_sign_in").rfind("ok:", 0), 0u);
  setup.state->account().sync_error.set("an old failure");
  // Empties the channel of earlier wake-ups. A deadline of now means no waiting, so the loop ends
  // at the first empty read, and the message awaited further down must come from the sign-in
  // itself.
  while (job_wake.receive_until(std::chrono::steady_clock::now()).message) {
  }
  // The token has a space on each side, and the token file is expected to hold it trimmed, as
  // "fresh-token".
  site.on("approvals/exchange", 200,
          std::string(R"({"status":"approved","token":" fresh-token ",)") + (account_answer + 1));
  const std::string signed_in = call("poll_browser_sign_in");
  const std::string status = call("session");
  EXPECT_EQ(signed_in, R"(ok:{"status":"signed-in","session":)" + status.substr(3) + "}");
  EXPECT_NE(status.find(R"("host":")" + site.origin() + R"(","account":{"name":"Ada")"), std::string::npos) << status;
  EXPECT_EQ(site.requests().back().body, R"({"id":"a3","secret":"s3"})");
  EXPECT_EQ(testing::read_text(token_file()), "fresh-token");
  EXPECT_EQ(setup.state->account().sync_error.get(), std::nullopt);
  EXPECT_TRUE(job_wake.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(5)).message);
  EXPECT_EQ(call("poll_browser_sign_in"), "error:No sign-in is waiting. Start again.");
}

TEST_F(AccountCommands, ALatePollOfAnOlderApprovalLeavesTheNewerOne) {
  start(true);
  serve_approvals(site);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Only the exchange that names a1 is held until the release, and then refused; other approvals
  // get pending at once. The future is a shared one because the answer is copied for each request.
  site.on("approvals/exchange", [released](const RecordedRequest& request) {
    if (request.body.find("\"a1\"") != std::string::npos) {
      released.wait();
      return ScriptedAnswer::text(403, R"({"message":"That code lapsed."})");
    }
    return ScriptedAnswer::text(200, R"({"status":"pending"})");
  });
  ASSERT_EQ(call("start_browser_sign_in").rfind("ok:", 0), 0u);
  auto late = call_async("poll_browser_sign_in");
  // The old approval's exchange is under way before the new start.
  for (int i = 0; i < 500 && site.requests().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // One request for the start and one for the held exchange. Without this check the second start
  // could come first, and the late poll would then pick up a2 instead of a1.
  ASSERT_EQ(site.requests().size(), 2u);
  ASSERT_EQ(call("start_browser_sign_in").rfind("ok:", 0), 0u);
  release.set_value();
  EXPECT_EQ(late.get(), "error:That code lapsed.");
  // The refusal of a1 went to the poll that had asked for it. It must not clear the approval that
  // replaced a1 in the meantime, so this poll still sends a2 and s2.
  EXPECT_EQ(call("poll_browser_sign_in"), R"(ok:{"status":"pending"})");
  EXPECT_EQ(site.requests().back().body, R"({"id":"a2","secret":"s2"})");
}

TEST_F(AccountCommands, AnApprovalPastItsTimeEndsWithoutAskingTheSite) {
  start(true);
  // A lifetime of 0 seconds has run out by the time of the first poll. That poll reports the
  // expiry and drops the approval, so the second one finds nothing waiting.
  serve_approvals(site, 0);
  ASSERT_EQ(call("start_browser_sign_in").rfind("ok:", 0), 0u);
  site.forget();
  EXPECT_EQ(call("poll_browser_sign_in"), "error:That approval code has expired. Start again.");
  EXPECT_TRUE(site.requests().empty());
  EXPECT_EQ(call("poll_browser_sign_in"), "error:No sign-in is waiting. Start again.");
}

TEST_F(AccountCommands, RefreshActsOnlyOnWhatTheSiteSaid) {
  start(true);
  EXPECT_EQ(call("refresh_session"), signed_out);

  place_session(site.origin());
  site.on("me", 503, "");
  // A 503 says nothing about the account, so the stored status comes back unchanged, still with
  // checked_at_ms 77, and the session stays.
  EXPECT_EQ(call("refresh_session"), placed_status(site.origin()));
  EXPECT_EQ(call("session"), placed_status(site.origin()));
  EXPECT_EQ(site.requests().back().header("authorization"), "Bearer the-token");

  site.on("me", 200, R"({"account":{"name":"Ada L.","email":"ada@site.test"},"subscription":null})");
  const auto refreshed = json::parse_value(call("refresh_session").substr(3)).value();
  EXPECT_EQ(refreshed["account"]["name"], "Ada L.");
  auto entitlement = refreshed["entitlement"];
  EXPECT_GE(entitlement["checked_at_ms"].get<std::uint64_t>(), 77u);
  // This time comes from the clock and cannot be compared as text. What is left shows how a null
  // subscription reads: status "none", no plan, and zero for each amount. The keys are in
  // alphabetical order here, unlike in the raw reply.
  entitlement.erase("checked_at_ms");
  EXPECT_EQ(json::write_value(entitlement),
            R"({"active":false,"allocation":0,"available":0,"balance":0,"plan":null,"reserved":0,"status":"none",)"
            R"("used_this_cycle":0})");
  EXPECT_EQ(testing::read_text(token_file()), "the-token");

  // A 401, unlike the 503 above, is a verdict on the session: both files go, and the site's
  // message becomes the error.
  site.on("me", 401, R"({"message":"This machine was removed."})");
  EXPECT_EQ(call("refresh_session"), "error:This machine was removed.");
  EXPECT_FALSE(fs::exists(session_file()));
  EXPECT_FALSE(fs::exists(token_file()));
}

TEST_F(AccountCommands, ASignOutDuringASlowRefreshStaysSignedOut) {
  start(true);
  place_session(site.origin());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  site.on("me", [released](const RecordedRequest&) {
    released.wait();
    return ScriptedAnswer::text(200, account_answer);
  });
  site.on("logout", 204, "");
  auto refresh = call_async("refresh_session");
  for (int i = 0; i < 500 && site.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The refresh has reached the site, so it had already read the session when the sign-out starts.
  // The 200 that is released afterwards carries a full account, which must not be written back.
  ASSERT_EQ(site.requests().size(), 1u);
  EXPECT_EQ(call("sign_out"), signed_out);
  release.set_value();
  EXPECT_EQ(refresh.get(), signed_out);
  EXPECT_FALSE(fs::exists(session_file()));
  EXPECT_FALSE(fs::exists(token_file()));
}

TEST_F(AccountCommands, SyncNowRecordsThePassAndTellsThePage) {
  start(true);
  place_session(site.origin());
  auto project = testing::named_project("Pending");
  project.sync.state = records::SyncState::pending;
  ASSERT_TRUE(repository::save_project_record(app_data / "library", project).ok());
  site.on("projects", 200, "{}");
  // The cursor is kept and sent with the next pull: {"after":42,"since":"a b"} becomes
  // "?since=a+b&after=42", with the space written as a plus. The first pull has no cursor yet and
  // so goes out without a query.
  site.on("changes", 200, R"({"projects":[],"deleted":[],"cursor":{"after":42,"since":"a b"},"now":"x"})");

  setup.state->account().sync_error.set("an old failure");
  const auto before = core::now_ms();
  const std::string answer = call("sync_now");
  EXPECT_EQ(answer, R"(ok:{"pushed":1,"verdicts_applied":0,"detached":0,"failure":null})");
  const auto sent = sent_events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "sync:finished");
  EXPECT_EQ("ok:" + sent[0].second, answer);
  const auto settings = json::parse_value(call("sync_settings").substr(3)).value();
  EXPECT_GE(settings["last_synced_at_ms"].get<std::uint64_t>(), before);
  EXPECT_TRUE(settings["last_error"].is_null());
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"POST /api/desktop/projects", "GET /api/desktop/changes"}));

  // A failure keeps the cursor and the time, sends no event and is kept as the last error.
  site.forget();
  site.on("changes", 500, "");
  EXPECT_EQ(call("sync_now"), "error:the site answered with 500");
  EXPECT_EQ(sent_events().size(), 1u);
  // Only the pull goes out this time. The project was pushed in the first pass and is no longer
  // pending, so it is not sent again.
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"GET /api/desktop/changes?since=a+b&after=42"}));
  const auto after_failure = json::parse_value(call("sync_settings").substr(3)).value();
  EXPECT_EQ(after_failure["last_synced_at_ms"], settings["last_synced_at_ms"]);
  EXPECT_EQ(after_failure["last_error"], "the site answered with 500");

  site.forget();
  // This answer carries no cursor. The request for it still sends the old one, but its success
  // drops the stored cursor, so the pull after it has no query again. It also clears the last
  // error.
  site.on("changes", 200, R"({"projects":[],"deleted":[],"now":"x"})");
  EXPECT_EQ(call("sync_now"), R"(ok:{"pushed":0,"verdicts_applied":0,"detached":0,"failure":null})");
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"GET /api/desktop/changes?since=a+b&after=42"}));
  EXPECT_TRUE(json::parse_value(call("sync_settings").substr(3)).value()["last_error"].is_null());
  site.forget();
  EXPECT_EQ(call("sync_now").rfind("ok:", 0), 0u);
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"GET /api/desktop/changes"}));

  ASSERT_EQ(call("sign_out"), signed_out);
  EXPECT_EQ(call("sync_now"), "error:this machine is not paired with an account yet");
}

// Every file under the folder, but the token's own, as one text.
std::string every_file_but_the_token(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "session.token") all += testing::read_text(entry.path());
  }
  return all;
}

TEST_F(AccountCommands, TheTokenAndTheApprovalSecretGoOnlyToTheSite) {
  const std::string token = "token-9c1e5d";
  const std::string secret = "approval-secret-7f3a22";
  ::setenv("QUESK_LOG", "trace", 1);
  // The log level is raised in the environment before logging starts, and the output is captured
  // from the next line on, so that the most detailed log is the one searched.
  core::init_logging();
  ::testing::internal::CaptureStdout();

  start(true);
  site.on("approvals", 200,
          R"({"id":"a1","secret":")" + secret +
              R"(","code":"C","approval_url":"https://site.test/a","expires_in":600,"interval":2})");
  site.on("approvals/exchange", 200, R"({"status":"pending"})");
  std::string answers = call("start_browser_sign_in") + call("poll_browser_sign_in");
  // The failed exchange has to leave the approval waiting: the next poll signs in with it, and the
  // bearer check at the end depends on that sign-in.
  site.on("approvals/exchange", 503, "");
  answers += call("poll_browser_sign_in");
  site.on("approvals/exchange", 200,
          R"({"status":"approved","token":")" + token + R"(",)" + std::string(account_answer + 1));
  answers += call("poll_browser_sign_in");
  site.on("me", 503, "");
  answers += call("refresh_session");
  site.on("me", 200, account_answer);
  answers += call("refresh_session");

  auto project = testing::named_project("Uploading");
  project.sync.state = records::SyncState::pending;
  project.uploads_clips = true;
  records::Clip clip;
  clip.rank = 1;
  clip.path = root_ / "clip.mp4";
  testing::write_text(clip.path, "clip bytes");
  project.clips = {clip};
  ASSERT_TRUE(repository::save_project_record(app_data / "library", project).ok());
  site.on("projects", 200, "{}");
  // The route ends in clips/1/media because the clip has rank 1. A GET is answered with an empty
  // object and other methods with complete, which lets the upload finish.
  site.on("projects/" + project.id.to_string() + "/clips/1/media", [](const RecordedRequest& request) {
    return ScriptedAnswer::text(200, request.method == "GET" ? "{}" : R"({"complete":true})");
  });
  // The pass runs once into an error and once to its end, so the replies and log lines of both
  // outcomes are among the texts searched.
  site.on("changes", 500, "");
  answers += call("sync_now");
  site.on("changes", 200, R"({"projects":[],"deleted":[],"now":"n"})");
  answers += call("sync_now");
  answers += call("sync_settings");
  answers += call("diagnostic_bundle");
  // Read before the sign-out, which deletes the session file; afterwards a secret written there
  // would go unnoticed.
  const std::string files = every_file_but_the_token(root_);
  site.on("logout", 204, "");
  answers += call("sign_out");
  const std::string log = ::testing::internal::GetCapturedStdout();

  std::string events;
  for (const auto& [name, payload] : sent_events()) events += name + payload;
  // This check and the next guard against an empty proof: with no request logged or no report
  // written, the searches below would pass without having looked at anything.
  EXPECT_NE(log.find("quesk_desktop::http"), std::string::npos) << "the requests were not logged at all";
  EXPECT_FALSE(fs::is_empty(app_data / "diagnostics")) << "the diagnostics report was not written";
  for (const std::string& hidden : {token, secret}) {
    EXPECT_EQ(log.find(hidden), std::string::npos) << hidden;
    EXPECT_EQ(answers.find(hidden), std::string::npos) << hidden;
    EXPECT_EQ(events.find(hidden), std::string::npos) << hidden;
    EXPECT_EQ(files.find(hidden), std::string::npos) << hidden;
  }
  // The site did receive them, and only in the header or the exchange body.
  bool bearer_seen = false;
  for (const auto& request : site.requests()) {
    EXPECT_EQ(request.target.find(token), std::string::npos);
    EXPECT_EQ(request.target.find(secret), std::string::npos);
    bearer_seen = bearer_seen || request.header("authorization") == "Bearer " + token;
  }
  EXPECT_TRUE(bearer_seen);
}

}  // namespace
}  // namespace quesk::app
