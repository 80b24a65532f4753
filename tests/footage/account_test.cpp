// Stock footage on the account road, against a scripted server on 127.0.0.1
// over HTTP and over HTTPS with a CA made for the test.

#include "footage/account.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "http_server.h"
#include "temp_folder.h"

namespace quesk::footage {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// Made on the first call and shared by the tests of this program, so the CA that trusting()
// accepts is the one behind the servers' certificates.
const test::TestCertificates& certificates() {
  static const auto made = test::make_test_certificates({"stock.test"});
  return made;
}

// A road that accepts the test's CA. Calls that use the default road instead have to fail against
// an HTTPS server here.
Road trusting(std::uint64_t size_limit = footage_size_limit) {
  Road road{.size_limit = size_limit};
  road.client.roots_pem = certificates().ca_pem;
  return road;
}

// Just the id, which names the saved file, and the download address vary; the tests do not look at
// the other fields.
records::Footage item(const std::string& id, const std::string& download) {
  return {id, "https://stock.test/p.jpg", download, 1920, 1080, 5000, "Jo"};
}

const char* const one_item =
    R"({"footage":[{"id":"f1","preview":"p","download":"d","width":1920,"height":1080,"duration_ms":5000,"credit":"Jo"}]})";

class AccountFootage : public testing::TempFolderTest {};

TEST_F(AccountFootage, ASearchSendsItsBearerAndBodyAndReadsEachReplyForm) {
  // The server's handler refers to this variable, so assigning to it changes the next answer
  // without starting another server.
  std::string reply = one_item;
  HttpServer server([&](const RecordedRequest&) { return ScriptedAnswer::text(200, reply); }, certificates());
  const offline_settings::Credentials account{server.origin(), "secret-token"};

  auto found = search_footage(account, {"city", "night"}, 5000, trusting());
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(*found, (std::vector<records::Footage>{{"f1", "p", "d", 1920, 1080, 5000, "Jo"}}));
  const RecordedRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/api/desktop/footage");
  EXPECT_EQ(sent.header("authorization"), "Bearer secret-token");
  EXPECT_EQ(sent.header("user-agent"), std::nullopt);
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(sent.body, R"({"keywords":["city","night"],"wanted_ms":5000})");

  // Emptied so that at(0) below is the request of the next search and not the first one.
  server.clear_requests();
  ASSERT_TRUE(search_footage(account, {}, std::nullopt, trusting()).ok());
  // No wanted length is sent as null, and no keywords as an empty list; neither member is left
  // out.
  EXPECT_EQ(server.requests().at(0).body, R"({"keywords":[],"wanted_ms":null})");

  // A missing list counts as empty. An array is accepted in place of an object, with its values in
  // field order: the last form is a reply array holding the footage list, whose one item is itself
  // an array of seven values.
  const std::pair<std::string, std::size_t> forms[] = {
      {R"({"other":1})", 0}, {"[[]]", 0}, {"[]", 0}, {R"([[["f1","p","d",1,2,3,"Jo"]]])", 1}};
  for (const auto& [text, count] : forms) {
    reply = text;
    auto read = search_footage(account, {"a"}, std::nullopt, trusting());
    ASSERT_TRUE(read.ok()) << text << ": " << read.error();
    EXPECT_EQ(read->size(), count) << text;
  }
}

TEST_F(AccountFootage, EachStatusOfASearchHasItsAnswer) {
  ScriptedAnswer answer;
  HttpServer server([&](const RecordedRequest&) { return answer; });
  const offline_settings::Credentials account{server.origin(), "t"};
  // For 401 the body is ignored in favour of a set sentence. For other failures the body is the
  // error as it stands, even when empty, with bytes that are not UTF-8 replaced. A 200 whose body
  // cannot be read as a reply is an error too, also when a field is there twice.
  const struct {
    ScriptedAnswer answer;
    std::string sentence;  // a prefix when it ends with "…"
  } cases[] = {
      {ScriptedAnswer::text(401, "ignored"), "this machine's access has been withdrawn; pair it again"},
      {ScriptedAnswer::text(403, "Not yours"), "Not yours"},
      {ScriptedAnswer::text(404, ""), ""},
      {ScriptedAnswer::text(500, "bad \xff byte"), "bad \xEF\xBF\xBD byte"},
      {ScriptedAnswer::text(200, "not json"), "error decoding response body: …"},
      {ScriptedAnswer::text(200, R"({"footage":[],"footage":[]})"), "error decoding response body: duplicate field…"},
      {ScriptedAnswer::text(200, R"({"footage":[{"id":"f1"}]})"), "error decoding response body: missing field…"},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    auto found = search_footage(account, {"a"}, std::nullopt);
    ASSERT_FALSE(found.ok()) << c.sentence;
    if (c.sentence.ends_with("…")) {
      // The ellipsis takes three bytes in UTF-8, so three are cut off to leave the prefix. What
      // follows it depends on the parser and is not compared, except for the ending.
      EXPECT_TRUE(found.error().starts_with(c.sentence.substr(0, c.sentence.size() - 3))) << found.error();
      EXPECT_TRUE(found.error().ends_with(" could not be reached")) << found.error();
    } else {
      EXPECT_EQ(found.error(), c.sentence);
    }
  }

  // The built-in roots do not know the test's CA, and a closed port answers nothing.
  HttpServer secure([](const RecordedRequest&) { return ScriptedAnswer::text(200, one_item); }, certificates());
  // The same server answers when the CA is trusted, which shows that the refusal below comes from
  // the missing root and not from the server.
  EXPECT_TRUE(search_footage({secure.origin(), "t"}, {"a"}, std::nullopt, trusting()).ok());
  // The server ends with the inner block, which leaves an address where nothing listens any more;
  // the address is copied out before that.
  std::string closed;
  {
    HttpServer gone([](const RecordedRequest&) { return ScriptedAnswer::text(200, one_item); });
    closed = gone.origin();
  }
  for (const auto& host : {secure.origin(), closed}) {
    auto refused = search_footage({host, "t"}, {"a"}, std::nullopt);
    ASSERT_FALSE(refused.ok()) << host;
    EXPECT_TRUE(refused.error().ends_with(" could not be reached")) << refused.error();
  }
}

TEST_F(AccountFootage, AFetchSavesTheFileOnceAndReusesIt) {
  const auto video = std::make_shared<const std::string>(std::string(5000, 'v'));
  // Read by the server at the next request, so the test can make the address fail later on and
  // then work again.
  ScriptedAnswer answer = {.body = video};
  HttpServer server([&](const RecordedRequest&) { return answer; }, certificates());
  const fs::path folder = root_ / "media" / "project" / "stock";

  auto saved = fetch_footage_into(folder, item("clip-1", server.url("/f.mp4")), trusting());
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved->parent_path(), folder);
  // The hyphen of clip-1 is dropped, since the readable part of the name keeps letters and digits.
  EXPECT_TRUE(saved->filename().string().starts_with("stock-clip1-")) << *saved;
  EXPECT_EQ(testing::read_text(*saved), *video);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("user-agent"), std::nullopt);
  // The account's token belongs to the search and must not go along to the address the file comes
  // from.
  EXPECT_EQ(server.requests()[0].header("authorization"), std::nullopt);

  // The same item again: no request, even when the address no longer works.
  answer = ScriptedAnswer::text(500, "gone");
  EXPECT_EQ(*fetch_footage_into(folder, item("clip-1", server.url("/f.mp4")), trusting()), *saved);
  EXPECT_EQ(server.requests().size(), 1u);
  // Ids that share their letters and digits do not share a file.
  answer = {.body = video};
  // clip-1 and clip_1 both shorten to clip1, so the part of the name after the last hyphen has to
  // tell them apart.
  auto other = fetch_footage_into(folder, item("clip_1", server.url("/f.mp4")), trusting());
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_NE(*other, *saved);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(stock_file_stem(""), "unnamed-e3b0c44298fc");
}

TEST_F(AccountFootage, RefusedFetchesLeaveNoFile) {
  ScriptedAnswer answer;
  HttpServer server([&](const RecordedRequest&) { return answer; });
  const auto body = std::make_shared<const std::string>(std::string(2000, 'v'));
  // The declared size, 419430401, is one more than 400 * 1024 * 1024. The server cuts that body
  // after 1 byte, so the refusal has to come from the header. A chunked body declares no size, so
  // its 2000 bytes must be counted as they arrive against the limit of 1999.
  const struct {
    const char* label;
    ScriptedAnswer answer;
    std::uint64_t limit;
    std::string sentence;
  } cases[] = {
      {"not found", ScriptedAnswer::text(404, "no"), footage_size_limit,
       "that footage could not be fetched: the library answered 404 Not Found"},
      {"odd status", ScriptedAnswer::text(460, "no"), footage_size_limit,
       "that footage could not be fetched: the library answered 460 <unknown status code>"},
      {"declared one byte over",
       {.headers = {{"Content-Length", "419430401"}}, .body = body, .cut_after = 1},
       footage_size_limit,
       "that file is larger than a clip could need. Pick a smaller one."},
      {"streamed past a smaller limit",
       {.body = body, .chunked = true},
       1999,
       "that file is larger than a clip could need. Pick a smaller one."},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    // One folder per case, so a file left behind by one cannot be mistaken for another's.
    const fs::path folder = root_ / c.label;
    Road road{.size_limit = c.limit};
    auto saved = fetch_footage_into(folder, item("f", server.url("/f.mp4")), road);
    ASSERT_FALSE(saved.ok()) << c.label;
    EXPECT_EQ(saved.error(), c.sentence) << c.label;
    // is_empty throws when the folder does not exist, so this also requires that the fetch made
    // the folder and left it in place, without a partial file.
    EXPECT_TRUE(fs::is_empty(folder)) << c.label;
  }

  // A body of exactly the limit is taken.
  answer = {.body = body, .chunked = true};
  // The limit is inclusive: 2000 bytes pass at 2000, while the same body was refused at 1999.
  EXPECT_TRUE(fetch_footage_into(root_ / "exact", item("f", server.url("/f.mp4")), {.size_limit = 2000}).ok());
  // A server that stops sending runs into the shortened time limit.
  answer = {.body = body, .stall_after = 10};
  // Ten bytes arrive and then nothing more, so the 300 ms limit has to cover the whole transfer
  // and not just the connection.
  auto stalled = fetch_footage_into(root_ / "stalled", item("f", server.url("/f.mp4")),
                                    {.fetch_limit = std::chrono::milliseconds(300), .size_limit = footage_size_limit});
  ASSERT_FALSE(stalled.ok());
  EXPECT_TRUE(stalled.error().ends_with(" could not be reached")) << stalled.error();
  // A regular file stands where the parent folder should be, so the stock folder cannot be created
  // and the fetch ends with that error.
  testing::write_text(root_ / "blocked", "a file where a folder belongs");
  auto nowhere = fetch_footage_into(root_ / "blocked" / "stock", item("f", server.url("/f.mp4")));
  ASSERT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.error().starts_with("nowhere to put the footage: ")) << nowhere.error();
}

TEST_F(AccountFootage, AFetchGoesThroughTheProxyHttpsProxyNames) {
  const auto video = std::make_shared<const std::string>("through the proxy");
  HttpServer server([&](const RecordedRequest&) { return ScriptedAnswer{.body = video}; }, certificates());
  // The proxy itself knows where stock.test leads, so the name does not have to resolve on the
  // machine running the test.
  const auto proxy = HttpServer::connect_proxy({{"stock.test", server.port()}});
  ::setenv("https_proxy", proxy->origin().c_str(), 1);
  auto saved = fetch_footage_into(root_, item("p", "https://stock.test:" + std::to_string(server.port()) + "/f.mp4"),
                                  trusting());
  ::unsetenv("https_proxy");
  // The variable is removed before this first check, because a failing ASSERT leaves the test at
  // once and would otherwise pass the proxy on to later tests.
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(testing::read_text(*saved), *video);
  ASSERT_EQ(proxy->requests().size(), 1u);
  // For HTTPS the proxy sees just the request for a tunnel; the download itself passes through it
  // encrypted.
  EXPECT_EQ(proxy->requests()[0].method, "CONNECT");
}

}  // namespace
}  // namespace quesk::footage
