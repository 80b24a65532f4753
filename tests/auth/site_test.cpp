// The account site client against a scripted site on 127.0.0.1.

#include "auth/site.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/clock.h"
#include "http_server.h"

namespace quesk::auth {
namespace {

using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// Takes the value unchecked, so it is meant for the well-formed JSON written in these tests.
json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

// One second keeps the tests of a hanging site short.
const SiteRoad quick{.site_limit = std::chrono::seconds(1)};

TEST(SiteClient, HostsAreTrimmedAndCheckedBeforeAnyRequest) {
  const struct {
    std::string host;
    const char* built;  // nullptr: "that does not look like a QueskCut address"
  } cases[] = {
      {" \thttps://site.test// \n", "https://site.test"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://localhost:9", "http://localhost:9"},
      {"https:// word", "https:// word"},
      {"/", nullptr},
      {"   ", nullptr},
      {"http://", nullptr},
      {"ftp://site.test", nullptr},
      {"HTTPS://site.test", nullptr},
      // A token never crosses a network unencrypted.
      {"http://site.test", nullptr},
      {"http://192.168.1.2", nullptr},
  };
  for (const auto& c : cases) {
    auto site = build_site_client(c.host, quick);
    if (c.built) {
      ASSERT_TRUE(site.ok()) << c.host;
      EXPECT_EQ(site->host, c.built);
    } else {
      ASSERT_FALSE(site.ok()) << c.host;
      EXPECT_EQ(site.error().display(), "that does not look like a QueskCut address") << c.host;
    }
  }
  // This address passes the check on its beginning but cannot be used, so the failure comes at
  // sending and is reported as a site out of reach.
  auto unusable = build_site_client("https:// word", quick);
  auto answer = send_site_request(*unusable, "approvals", json::Value::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind, AuthError::Kind::Unreachable);
  EXPECT_TRUE(answer.error().display().ends_with(" could not be reached")) << answer.error().display();
}

TEST(SiteClient, AnswersByStatusAndBody) {
  int status = 200;
  std::string body;
  // The handler refers to the two variables above, so one server can play every case.
  HttpServer server([&](const RecordedRequest&) { return ScriptedAnswer::text(status, body); });
  auto site = build_site_client(server.origin(), quick);
  ASSERT_TRUE(site.ok());
  // A successful status with an empty or unreadable body gives null and not an error. For 401, 403
  // and 422 the site's own message is used if it is text, even empty text; otherwise a fixed
  // sentence stands in. For 429, 404 and 500 the body is not repeated.
  const struct {
    int status;
    std::string body;
    const char* answer;  // "=" then the value, or the error's sentence
  } cases[] = {
      {200, "", "=null"},
      {200, "not json", "=null"},
      {201, R"( {"a":1} )", R"(={"a":1})"},
      {401, R"({"message":"Signed out elsewhere."})", "Signed out elsewhere."},
      {403, R"({"message":""})", ""},
      {422, R"({"message":5})", "that was refused"},
      {422, "<html>", "that was refused"},
      {403, "", "that was refused"},
      {429, R"({"message":"slow down"})", "too many attempts just now. Wait a minute and try again."},
      {404, "", "the site answered with 404"},
      {500, R"({"message":"boom"})", "the site answered with 500"},
  };
  for (const auto& c : cases) {
    // Set before sending, because the server reads them when the request arrives.
    status = c.status;
    body = c.body;
    auto answer = send_site_request(*site, "approvals", json::Value::object());
    // The leading "=" keeps a returned value from being mistaken for an error sentence.
    const std::string got = answer ? "=" + json::write_value(*answer) : answer.error().display();
    EXPECT_EQ(got, c.answer) << c.status << " " << c.body;
  }
}

TEST(SiteClient, SendsExactlyTheRoutesHeadersAndBodies) {
  HttpServer server([](const RecordedRequest&) { return ScriptedAnswer::text(200, "{}"); });
  // The extra slash must not show up as a double slash in the targets below.
  auto site = build_site_client(server.origin() + "/", quick);
  ASSERT_TRUE(site.ok());
  // This call posts JSON without a bearer. The two after it name their method, carry the token and
  // have no body.
  ASSERT_TRUE(send_site_request(*site, "approvals/exchange", json::Value{{"secret", "s"}, {"id", "i"}}).ok());
  ASSERT_TRUE(site_request(*site, "GET", "me", std::nullopt, "the-token").ok());
  ASSERT_TRUE(site_request(*site, "POST", "logout", std::nullopt, "the-token").ok());

  const auto sent = server.requests();
  // Fatal on a mismatch, because the loop below indexes the expected rows by the number of
  // requests sent.
  ASSERT_EQ(sent.size(), 3u);
  const struct {
    const char* method;
    const char* target;
    const char* body;
    // None means that the header must be absent, not empty. The content type is likewise sent only
    // with the request that has a body.
    std::optional<std::string> authorization;
    std::optional<std::string> content_type;
  } expected[] = {
      {"POST", "/api/desktop/approvals/exchange", R"({"id":"i","secret":"s"})", std::nullopt, "application/json"},
      {"GET", "/api/desktop/me", "", "Bearer the-token", std::nullopt},
      {"POST", "/api/desktop/logout", "", "Bearer the-token", std::nullopt},
  };
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].method, expected[i].method);
    EXPECT_EQ(sent[i].target, expected[i].target);
    EXPECT_EQ(sent[i].body, expected[i].body);
    EXPECT_EQ(sent[i].header("authorization"), expected[i].authorization);
    EXPECT_EQ(sent[i].header("content-type"), expected[i].content_type);
    EXPECT_EQ(sent[i].header("user-agent"), "quesk-desktop/1.0.1");
    EXPECT_EQ(sent[i].header("accept"), "application/json");
  }
}

TEST(SiteClient, ASiteThatHangsIsUnreachableAfterTheLimitAndABodyCutOffReadsAsEmpty) {
  // Connections wait in the backlog of a socket that never accepts them.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zeroed, so the port is 0 and the system picks a free one. getsockname then reads back which it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening is enough for the system to complete connections by itself, so the client connects
  // and then waits for an answer that does not come.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // The port is stored in network byte order and has to be turned round before it is printed.
  auto silent = build_site_client("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), quick);
  // Returns once the one-second limit has passed. The listener is closed only afterwards, since
  // closing it earlier would end the connection instead of letting it hang.
  auto unanswered = site_request(*silent, "GET", "me", std::nullopt, "t");
  ::close(listener);
  ASSERT_FALSE(unanswered.ok());
  EXPECT_EQ(unanswered.error().kind, AuthError::Kind::Unreachable);

  HttpServer server([](const RecordedRequest&) {
    auto answer = ScriptedAnswer::text(200, R"({"a":1})");
    // The answer stops part way, so the status arrives but the body is never complete.
    answer.stall_after = 3;
    return answer;
  });
  auto site = build_site_client(server.origin(), quick);
  auto answer = site_request(*site, "GET", "me", std::nullopt, "t");
  // With a status of 200 received the site was reached, so the broken body is treated like an
  // unreadable one and gives null.
  ASSERT_TRUE(answer.ok()) << answer.error().display();
  EXPECT_TRUE(answer->is_null());
}

TEST(SiteClient, TheBearerNeverFollowsARedirectToAnotherOrigin) {
  // Redirects go to https only, so both sites speak TLS with a CA made for the test.
  const auto certificates = test::make_test_certificates({});
  // Another port on the same address is already another origin.
  HttpServer elsewhere([](const RecordedRequest&) { return ScriptedAnswer::text(200, "{}"); }, certificates);
  HttpServer site(
      [&](const RecordedRequest& request) {
        // A 307 makes the client repeat the request with its method unchanged at the new address.
        if (request.path() == "/api/desktop/me") return ScriptedAnswer::redirect(307, elsewhere.url("/landed"));
        return ScriptedAnswer::text(200, "{}");
      },
      certificates);
  SiteRoad trusting = quick;
  // Without the test's own CA the TLS handshake would fail, and no redirect would be reached.
  trusting.client.roots_pem = certificates.ca_pem;
  auto built = build_site_client(site.origin(), trusting);
  const auto answer = site_request(*built, "GET", "me", std::nullopt, "the-token");
  ASSERT_TRUE(answer.ok()) << answer.error().display();
  // The token did go to the first site, so its absence at the second means that it was dropped on
  // the way.
  EXPECT_EQ(site.requests().at(0).header("authorization"), "Bearer the-token");
  const auto landed = elsewhere.requests();
  // The redirect was followed, so the missing header is not explained by a request that never
  // came.
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].target, "/landed");
  EXPECT_EQ(landed[0].header("authorization"), std::nullopt);

  // Nor does a redirect lead from https down to plain http.
  HttpServer plain([](const RecordedRequest&) { return ScriptedAnswer::text(200, "{}"); });
  HttpServer downgrading([&](const RecordedRequest&) { return ScriptedAnswer::redirect(302, plain.url("/x")); },
                         certificates);
  auto secure = build_site_client(downgrading.origin(), trusting);
  EXPECT_FALSE(site_request(*secure, "GET", "me", std::nullopt, "the-token").ok());
  // The plain site saw no request at all: the client gave up before contacting it.
  EXPECT_TRUE(plain.requests().empty());
}

TEST(SiteReaders, ApprovalAnswers) {
  const std::string good =
      R"({"id":"i","secret":"s","code":"C-1","approval_url":"https://site.test/a","expires_in":600,"interval":5})";
  // The interval is held between 2 and 30 seconds: 0 and 1 become 2, 1000 becomes 30 and 5 stays.
  // Empty texts and an http approval address are accepted. A missing code, an ftp address, a
  // negative lifetime or an interval written as 5.0 makes the whole answer unreadable.
  const struct {
    std::string answer;
    std::optional<std::uint64_t> interval;  // none: unreadable
    // The default fits the usual case: 600 seconds are 600,000 ms, added to the 1,700,000,000,000
    // given as the current time. A lifetime too large for the sum gives the highest value instead
    // of wrapping round.
    std::uint64_t expires_at_ms = 1'700'000'600'000;
  } cases[] = {
      {good, 5},
      {R"({"id":"","secret":"","code":"","approval_url":"http://x/y","expires_in":600,"interval":0})", 2},
      {R"({"id":"i","secret":"s","code":"c","approval_url":"https://x","expires_in":600,"interval":1000})", 30},
      {R"({"id":"i","secret":"s","code":"c","approval_url":"https://x","expires_in":600,"interval":1})", 2},
      {R"({"id":"i","secret":"s","code":"c","approval_url":"https://x","expires_in":18446744073709551615,"interval":3})",
       3, UINT64_MAX},
      {R"({"id":"i","secret":"s","code":"c","approval_url":"https://x","expires_in":600,"interval":5.0})", {}},
      {R"({"id":"i","secret":"s","code":"c","approval_url":"https://x","expires_in":-1,"interval":5})", {}},
      {R"({"id":"i","secret":"s","code":"c","approval_url":"ftp://x","expires_in":600,"interval":5})", {}},
      {R"({"id":"i","secret":"s","approval_url":"https://x","expires_in":600,"interval":5})", {}},
      {"null", {}},
  };
  for (const auto& c : cases) {
    // The host and the current time are passed in, so the result does not depend on the clock, and
    // the host is not taken from the answer.
    const auto approval = read_approval_answer("https://site.test", parse(c.answer), 1'700'000'000'000);
    ASSERT_EQ(approval.has_value(), c.interval.has_value()) << c.answer;
    if (!approval) continue;
    EXPECT_EQ(approval->interval_seconds, *c.interval) << c.answer;
    EXPECT_EQ(approval->expires_at_ms, c.expires_at_ms) << c.answer;
    EXPECT_EQ(approval->host, "https://site.test");
  }
  const auto read = read_approval_answer("h", parse(good), 0);
  EXPECT_EQ(read->id, "i");
  EXPECT_EQ(read->secret, "s");
  EXPECT_EQ(read->code, "C-1");
  EXPECT_EQ(read->approval_url, "https://site.test/a");
}

TEST(SiteReaders, AccountStatusAnswers) {
  const Credentials credentials{"https://site.test", "tok"};
  // A null subscription gives an empty entitlement, but a missing one makes the answer unreadable,
  // as does an account without an email. Inside a subscription a bad member falls back to its
  // default by itself: -5, 2.5 and 4294967296 each become 0 while the balance beside them is kept.
  const struct {
    const char* answer;
    std::optional<Entitlement> entitlement;  // none: unreadable
  } cases[] = {
      {R"({"account":{"name":"Ada","email":"a@x"},"subscription":null})", Entitlement{}},
      {R"({"account":{"name":"Ada","email":"a@x"},"subscription":{"status":"active","plan":"Pro","active":true,)"
       R"("balance":4294967295,"reserved":-5,"available":2.5,"used_this_cycle":4294967296,"allocation":7}})",
       Entitlement{"active", "Pro", true, 4294967295u, 0, 0, 0, 7}},
      {R"({"account":{"name":"Ada","email":"a@x"},"subscription":{"status":1,"plan":null,"active":"yes"}})",
       Entitlement{}},
      {R"({"account":{"name":"Ada"},"subscription":{}})", std::nullopt},
      {R"({"account":{"name":"Ada","email":"a@x"}})", std::nullopt},
      {R"({"account":null,"subscription":{}})", std::nullopt},
  };
  for (const auto& c : cases) {
    // The reader stamps the time itself, so the test can only check that it is not earlier than
    // this moment.
    const auto before = core::now_ms();
    auto session = read_account_status(parse(c.answer), credentials);
    ASSERT_EQ(session.has_value(), c.entitlement.has_value()) << c.answer;
    if (!session) continue;
    EXPECT_EQ(session->credentials, credentials);
    EXPECT_EQ(session->account, (Account{"Ada", "a@x"}));
    EXPECT_GE(session->entitlement.checked_at_ms, before);
    // Cleared after that check so that the remaining members can be compared as a whole.
    session->entitlement.checked_at_ms = 0;
    EXPECT_EQ(session->entitlement, *c.entitlement) << c.answer;
  }
}

TEST(SiteReaders, ExchangeAnswers) {
  auto site = build_site_client("https://site.test/", quick);
  ASSERT_TRUE(site.ok());
  // An approved answer needs a token, which is trimmed, so "  tok \n" becomes "tok"; its absence
  // has an error of its own. A missing account, an unknown status or a status that is not text
  // counts as unreadable.
  const struct {
    const char* answer;
    const char* outcome;  // "pending", "session <token>" or the error's sentence
  } cases[] = {
      {R"({"status":"pending"})", "pending"},
      {R"({"status":"approved","token":"  tok \n","account":{"name":"A","email":"e"},"subscription":null})",
       "session tok"},
      {R"({"status":"approved","account":{"name":"A","email":"e"},"subscription":null})",
       "the site did not hand back a token"},
      {R"({"status":"approved","token":"t","subscription":null})",
       "the site answered with something this app cannot read"},
      {R"({"status":"denied"})", "the site answered with something this app cannot read"},
      {R"({"status":1})", "the site answered with something this app cannot read"},
      {"null", "the site answered with something this app cannot read"},
  };
  for (const auto& c : cases) {
    // The outcome is a variant. If it holds neither a session nor an error, the text stays at
    // "pending".
    const auto outcome = check_site_token_answer(*site, parse(c.answer));
    std::string got = "pending";
    if (const auto* session = std::get_if<Session>(&outcome)) {
      got = "session " + session->credentials.token;
      // The session gets the host of the site that was asked, already without the slash it was
      // built with.
      EXPECT_EQ(session->credentials.host, "https://site.test");
    }
    if (const auto* error = std::get_if<AuthError>(&outcome)) got = error->display();
    EXPECT_EQ(got, c.outcome) << c.answer;
  }
}

}  // namespace
}  // namespace quesk::auth
