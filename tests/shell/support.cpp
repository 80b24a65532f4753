/*
 * Gives the shell's tests a blocking HTTP client and objects that undo their effect when they go
 * out of scope. RunningServer::page_call fetches the session cookie through the launch address on
 * first use, adds the headers of the server's own page and hands the request to http_call, which
 * opens a new connection for every call. Failures in setting up or connecting are thrown, so they
 * end the test at once.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace quesk::shell::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

namespace {

// The sizes are compared first because std::equal would otherwise read past a shorter b. The casts
// are needed since tolower is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> HttpAnswer::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

// Returns only when the whole answer is in; there is no time limit. Without error codes passed in,
// Asio and Beast throw on failure.
HttpAnswer http_call(std::uint16_t port, const HttpCall& call) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});

  http::request<http::string_body> request(http::string_to_verb(call.method), call.target, 11);
  if (call.send_host) request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // set replaces a field of the same name, so a Host among the caller's headers wins over the one
  // above, and of two equal names the last remains.
  for (const auto& [name, value] : call.headers) request.set(name, value);
  request.body() = call.body;
  // Derives Content-Length from the body, so it has to follow the assignment of the body.
  request.prepare_payload();
  http::write(socket, request);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // 1 GiB, because Beast's default limit would refuse large answers.
  parser.body_limit(std::uint64_t{1} << 30);
  // An answer to HEAD may state a length but carries no body; without this the read would wait for
  // bytes that never come.
  parser.skip(call.method == "HEAD");
  http::read(socket, buffer, parser);
  const auto& response = parser.get();

  HttpAnswer answer;
  answer.status = response.result_int();
  for (const auto& field : response) {
    answer.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  answer.body = response.body();
  return answer;
}

// Encodes byte by byte, slashes included, so the path becomes a single segment: "/a b" gives
// "/asset/%2Fa%20b".
std::string asset_target(const std::string& path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string target = "/asset/";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
        c == '(' || c == ')') {
      target += c;
    } else {
      target += '%';
      target += digits[byte >> 4];
      target += digits[byte & 0x0F];
    }
  }
  return target;
}

// Copies the old value, since setenv may invalidate what getenv returned. The name is kept as a
// pointer and must outlive the object.
ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedVariable::~ScopedVariable() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X characters, hence the modifiable string.
  auto pattern = (fs::temp_directory_path() / "quesk-shell-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  // Resolves links in the temporary folder's own path, so that tests can compare it with resolved
  // paths as text.
  path_ = fs::canonical(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error code keeps remove_all from throwing inside a destructor.
  fs::remove_all(path_, ignored);
}

RunningServer::RunningServer(CommandHandler commands, ServerOptions options, std::size_t max_queued_event_bytes)
    : events_(max_queued_event_bytes) {
  auto started = Server::start(
      std::move(options), std::move(commands),
      [this](std::function<void()> task) { asio::post(main_, std::move(task)); }, assets_, events_);
  if (!started) throw std::runtime_error(started.error());
  server_ = std::move(*started);
}

RunningServer::~RunningServer() {
  // The server goes first, while the executor it posts to still exists; join then waits for tasks
  // already queued.
  server_.reset();
  main_.join();
}

std::string RunningServer::cookie() {
  if (cookie_.empty()) {
    const auto address = server_->launch_address();
    // Cutting the origin off the launch address leaves the request target. From "a=b; Path=/" only
    // "a=b" is kept, and an empty result is asked for again next time.
    const auto answer = http_call(port(), {"GET", address.substr(server_->origin().size())});
    const auto set_cookie = answer.header("Set-Cookie").value_or("");
    cookie_ = set_cookie.substr(0, set_cookie.find(';'));
  }
  return cookie_;
}

HttpAnswer RunningServer::page_call(std::string method, std::string target, std::string body,
                                    std::vector<std::pair<std::string, std::string>> headers) {
  // The caller's headers come last, so they replace these.
  std::vector<std::pair<std::string, std::string>> all{{"Cookie", cookie()}};
  if (method == "POST") all.emplace_back("Origin", server_->origin());
  all.insert(all.end(), headers.begin(), headers.end());
  return http_call(port(), {std::move(method), std::move(target), std::move(all), std::move(body)});
}

}  // namespace quesk::shell::testing
