#include "core/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "http_server.h"

namespace quesk::core::http {
namespace {

using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

std::shared_ptr<const std::string> bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  return std::make_shared<const std::string>(std::move(bytes));
}

Client test_client(std::optional<std::string> roots = std::nullopt) {
  auto client = Client::create({std::move(roots)});
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

// Collects what a streaming receiver is handed.
struct Collected {
  std::optional<Response> head;
  std::vector<std::string> pieces;
  Receiver receiver{[this](const Response& r) {
                      head = r;
                      return true;
                    },
                    [this](std::string_view piece) {
                      pieces.emplace_back(piece);
                      return true;
                    }};
  std::string joined() const {
    std::string all;
    for (const auto& piece : pieces) all += piece;
    return all;
  }
};

TEST(HttpClientTest, SendsOnlyTheHeadersAskedForAndReadsTheAnswer) {
  HttpServer server([](const RecordedRequest&) {
    auto answer = ScriptedAnswer::text(200, "hello");
    answer.headers.emplace_back("X-Answer", "yes");
    return answer;
  });
  auto client = test_client();

  Request plain{.url = server.url("/plain")};
  auto answer = client.send(plain);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->reason, "OK");
  EXPECT_EQ(answer->body, "hello");
  EXPECT_EQ(answer->content_length, 5U);
  EXPECT_EQ(answer->header("x-answer"), "yes");

  Request dressed{.method = "POST",
                  .url = server.url("/dressed"),
                  .query = {{"q", "a b&c"}, {"n", "1"}},
                  .headers = {{"authorization", "Bearer secret", true}},
                  .user_agent = "quesk-desktop/1.0.1",
                  .accept = "application/json",
                  .json_body = R"({"a":1})"};
  ASSERT_TRUE(client.send(dressed));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_FALSE(requests[0].header("user-agent")) << "no user agent unless asked for";
  EXPECT_EQ(requests[0].header("accept"), "*/*");
  EXPECT_FALSE(requests[0].header("accept-encoding")) << "bodies arrive as sent";

  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/dressed?q=a+b%26c&n=1");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer secret");
  EXPECT_EQ(requests[1].header("user-agent"), "quesk-desktop/1.0.1");
  EXPECT_EQ(requests[1].header("accept"), "application/json");
  EXPECT_EQ(requests[1].header("content-type"), "application/json");
  EXPECT_EQ(requests[1].body, R"({"a":1})");
}

TEST(HttpClientTest, SendsMultipartForms) {
  HttpServer server([](const RecordedRequest&) { return ScriptedAnswer::text(201, ""); });
  auto client = test_client();
  Request upload{.method = "POST",
                 .url = server.url("/upload"),
                 .multipart = {{"title", "Clip 1", {}, {}}, {"file", "BYTES", "clip.mp4", "video/mp4"}}};
  auto answer = client.send(upload);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 201);
  const auto request = server.requests().at(0);
  EXPECT_TRUE(request.header("content-type")->starts_with("multipart/form-data; boundary="));
  EXPECT_NE(request.body.find("name=\"title\"\r\n\r\nClip 1\r\n"), std::string::npos);
  EXPECT_NE(request.body.find("name=\"file\"; filename=\"clip.mp4\"\r\nContent-Type: video/mp4\r\n\r\nBYTES\r\n"),
            std::string::npos);
}

TEST(HttpClientTest, FollowsRedirectsUpToTheLimit) {
  HttpServer server([](const RecordedRequest& request) {
    if (request.path() == "/loop") return ScriptedAnswer::redirect(302, "/loop");
    if (request.path() == "/moved") return ScriptedAnswer::redirect(301, "/here");
    return ScriptedAnswer::text(200, "arrived");
  });
  auto client = test_client();
  auto moved = client.send({.url = server.url("/moved")});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->body, "arrived");

  auto loop = client.send({.url = server.url("/loop"), .max_redirects = 3});
  ASSERT_FALSE(loop);
  EXPECT_TRUE(loop.error().starts_with("QueskCut could not complete its request to " + server.origin().substr(7)))
      << loop.error();
  EXPECT_EQ(server.requests().size(), 2U + 4U);
}

TEST(HttpClientTest, StreamsBodiesInPiecesOfAtMostOneMebibyte) {
  const auto body = bytes_of(3 * 1024 * 1024 + 5);
  HttpServer server([&](const RecordedRequest& request) {
    auto answer = test::serve_bytes(request, body);
    answer.chunked = request.path() == "/chunked";
    return answer;
  });
  auto client = test_client();
  for (const std::string path : {"/whole", "/chunked"}) {
    Collected collected;
    auto answer = client.send({.url = server.url(path)}, &collected.receiver);
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_TRUE(collected.head);
    EXPECT_EQ(collected.head->status, 200);
    EXPECT_EQ(collected.head->content_length,
              path == "/chunked" ? std::nullopt : std::optional<std::uint64_t>(body->size()));
    EXPECT_EQ(collected.joined(), *body) << path;
    EXPECT_TRUE(answer->body.empty()) << "the receiver took the body";
    for (const auto& piece : collected.pieces) EXPECT_LE(piece.size(), 1024U * 1024U);
  }
}

TEST(HttpClientTest, AReceiverCanStopTheTransfer) {
  HttpServer server([](const RecordedRequest& request) { return test::serve_bytes(request, bytes_of(100'000)); });
  auto client = test_client();
  bool piece_seen = false;
  Receiver refuse_head{[](const Response& head) { return head.status != 200; },
                       [&](std::string_view) { return piece_seen = true; }};
  auto answer = client.send({.url = server.url("/file")}, &refuse_head);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->stopped);
  EXPECT_EQ(answer->status, 200);
  EXPECT_FALSE(piece_seen);
}

TEST(HttpClientTest, ATransferCutOrStalledFailsAfterHandingOverWhatArrived) {
  const auto body = bytes_of(200'000);
  HttpServer server([&](const RecordedRequest& request) {
    auto answer = test::serve_bytes(request, body);
    if (request.path() == "/cut") answer.cut_after = 70'000;
    if (request.path() == "/stall") answer.stall_after = 50'000;
    return answer;
  });
  auto client = test_client();

  Collected cut;
  auto cut_answer = client.send({.url = server.url("/cut")}, &cut.receiver);
  ASSERT_FALSE(cut_answer);
  EXPECT_EQ(cut_answer.error(),
            "The connection to " + server.origin().substr(7) + " broke off. Check the connection and try again.");
  EXPECT_EQ(cut.joined(), body->substr(0, 70'000));

  Collected stalled;
  auto stalled_answer =
      client.send({.url = server.url("/stall"), .stall_limit = std::chrono::milliseconds(1000)}, &stalled.receiver);
  ASSERT_FALSE(stalled_answer);
  EXPECT_EQ(stalled_answer.error(), "The download from " + server.origin().substr(7) +
                                        " stalled: nothing arrived for 1 seconds. Check the connection and try again.");
  EXPECT_EQ(stalled.joined(), body->substr(0, 50'000));
}

TEST(HttpClientTest, TrustsOnlyTheRootsItWasGivenAndChecksTheHostName) {
  const auto certificates = test::make_test_certificates({"models.test"});
  HttpServer server([](const RecordedRequest&) { return ScriptedAnswer::text(200, "secure"); }, certificates);

  auto trusting = test_client(certificates.ca_pem);
  auto answer = trusting.send({.url = server.url("/")});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->body, "secure");

  auto built_in = test_client();
  auto refused = built_in.send({.url = server.url("/")});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("certificate"), std::string::npos) << refused.error();

  // The certificate names 127.0.0.1 and models.test, not localhost.
  auto other_name = trusting.send({.url = "https://localhost:" + std::to_string(server.port()) + "/"});
  ASSERT_FALSE(other_name);
  EXPECT_NE(other_name.error().find("localhost"), std::string::npos) << other_name.error();
}

TEST(HttpClientTest, ReachesAHostOnlyTheProxyKnowsThroughHttpsProxy) {
  const auto certificates = test::make_test_certificates({"models.test"});
  HttpServer server([](const RecordedRequest&) { return ScriptedAnswer::text(200, "through the proxy"); },
                    certificates);
  const auto proxy = HttpServer::connect_proxy({{"models.test", server.port()}});

  ::setenv("https_proxy", proxy->origin().c_str(), 1);
  auto client = test_client(certificates.ca_pem);
  auto answer = client.send({.url = "https://models.test:" + std::to_string(server.port()) + "/model.bin"});
  ::unsetenv("https_proxy");

  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "through the proxy");
  ASSERT_EQ(proxy->requests().size(), 1U);
  EXPECT_EQ(proxy->requests()[0].method, "CONNECT");
  EXPECT_EQ(proxy->requests()[0].target, "models.test:" + std::to_string(server.port()));
  EXPECT_EQ(server.requests().at(0).target, "/model.bin");
}

TEST(HttpClientTest, LoopbackReachAllowsPlainHttpOnlyToThisMachineAndNeverAfterARedirect) {
  const std::vector<std::pair<std::string, bool>> addresses = {
      {"https://updates.example/api", true},
      {"http://127.0.0.1:9/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:80/x", true},
      {"http://updates.example/", false},
      {"ftp://127.0.0.1/x", false},
      {"not an address", false},
  };
  for (const auto& [url, allowed] : addresses) EXPECT_EQ(reachable(url, Reach::https_or_loopback), allowed) << url;
  EXPECT_TRUE(reachable("http://updates.example/", Reach::http_or_https));

  HttpServer plain([](const RecordedRequest&) { return ScriptedAnswer::text(200, "plain"); });
  const auto certificates = test::make_test_certificates({});
  HttpServer secure([&](const RecordedRequest&) { return ScriptedAnswer::redirect(302, plain.url("/")); },
                    certificates);
  auto client = test_client(certificates.ca_pem);
  auto downgraded = client.send({.url = secure.url("/"), .reach = Reach::https_or_loopback});
  ASSERT_FALSE(downgraded);
  EXPECT_TRUE(plain.requests().empty());
  auto allowed = client.send({.url = secure.url("/"), .reach = Reach::http_or_https});
  ASSERT_TRUE(allowed) << allowed.error();
  EXPECT_EQ(allowed->body, "plain");

  auto refused = client.send({.url = "http://updates.example/", .reach = Reach::https_or_loopback});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The address http://updates.example/ is not an https address.");
}

TEST(HttpClientTest, FailuresOnTheWayAreSentencesThatNameTheHostOnly) {
  const auto certificates = test::make_test_certificates({"models.test"});
  HttpServer secure([](const RecordedRequest&) { return ScriptedAnswer::text(200, "secure"); }, certificates);
  // Bound but never listening: every connection to it is refused.
  const int closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string refusing = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const auto proxy = HttpServer::connect_proxy({});  // knows no host: refuses every tunnel

  const std::string offline =
      ": this computer seems to be offline, or a proxy blocks it. Check the connection and try again.";
  struct Case {
    const char* what;
    std::string url;
    std::optional<std::string> https_proxy;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"no name resolution", "https://quesk-test.invalid/org/model/resolve/0123456789abcdef/model.bin?x=1",
       std::nullopt, "QueskCut could not reach quesk-test.invalid" + offline},
      {"a refused connection", "http://" + refusing + "/model.bin", std::nullopt,
       "QueskCut could not reach " + refusing + offline},
      {"a certificate this client does not trust", secure.url("/model.bin"), std::nullopt,
       "QueskCut could not make a secure connection to 127.0.0.1:" + std::to_string(secure.port()) +
           ": its certificate could not be checked. Check that this computer's date and time are right and that no "
           "network filter is in the way, then try again."},
      {"a proxy that refuses the tunnel", "https://models.test/model.bin", proxy->origin(),
       "QueskCut could not reach models.test through the proxy: the proxy could not be found or refused the "
       "connection. Check the proxy settings and try again."},
      {"a proxy that is not there", "https://models.test/model.bin", "http://" + refusing,
       "QueskCut could not reach models.test through the proxy: the proxy could not be found or refused the "
       "connection. Check the proxy settings and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.https_proxy) ::setenv("https_proxy", c.https_proxy->c_str(), 1);
    auto client = test_client();
    auto answer = client.send({.url = c.url});
    ::unsetenv("https_proxy");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.sentence);
  }
  ::close(closed);

  EXPECT_EQ(status_failure_text("https://huggingface.co/org/model/resolve/0123456789abcdef/model.bin", 404),
            "huggingface.co answered 404 Not Found instead of the file. Try again later.");
  EXPECT_EQ(host_of("https://user:secret@models.example:8443/a?b#c"), "models.example:8443");
}

TEST(HttpClientTest, NamesFailingStatusesByTheirStandardPhrase) {
  EXPECT_EQ(status_error_text(404, "https://models.example/a.bin"),
            "HTTP status client error (404 Not Found) for url (https://models.example/a.bin)");
  EXPECT_EQ(status_error_text(503, "https://models.example/a.bin"),
            "HTTP status server error (503 Service Unavailable) for url (https://models.example/a.bin)");
  EXPECT_EQ(reason_phrase(416), "Range Not Satisfiable");
  EXPECT_EQ(reason_phrase(299), "<unknown status code>");
  EXPECT_EQ(reason_phrase(1234), "<unknown status code>");
}

TEST(HttpClientTest, ReadsJsonBodiesOrSaysWhyNot) {
  Response response;
  response.body = R"({"signed_metadata":"x"})";
  auto value = json_body(response);
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ((*value)["signed_metadata"], "x");
  response.body = "<html>";
  auto refused = json_body(response);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("error decoding response body: ")) << refused.error();
}

}  // namespace
}  // namespace quesk::core::http
