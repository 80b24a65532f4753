/*
 * Runs a real server on a local port and checks it over HTTP: who is let in, what the page routes
 * send, how command calls are answered and how events are streamed. Most tests share a fixture
 * whose handler serves a few fixed commands and counts its calls, so a test can also prove that a
 * refused request never got that far. Tests that need other options or another handler start a
 * server of their own. Event tests read the stream through a raw socket, because its response
 * stays open.
 */
#include "shell/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "core/json.h"
#include "shell/bridge_script.h"
#include "support.h"

namespace quesk::shell {
namespace {

using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::RunningServer;

// The upper-case HEAD matters: the tests expect the bridge script right behind this tag, so it has
// to be found whatever its case.
constexpr std::string_view index_html =
    "<!doctype html><html><HEAD><title>Q</title></HEAD><body><div id=\"root\"></div>"
    "<script type=\"module\" src=\"/assets/app.js\"></script></body></html>";
constexpr std::string_view app_js = "console.log('app');";
constexpr EmbeddedFile page[] = {
    {"/index.html", "text/html", index_html},
    {"/assets/app.js", "text/javascript", app_js},
};
constexpr std::string_view policy = "default-src 'self'";
constexpr std::string_view refused = "Open QueskCut from the address it printed when it started.";

ServerOptions page_options() {
  ServerOptions options;
  options.page = page;
  options.content_security_policy = std::string(policy);
  return options;
}

class ServerTest : public ::testing::Test {
 protected:
  // echo answers its arguments, fail a sentence, later from another thread,
  // silent drops its reply; "who am I|?" answers its own name.
  bool commands(const std::string& name, json::Value args, const Reply& reply) {
    // Counted before the name is looked at, so even an unknown command shows that the handler was
    // reached.
    ++calls_;
    if (name == "echo") {
      reply.resolve(args);
    } else if (name == "fail") {
      reply.reject("That did not work.");
    } else if (name == "later") {
      // The lambda copies the reply, since the reference ends with this call while the thread may
      // answer after it has returned.
      helpers_.emplace_back([reply] { reply.resolve(json::Value("late")); });
    } else if (name == "who am I|?") {
      reply.resolve(json::Value(name));
    } else if (name != "silent") {
      // False means that the name is unknown, which the page sees as "Command Session not found".
      // "silent" returns true instead and is reported as a command that ended without an answer.
      return false;
    }
    return true;
  }

  // The handler uses this counter and the thread list, so both stand before the server: members
  // are destroyed in reverse order, and the server has to go first.
  std::atomic<int> calls_ = 0;
  std::vector<std::jthread> helpers_;
  RunningServer running_{[this](const std::string& name, json::Value args, const Reply& reply) {
                           return commands(name, std::move(args), reply);
                         },
                         page_options()};
  // Must stay below the server, whose port it reads while the fixture is being built.
  const std::string host_ = "127.0.0.1:" + std::to_string(running_.port());
};

TEST_F(ServerTest, EveryRouteRefusesACallerWithoutTheCookie) {
  const std::string cookie = running_.cookie();
  const std::string secret = cookie.substr(cookie.find('=') + 1);
  // Has the length of the real secret but never equals it: all zeros, with a last digit of 1 if
  // the secret itself ends in 0.
  const std::string other_secret = std::string(secret.size() - 1, '0') + (secret.back() == '0' ? "1" : "0");
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/"},
      {"GET", "/index.html"},
      {"GET", "/bridge.js"},
      {"GET", "/assets/app.js"},
      {"POST", "/ipc/echo"},
      {"GET", "/events"},
      {"GET", "/asset/%2Ftmp%2Fx.txt"},
      {"HEAD", "/asset/%2Ftmp%2Fx.txt"},
      {"GET", "/nothing/here"},
  };
  // No cookie, a wrong secret of the right length, the real secret without its first character,
  // and the real secret under a cookie name that carries port 1.
  const std::vector<std::optional<std::string>> cookies = {
      std::nullopt,
      "quesk_" + std::to_string(running_.port()) + "=" + other_secret,
      "quesk_" + std::to_string(running_.port()) + "=" + secret.substr(1),
      "quesk_1=" + secret,
  };
  for (const auto& [method, target] : routes) {
    for (const auto& cookie_header : cookies) {
      // The correct origin is sent along so that the POST is refused for its cookie and not for a
      // missing origin.
      HttpCall call(method, target, {{"Origin", running_.server().origin()}});
      if (cookie_header) call.headers.emplace_back("Cookie", *cookie_header);
      const auto answer = http_call(running_.port(), call);
      EXPECT_EQ(answer.status, 403u) << method << " " << target << " with " << cookie_header.value_or("no cookie");
    }
  }
  // The real secret appears here too, but cut short, with one character too many, or under the
  // parameter s instead of t. None of these may hand out a cookie.
  const std::vector<std::string> launches = {"/_open",
                                             "/_open?t=",
                                             "/_open?t=" + other_secret,
                                             "/_open?t=" + secret.substr(1),
                                             "/_open?t=" + secret + "0",
                                             "/_open?s=" + secret};
  for (const auto& target : launches) {
    const auto answer = http_call(running_.port(), {"GET", target});
    EXPECT_EQ(answer.status, 403u) << target;
    EXPECT_EQ(answer.body, refused) << target;
    EXPECT_FALSE(answer.header("Set-Cookie")) << target;
  }
  // The routes include a POST to echo, so a count of zero shows that the refusal comes before the
  // handler is called.
  EXPECT_EQ(calls_, 0);
}

TEST_F(ServerTest, OnlyOurOwnHostAndOriginAreServed) {
  const std::string port = std::to_string(running_.port());
  // A neighbouring port that is still valid: 40000 gives 40001, and 65535 gives 1 because there is
  // no higher port.
  const std::string other_port = std::to_string(running_.port() == 65535 ? 1 : running_.port() + 1);
  struct Case {
    std::string method;
    std::optional<std::string> host;
    std::optional<std::string> origin;
    unsigned status;
  };
  // The host must match in both name and port, so even "localhost" is refused. A GET passes
  // without an origin, but a POST has to name exactly ours: another scheme, another port, "null"
  // or no origin at all gives 403.
  const std::vector<Case> cases = {
      {"GET", host_, std::nullopt, 200},
      {"GET", "localhost:" + port, std::nullopt, 403},
      {"GET", "127.0.0.1:" + other_port, std::nullopt, 403},
      {"GET", "127.0.0.1", std::nullopt, 403},
      {"GET", "attacker.example", std::nullopt, 403},
      {"GET", std::nullopt, std::nullopt, 403},
      {"POST", host_, "http://" + host_, 200},
      {"POST", host_, "http://attacker.example", 403},
      {"POST", host_, "http://127.0.0.1:" + other_port, 403},
      {"POST", host_, "https://" + host_, 403},
      {"POST", host_, "null", 403},
      {"POST", host_, std::nullopt, 403},
      {"POST", "attacker.example", "http://attacker.example", 403},
  };
  for (const auto& c : cases) {
    HttpCall call(c.method, c.method == "POST" ? "/ipc/echo" : "/", {{"Cookie", running_.cookie()}}, "{}",
                  c.host.has_value());
    if (c.host) call.headers.emplace_back("Host", *c.host);
    if (c.origin) call.headers.emplace_back("Origin", *c.origin);
    const auto answer = http_call(running_.port(), call);
    EXPECT_EQ(answer.status, c.status) << c.method << " Host " << c.host.value_or("none") << " Origin "
                                       << c.origin.value_or("none");
    if (c.status == 403) {
      EXPECT_EQ(answer.body, refused);
    }
  }
  // A page that reaches us under its own name cannot fetch the cookie either.
  const auto address = running_.server().launch_address();
  const auto launch = http_call(
      running_.port(),
      {"GET", address.substr(running_.server().origin().size()), {{"Host", "attacker.example:" + port}}, {}, false});
  EXPECT_EQ(launch.status, 403u);
  EXPECT_FALSE(launch.header("Set-Cookie"));
  // Only one POST in the table is expected to succeed, and the GET requests ask for the page, not
  // for a command.
  EXPECT_EQ(calls_, 1);
}

TEST_F(ServerTest, TheLaunchAddressAdmitsTheBrowserToThePage) {
  const auto address = running_.server().launch_address();
  // Asserted because the next step cuts the origin off the front of this address to get the
  // request target, "/_open?t=" and the secret.
  ASSERT_TRUE(address.starts_with("http://" + host_ + "/_open?t="));
  const auto launch = http_call(running_.port(), {"GET", address.substr(running_.server().origin().size())});
  EXPECT_EQ(launch.status, 303u);
  EXPECT_EQ(launch.header("Location"), "/");
  const auto set_cookie = launch.header("Set-Cookie").value_or("");
  EXPECT_TRUE(set_cookie.starts_with("quesk_" + std::to_string(running_.port()) + "=")) << set_cookie;
  EXPECT_TRUE(set_cookie.ends_with("; Path=/; HttpOnly; SameSite=Strict")) << set_cookie;
  // Counts the characters between the two marks: in "quesk_5=ab; Path=/" they stand at 7 and 10,
  // and 10 - 7 - 1 = 2.
  EXPECT_EQ(set_cookie.find(';') - set_cookie.find('=') - 1, 64u) << "the secret is 32 bytes in hex";

  // The bridge is a classic script at the top of the head, so it has run before the app, which is
  // a module and therefore waits until the document is parsed.
  const std::string with_bridge =
      "<!doctype html><html><HEAD><script src=\"/bridge.js\"></script><title>Q</title></HEAD><body>"
      "<div id=\"root\"></div><script type=\"module\" src=\"/assets/app.js\"></script></body></html>";
  struct Case {
    std::string method;
    std::string target;
    unsigned status;
    std::string type;
    std::string body;
  };
  // The query is ignored when a file is looked up, so "/assets/app.js?v=2" gives the same file. A
  // known path with the wrong method is 405, an unknown path 404.
  const std::vector<Case> cases = {
      {"GET", "/", 200, "text/html", with_bridge},
      {"GET", "/index.html", 200, "text/html", with_bridge},
      {"GET", "/bridge.js", 200, "text/javascript", std::string(bridge_script)},
      {"GET", "/assets/app.js", 200, "text/javascript", std::string(app_js)},
      {"GET", "/assets/app.js?v=2", 200, "text/javascript", std::string(app_js)},
      {"HEAD", "/assets/app.js", 200, "text/javascript", ""},
      {"GET", "/assets/other.js", 404, "text/plain; charset=utf-8", "Nothing is served at this address."},
      {"POST", "/assets/app.js", 405, "text/plain; charset=utf-8",
       "This address does not answer that kind of request."},
  };
  for (const auto& c : cases) {
    const auto answer = running_.page_call(c.method, c.target);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(answer.header("Content-Type"), c.type) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << c.target;
    if (c.status == 200) {
      EXPECT_EQ(answer.header("Content-Security-Policy"), policy) << c.target;
      // A HEAD answer has no body but still announces the length that a GET would send, here the
      // 19 bytes of the script.
      const auto length = c.method == "HEAD" ? app_js.size() : c.body.size();
      EXPECT_EQ(answer.header("Content-Length"), std::to_string(length)) << c.target;
    }
  }
}

// The window keeps nothing between starts: the page learns the stored appearance as it loads.
TEST(ServerAppearance, ThePageCarriesTheStoredAppearanceBehindTheBridge) {
  struct Case {
    std::string stored;
    std::string element;
  };
  // Only the three known words become an element. Any other value leaves the page without one; the
  // last, copied as it is, would close the attribute and open a script element.
  const std::vector<Case> cases = {
      {"dark", "<meta name=\"appearance\" content=\"dark\">"},
      {"light", "<meta name=\"appearance\" content=\"light\">"},
      {"system", "<meta name=\"appearance\" content=\"system\">"},
      {"", ""},
      {"dark\"><script>", ""},
  };
  for (const auto& c : cases) {
    ServerOptions options = page_options();
    options.appearance = [&c] { return c.stored; };
    RunningServer running([](const std::string&, json::Value, const Reply&) { return false; }, options);
    const auto answer = running.page_call("GET", "/");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.body, "<!doctype html><html><HEAD><script src=\"/bridge.js\"></script>" + c.element +
                               "<title>Q</title></HEAD><body><div id=\"root\"></div>"
                               "<script type=\"module\" src=\"/assets/app.js\"></script></body></html>")
        << c.stored;
  }
}

TEST_F(ServerTest, CommandCallsReachTheHandlerAndCarryItsAnswer) {
  // Taken from the parser for the same broken text as in the last case, so the test does not
  // depend on the wording of the parser's message.
  const auto unreadable = json::parse_value("{\"a\":").error();
  struct Case {
    std::string name;
    std::string body;
    unsigned status;
    std::string answer;
  };
  // An empty body counts as an empty object, and the name is percent-decoded before the lookup:
  // %20, %7C and %3F become a space, a bar and a question mark. "later" shows that the response
  // waits for a reply from another thread.
  const std::vector<Case> cases = {
      {"echo", R"({"b":[1,2],"a":"x"})", 200, R"({"a":"x","b":[1,2]})"},
      {"echo", "", 200, "{}"},
      {"fail", "{}", 400, "That did not work."},
      {"later", "{}", 200, "\"late\""},
      {"silent", "{}", 400, "The command ended without an answer."},
      {"Session", "{}", 400, "Command Session not found"},
      {"who%20am%20I%7C%3F", "{}", 200, "\"who am I|?\""},
      {"echo", "{\"a\":", 400, "invalid args for command `echo`: " + unreadable},
  };
  for (const auto& c : cases) {
    const auto answer = running_.page_call("POST", "/ipc/" + c.name, c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body, c.answer) << c.name;
    EXPECT_EQ(answer.header("Content-Type"), c.status == 200 ? "application/json" : "text/plain; charset=utf-8")
        << c.name;
  }
  const auto read = running_.page_call("GET", "/ipc/echo");
  EXPECT_EQ(read.status, 405u);
  EXPECT_EQ(read.header("Allow"), "POST");
}

TEST(ServerLimits, ABodyOverTheLimitIsRefusedWhole) {
  ServerOptions options;
  options.max_body_bytes = 1024;
  RunningServer running(
      [](const std::string&, json::Value args, const Reply& reply) {
        reply.resolve(args);
        return true;
      },
      options);
  // With its quotes this body has 1002 bytes and stays under the limit of 1024; the one refused
  // below has 2050.
  const std::string fits = "\"" + std::string(1000, 'a') + "\"";
  EXPECT_EQ(running.page_call("POST", "/ipc/echo", fits).body, fits);
  const auto answer = running.page_call("POST", "/ipc/echo", "\"" + std::string(2048, 'a') + "\"");
  EXPECT_EQ(answer.status, 413u);
  EXPECT_EQ(answer.body, "The request is larger than QueskCut accepts.");
}

// ---- events ----

namespace asio = boost::asio;

// Reads an event stream over its own connection.
class EventStream {
 public:
  EventStream(RunningServer& running) : socket_(context_) {
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
    const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(running.port()) +
                                "\r\nCookie: " + running.cookie() + "\r\n\r\n";
    asio::write(socket_, asio::buffer(request));
    // May read past the blank line that ends the head, so whatever follows it stays in the buffer
    // as the start of the stream's text.
    asio::read_until(socket_, asio::dynamic_buffer(received_), "\r\n\r\n");
    const auto end = received_.find("\r\n\r\n") + 4;
    head_ = received_.substr(0, end);
    received_.erase(0, end);
  }

  const std::string& head() const { return head_; }

  // The stream's text, heartbeats left out, once it holds `size` bytes.
  std::string read(std::size_t size) {
    std::string text;
    while (true) {
      text = received_;
      // Works on a fresh copy in each round, so a heartbeat split between two reads is recognised
      // once its last byte is there.
      for (auto beat = text.find(":\n\n"); beat != std::string::npos; beat = text.find(":\n\n")) text.erase(beat, 3);
      if (text.size() >= size) return text;
      char chunk[4096];
      // Blocks until more bytes come, and throws if the server has closed the stream before enough
      // text arrived.
      received_.append(chunk, socket_.read_some(asio::buffer(chunk)));
    }
  }

  // Reads until the server ends the stream; the bytes read.
  std::size_t read_to_end() {
    // Starts with the bytes that the constructor already took from the socket.
    std::size_t total = received_.size();
    char chunk[65536];
    // The end of the stream and a broken connection both set the error and end the loop, so
    // neither throws.
    boost::system::error_code error;
    while (!error) total += socket_.read_some(asio::buffer(chunk), error);
    return total;
  }

 private:
  // Declared before the socket, which is built on it and must be destroyed first.
  asio::io_context context_;
  asio::ip::tcp::socket socket_;
  std::string received_;
  std::string head_;
};

TEST_F(ServerTest, EmittedEventsReachEveryOpenStream) {
  EventStream first(running_);
  EventStream second(running_);
  for (const auto* stream : {&first, &second}) {
    EXPECT_TRUE(stream->head().starts_with("HTTP/1.1 200 OK\r\n")) << stream->head();
    EXPECT_NE(stream->head().find("Content-Type: text/event-stream\r\n"), std::string::npos) << stream->head();
  }
  struct Case {
    std::string name;
    std::string payload;
    std::string frame;
  };
  // A line break would end the data field, so each line of a payload gets its own "data: " prefix.
  // The third payload mixes both kinds of line ending and becomes three such lines.
  const std::vector<Case> cases = {
      {"job:progress", R"({"progress":0.5})", "event: job:progress\ndata: {\"progress\":0.5}\n\n"},
      {"safe-mode:changed", "true", "event: safe-mode:changed\ndata: true\n\n"},
      {"two:lines", "{\r\n\"a\":1\n}", "event: two:lines\ndata: {\ndata: \"a\":1\ndata: }\n\n"},
  };
  std::string expected;
  for (const auto& c : cases) {
    ASSERT_TRUE(running_.events().emit(c.name, c.payload));
    expected += c.frame;
  }
  const auto refused_name = running_.events().emit("bad name", "1");
  ASSERT_FALSE(refused_name);
  EXPECT_EQ(refused_name.error(), "illegal event name `bad name`");
  // Sent after the refused name so that the comparison would show anything the refusal had left in
  // the streams.
  ASSERT_TRUE(running_.events().emit("last:one", "null"));
  expected += "event: last:one\ndata: null\n\n";
  EXPECT_EQ(first.read(expected.size()), expected);
  EXPECT_EQ(second.read(expected.size()), expected);
}

TEST(EventStreams, APageThatFallsBehindIsDroppedWhileEmittingGoesOn) {
  RunningServer running([](const std::string&, json::Value, const Reply&) { return false; }, {}, 64 * 1024);
  EventStream stalled(running);
  // Far more than the socket buffers and the queue hold together.
  const std::string payload = "\"" + std::string(16 * 1024, 'x') + "\"";
  // Each payload has 16,386 bytes, so together they come to 67,117,056, none of which is read
  // while the loop runs. Every emit must still succeed.
  const std::size_t events = 4096;
  for (std::size_t i = 0; i < events; ++i) ASSERT_TRUE(running.events().emit("big:event", payload));
  // Returning at all shows that the server closed the stream, and the smaller total shows that it
  // did so before everything was delivered.
  EXPECT_LT(stalled.read_to_end(), events * payload.size());
  // The next page is served as before.
  EventStream fresh(running);
  ASSERT_TRUE(running.events().emit("small:event", "1"));
  // The frame is 28 bytes long: 19 for the event line, 7 for the data line and its break counted
  // up to the value, and 2 for the breaks that end it.
  EXPECT_EQ(fresh.read(28), "event: small:event\ndata: 1\n\n");
}

// A restart answers its call, then stops the server at once: the answer must still go out.
TEST(ServerShutdown, AnAnswerGivenJustBeforeTheServerStopsReachesThePage) {
  std::promise<void> answered;
  RunningServer running([&](const std::string&, json::Value, const Reply& reply) {
    reply.resolve(json::Value(nullptr));
    // Set only after the reply is resolved, so the stop below cannot come before the answer was
    // given, though it may come before it was sent.
    answered.set_value();
    return true;
  });
  running.cookie();
  // The call blocks until its answer arrives, so it needs a thread of its own. With a deferred
  // launch it would not start before get, and the wait below would never end.
  auto call = std::async(std::launch::async, [&] { return running.page_call("POST", "/ipc/restart", "{}"); });
  answered.get_future().wait();
  running.stop_server();
  const HttpAnswer answer = call.get();
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, "null");
}

TEST(EventNames, LettersAndDigitsOfAnyScriptAndFourMarks) {
  // Besides letters and digits only the colon, hyphen, slash and underscore pass. "\xC3" is the
  // first byte of a two-byte UTF-8 character without its second, so the name is not valid text.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"job:progress", true}, {"safe-mode:changed", true},
      {"a/b_c:9", true},      {"größe:ändert", true},
      {"進捗:更新", true},    {"", false},
      {"bad name", false},    {"dot.name", false},
      {"line\nbreak", false}, {"emoji😀", false},
      {"\xC3", false},        {"quote\"", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(valid_event_name(name), valid) << name;
}

}  // namespace
}  // namespace quesk::shell
