#pragma once
// The program's HTTP client over TLS: one connection cache per client, the
// public web roots built in (never the system's store), host names always
// checked, proxies from http_proxy, https_proxy and no_proxy. Bodies arrive
// whole or streamed to the caller in pieces; the caller may stop a transfer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace quesk::core::http {

// Once in main, before any thread starts.
void global_init();

// Which addresses a request and its redirects may reach.
enum class Reach {
  http_or_https,
  // https, or plain http to a loopback host; redirects only to https.
  https_or_loopback,
};

// Whether `url` is an absolute http(s) address that `reach` allows.
bool reachable(std::string_view url, Reach reach);

struct Header {
  std::string name;
  std::string value;
  bool sensitive = false;  // kept out of every log line and error text
};

struct FormPart {
  std::string name;
  std::string value;
  std::optional<std::string> file_name{};
  std::optional<std::string> content_type{};
};

struct Request {
  std::string method = "GET";
  std::string url;
  Reach reach = Reach::http_or_https;
  // Appended to the address, form-urlencoded.
  std::vector<std::pair<std::string, std::string>> query{};
  std::vector<Header> headers{};
  std::optional<std::string> user_agent{};  // none: no User-Agent header at all
  std::optional<std::string> accept{};      // none: curl's "*/*"
  // At most one body.
  std::optional<std::string> json_body{};
  std::vector<FormPart> multipart{};

  std::chrono::milliseconds connect_timeout{30'000};
  std::optional<std::chrono::milliseconds> total_timeout{};  // the whole request, body included
  // Fails a transfer that moves no byte, in or out, for this long.
  std::optional<std::chrono::milliseconds> stall_limit{};
  long max_redirects = 10;
};

struct Response {
  long status = 0;
  std::string reason;  // the standard phrase of `status`, "<unknown status code>" for others
  // Of the final answer, names in lower case, in arrival order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::uint64_t> content_length;  // the exact body length announced, if any
  std::string body;                             // when no receiver took it
  bool stopped = false;                         // a receiver ended the transfer

  std::optional<std::string_view> header(std::string_view lower_case_name) const;
  bool failed() const { return status >= 400 && status <= 599; }
};

// "HTTP status client error (404 Not Found) for url (<url>)", naming the
// address that was asked for, never where a redirect led.
std::string status_error_text(long status, std::string_view url);
// The standard reason phrase of a status.
std::string reason_phrase(long status);

// Why a request never got its answer, as far as the user can act on it.
enum class NetworkFailure {
  unreachable,  // no name resolution, no connection, no answer in time
  proxy,        // the proxy could not be found or refused the connection
  tls,          // no secure connection: a certificate that does not check out
  cut_off,      // the connection broke during the transfer
  other,
};

// The host (and port) of an address, without the rest: what the user may see of it.
std::string host_of(std::string_view url);
// The sentence for a request to `url` that failed on the way; it names the
// host only, the full address and cause go to the log.
std::string network_failure_text(std::string_view url, NetworkFailure failure);
// The sentence for an answer with a failing status, naming the host only.
std::string status_failure_text(std::string_view url, long status);

// Takes the body of the final answer instead of Response::body.
struct Receiver {
  // The final answer's status and headers, before any of its body. False stops.
  std::function<bool(const Response& head)> on_head;
  // The body in order, in pieces gathered up to 1 MiB. False stops.
  std::function<bool(std::string_view piece)> on_piece;
};

struct ClientOptions {
  // PEM roots in place of the built-in ones (tests hand in their own CA).
  std::optional<std::string> roots_pem{};
};

class Client {
 public:
  static Result<Client> create(ClientOptions options = {});
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // Fails only when no answer arrived whole: not sent, refused by TLS, timed
  // out, stalled, or cut off. A failing status is an answer; see Response::failed.
  Result<Response> send(const Request& request, Receiver* receiver = nullptr);

 private:
  struct State;
  explicit Client(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// "error decoding response body: " and the reader's reason.
std::string decoding_error_text(std::string_view reason);

// The body as a JSON value; else "error decoding response body: ...".
Result<json::Value> json_body(const Response& response);

}  // namespace quesk::core::http
