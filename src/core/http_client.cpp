/*
 * Sends HTTP requests over one reused curl handle and turns failures into sentences for the user.
 * Client::send checks the address, resets the handle, sets the options for this request and runs
 * the transfer. Meanwhile curl calls back into a Transfer, which collects headers, delivers the
 * head once before the body, and either keeps the body in the response or passes it on in pieces.
 * Afterwards a stop by the receiver is looked at first, then a stall, then curl's own error code,
 * because the first two also surface as curl errors.
 */
#include "core/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <boost/beast/http/status.hpp>
#include <cctype>
#include <new>

#include "core/log.h"
#include "core/unicode.h"

// The public web roots, taken from the build machine's CA bundle at build time.
extern "C" const char quesk_public_roots[], quesk_public_roots_end[];

namespace quesk::core::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view log_target = "quesk_desktop::http";
constexpr std::size_t piece_size = 1024 * 1024;

struct FreeUrl {
  void operator()(CURLU* url) const { ::curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, FreeUrl>;

struct FreeList {
  void operator()(curl_slist* list) const { ::curl_slist_free_all(list); }
};
struct FreeMime {
  void operator()(curl_mime* mime) const { ::curl_mime_free(mime); }
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char above 127 may have.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone has no first symbol to start from and gives an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Gives none when the address lacks the part. curl allocates the text, so it is copied and
// released with curl_free.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (::curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string out(text);
  ::curl_free(text);
  return out;
}

bool loopback_host(std::string_view host) { return host == "localhost" || host == "[::1]" || host.starts_with("127."); }

// Everything one transfer gathers, reached from curl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  Receiver* receiver = nullptr;
  // Unset: the transfer may be idle for any time.
  std::optional<Clock::duration> stall_limit;

  Response response;
  // Set before the receiver is called, so on_head runs at most once for a transfer.
  bool head_delivered = false;
  std::string pending;  // gathered body bytes not yet handed to the receiver
  bool stalled = false;
  curl_off_t moved = 0;  // bytes received and sent so far
  Clock::time_point last_byte = Clock::now();

  // Runs at the first body bytes, or from send when no body came. Redirects that curl follows are
  // behind it by then, so the status and length are those of the final answer.
  bool deliver_head() {
    head_delivered = true;
    ::curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    response.reason = reason_phrase(response.status);
    // curl reports -1 for an unknown length, and content_length is then left as it was.
    curl_off_t length = -1;
    ::curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) response.content_length = static_cast<std::uint64_t>(length);
    if (receiver && receiver->on_head && !receiver->on_head(response)) {
      response.stopped = true;
      return false;
    }
    return true;
  }

  bool flush() {
    // Once the receiver has refused, it gets no further pieces. Callers make sure that a receiver
    // with on_piece exists before they come here.
    if (pending.empty() || response.stopped) return !response.stopped;
    const bool go_on = receiver->on_piece(pending);
    pending.clear();
    if (!go_on) response.stopped = true;
    return go_on;
  }

  // curl hands over one header line per call, with its line end and without a closing zero.
  // Returning any other count than the one given would abort the transfer.
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      // A new answer begins (after a redirect or an interim one): only the last counts.
      transfer.response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      // Names are stored in lower case, which is what lets Response::header compare them exactly.
      // A repeated header keeps each of its lines, in order.
      transfer.response.headers.emplace_back(lower(trimmed(line.substr(0, colon))),
                                             std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string_view bytes(data, size * count);
    // Taking 0 of the bytes makes curl abort with a write error; send recognizes this by
    // response.stopped.
    if (!transfer.head_delivered && !transfer.deliver_head()) return 0;
    if (!transfer.receiver || !transfer.receiver->on_piece) {
      transfer.response.body.append(bytes);
      return bytes.size();
    }
    // Hands the gathered bytes on before they would grow past piece_size: with 900 KiB pending and
    // 200 KiB arriving, the 900 go out first and the 200 start the next piece.
    if (transfer.pending.size() + bytes.size() > piece_size && !transfer.flush()) return 0;
    transfer.pending.append(bytes);
    if (transfer.pending.size() >= piece_size && !transfer.flush()) return 0;
    return bytes.size();
  }

  // A byte moving either way counts: an upload that the peer stops reading stalls too.
  static int on_progress(void* self, curl_off_t, curl_off_t now_received, curl_off_t, curl_off_t now_sent) {
    auto& transfer = *static_cast<Transfer*>(self);
    const auto now = Clock::now();
    // Unequal rather than greater, so counters that start again also count as movement.
    if (now_received + now_sent != transfer.moved) {
      transfer.moved = now_received + now_sent;
      transfer.last_byte = now;
      return 0;
    }
    // last_byte starts when the Transfer is built, so time spent connecting counts towards the
    // limit too. Returning 1 makes curl abort the transfer.
    if (transfer.stall_limit && now - transfer.last_byte >= *transfer.stall_limit) {
      transfer.stalled = true;
      return 1;
    }
    return 0;
  }
};

std::string address_for_log(std::string_view url) {
  // Query strings of redirected or signed addresses may carry secrets.
  return std::string(url.substr(0, url.find_first_of("?#")));
}

}  // namespace

// Belongs before any other use of curl, while no other thread uses it; otherwise curl_easy_init
// would do this set-up on its own at the first client.
void global_init() { ::curl_global_init(CURL_GLOBAL_DEFAULT); }

bool reachable(std::string_view url, Reach reach) {
  const UrlHandle handle(::curl_url());
  if (!handle) throw std::bad_alloc();
  // No flag allows guessing, so an address without a scheme, such as "example.com/a", is refused
  // here.
  if (::curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  const auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
  const auto host = url_part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host) return false;
  if (*scheme == "https") return true;
  if (*scheme != "http") return false;
  return reach == Reach::http_or_https || loopback_host(*host);
}

// The name must be given in lower case. Of a repeated header the first value is returned, as a
// view that holds only as long as this response and its headers stay unchanged.
std::optional<std::string_view> Response::header(std::string_view lower_case_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_case_name) return value;
  }
  return std::nullopt;
}

// The phrase comes from Beast's table and not from the server, whose wording may differ and which
// sends none over HTTP/2: 404 gives "Not Found".
std::string reason_phrase(long status) {
  namespace beast_http = boost::beast::http;
  const auto known = beast_http::obsolete_reason(beast_http::int_to_status(static_cast<unsigned>(status)));
  if (status < 0 || status > 999 || known == "<unknown-status>") return "<unknown status code>";
  return std::string(known);
}

std::string status_error_text(long status, std::string_view url) {
  // Meant for error statuses: everything below 500 is called a client error.
  const char* kind = status < 500 ? "client" : "server";
  return "HTTP status " + std::string(kind) + " error (" + std::to_string(status) + " " + reason_phrase(status) +
         ") for url (" + std::string(url) + ")";
}

std::string host_of(std::string_view url) {
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

std::string network_failure_text(std::string_view url, NetworkFailure failure) {
  const std::string host = host_of(url);
  switch (failure) {
    case NetworkFailure::unreachable:
      return "QueskCut could not reach " + host +
             ": this computer seems to be offline, or a proxy blocks it. Check the connection and try again.";
    case NetworkFailure::proxy:
      return "QueskCut could not reach " + host +
             " through the proxy: the proxy could not be found or refused the connection. Check the proxy settings "
             "and try again.";
    case NetworkFailure::tls:
      return "QueskCut could not make a secure connection to " + host +
             ": its certificate could not be checked. Check that this computer's date and time are right and that no "
             "network filter is in the way, then try again.";
    case NetworkFailure::cut_off:
      return "The connection to " + host + " broke off. Check the connection and try again.";
    case NetworkFailure::other:
      // Leaves the switch for the general sentence below.
      break;
  }
  return "QueskCut could not complete its request to " + host + ". Try again later.";
}

std::string status_failure_text(std::string_view url, long status) {
  return host_of(url) + " answered " + std::to_string(status) + " " + reason_phrase(status) +
         " instead of the file. Try again later.";
}

namespace {

// True when the connection that failed was to another host than the address's: a proxy's.
bool failed_at_proxy(std::string_view url, std::string_view cause) {
  // Compares with lower-case text, so `cause` must already be in lower case, as send passes it.
  constexpr std::string_view lead = "failed to connect to ";
  const auto at = cause.find(lead);
  if (at == std::string_view::npos) return false;
  // From "failed to connect to proxy.lan port 3128" this takes "proxy.lan". Without " port " the
  // rest of the text is taken.
  const auto host = cause.substr(at + lead.size(), cause.find(" port ", at) - at - lead.size());
  std::string wanted = lowercase(host_of(url));
  // A colon starts a port only when no "]" follows it: "[::1]:8080" loses ":8080", while "[::1]"
  // stays whole. The brackets are taken off next, which leaves "::1".
  if (const auto colon = wanted.rfind(':'); colon != std::string::npos && wanted.find(']', colon) == std::string::npos)
    wanted.erase(colon);
  if (wanted.starts_with('[')) wanted = wanted.substr(1, wanted.size() - 2);
  return host != wanted;
}

NetworkFailure failure_of(std::string_view url, CURLcode code, long proxy_answer, std::string_view cause) {
  // A proxy that answered a refusal, or that could not be found or reached.
  if (proxy_answer >= 400 || code == CURLE_COULDNT_RESOLVE_PROXY) return NetworkFailure::proxy;
  // curl gives the same code whether the proxy or the host itself refused the connection, so this
  // test has to come before the switch, which calls that code unreachable.
  if (code == CURLE_COULDNT_CONNECT && failed_at_proxy(url, cause)) return NetworkFailure::proxy;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      return NetworkFailure::unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return NetworkFailure::tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return NetworkFailure::cut_off;
    default:
      return NetworkFailure::other;
  }
}

}  // namespace

struct Client::State {
  CURL* easy = nullptr;
  // curl reads the certificates from this string without copying it, so it lives beside the handle
  // and must not change during a transfer.
  std::string roots;
  ~State() {
    if (easy) ::curl_easy_cleanup(easy);
  }
};

Client::Client(std::unique_ptr<State> state) : state_(std::move(state)) {}
// These are defaulted here and not in the class because destroying the unique_ptr needs the
// complete State.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Client> Client::create(ClientOptions options) {
  auto state = std::make_unique<State>();
  state->easy = ::curl_easy_init();
  if (!state->easy) return Error{"The HTTP client could not be set up."};
  // Roots given in the options take the place of the built-in ones; they are not added to them.
  state->roots =
      options.roots_pem ? std::move(*options.roots_pem) : std::string(quesk_public_roots, quesk_public_roots_end);
  return Client(std::move(state));
}

// One call at a time for each client, as a curl handle must not be used by two threads at once. An
// answer such as 404 is still a Response, and callers have to look at its status; an Error means
// that no complete answer came.
Result<Response> Client::send(const Request& request, Receiver* receiver) {
  if (!reachable(request.url, request.reach)) {
    return Error{request.reach == Reach::http_or_https
                     ? "The address " + request.url + " is not an http or https address."
                     : "The address " + request.url + " is not an https address."};
  }
  const UrlHandle url(::curl_url());
  if (!url) throw std::bad_alloc();
  ::curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0);
  // The first "=" of a pair stays as it is and the rest is encoded, so "q" with "a&b" is added as
  // "q=a%26b". A name must therefore hold no "=" itself.
  for (const auto& [name, value] : request.query) {
    const auto pair = name + "=" + value;
    ::curl_url_set(url.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
  }

  CURL* easy = state_->easy;
  // Keeps the connection cache, forgets the previous request.
  ::curl_easy_reset(easy);
  // Starts out empty, so that an empty text after the transfer shows that curl wrote no details.
  char error_text[CURL_ERROR_SIZE] = {};
  ::curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  ::curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  ::curl_easy_setopt(easy, CURLOPT_CURLU, url.get());
  ::curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  ::curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.reach == Reach::http_or_https ? "http,https" : "https");
  ::curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
  ::curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.max_redirects);
  ::curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  // Without a limit nothing needs setting: the reset has put back curl's default, which is none.
  if (request.total_timeout) {
    ::curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout->count()));
  }
  // CURL_BLOB_NOCOPY passes only a pointer to the certificates. Clearing CAINFO and CAPATH
  // switches off curl's default locations, so that these roots alone decide.
  curl_blob roots{state_->roots.data(), state_->roots.size(), CURL_BLOB_NOCOPY};
  ::curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  ::curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  ::curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);
  ::curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  ::curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  ::curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Large reads keep a local or fast download from being bound by the calls per piece.
  ::curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
  if (request.user_agent) ::curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent->c_str());

  curl_slist* header_list = nullptr;
  // curl copies each line into the list, so the temporary strings passed here may go at once. The
  // list may get a new head, which is why header_list is assigned again.
  const auto add_header = [&header_list](const std::string& line) {
    auto* grown = ::curl_slist_append(header_list, line.c_str());
    if (!grown) throw std::bad_alloc();
    header_list = grown;
  };
  std::string logged_headers;
  for (const auto& header : request.headers) {
    add_header(header.name + ": " + header.value);
    if (!logged_headers.empty()) logged_headers += ", ";
    // The log gets the word "Sensitive" in place of a value marked so; the request itself carries
    // the real one.
    logged_headers += header.name + ": " + (header.sensitive ? "Sensitive" : header.value);
  }
  if (request.accept) add_header("Accept: " + *request.accept);

  std::unique_ptr<curl_mime, FreeMime> mime;
  // A JSON body wins when both kinds are given. curl does not copy it, so the request must stay
  // alive until the transfer ends, and the size is passed because the text is not measured by a
  // closing zero.
  if (request.json_body) {
    add_header("Content-Type: application/json");
    ::curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body->size()));
    ::curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.json_body->data());
  } else if (!request.multipart.empty()) {
    // Without this curl waits up to a second for "100 Continue" before each large body.
    add_header("Expect:");
    // curl copies the names and values of the parts, but the form itself must last until the
    // transfer is over.
    mime.reset(::curl_mime_init(easy));
    for (const auto& part : request.multipart) {
      curl_mimepart* field = ::curl_mime_addpart(mime.get());
      ::curl_mime_name(field, part.name.c_str());
      ::curl_mime_data(field, part.value.data(), part.value.size());
      if (part.file_name) ::curl_mime_filename(field, part.file_name->c_str());
      if (part.content_type) ::curl_mime_type(field, part.content_type->c_str());
    }
    ::curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get());
  }
  // HEAD needs NOBODY: with only the method's name changed, curl would wait for a body that never
  // comes. For the others CUSTOMREQUEST replaces the method that curl would choose, so a PUT with
  // a JSON body is not sent as POST.
  if (request.method == "HEAD") {
    ::curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || request.json_body || mime) {
    ::curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // Takes over the list after the last header was added. curl keeps only the pointer, so this must
  // outlive the transfer.
  const std::unique_ptr<curl_slist, FreeList> headers(header_list);
  ::curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

  // curl holds the address of this object for its callbacks, so it must stay in place until
  // curl_easy_perform returns.
  Transfer transfer;
  transfer.pending.reserve(piece_size);
  transfer.easy = easy;
  transfer.receiver = receiver;
  if (request.stall_limit) transfer.stall_limit = *request.stall_limit;
  ::curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  ::curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  ::curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  ::curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  ::curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  ::curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  ::curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

  log_debug(log_target, "request",
            {{"method", request.method}, {"address", address_for_log(request.url)}, {"headers", logged_headers}});
  // Blocks until the transfer ends; the callbacks, and through them the receiver, run on this
  // thread.
  const CURLcode code = ::curl_easy_perform(easy);
  // The handle outlives this call; nothing may point into it afterwards.
  ::curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  ::curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);

  // Whatever arrived reaches the receiver, also when the transfer failed later.
  if (receiver && receiver->on_piece && !transfer.pending.empty()) transfer.flush();
  // A stop asked for by the receiver is no failure, though curl reports a write error for it. The
  // response comes back with `stopped` set and must be told apart from a complete one by that.
  if (transfer.response.stopped) return std::move(transfer.response);
  if (transfer.stalled) {
    // Only a set stall_limit can set `stalled`, so the value is there. The number is cut to whole
    // seconds: 1500 ms is shown as 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*request.stall_limit).count();
    return Error{"The download from " + host_of(request.url) + " stalled: nothing arrived for " +
                 std::to_string(seconds) + " seconds. Check the connection and try again."};
  }
  if (code != CURLE_OK) {
    // curl does not fill the buffer for every failure; the general text for the code stands in
    // then.
    const std::string cause = error_text[0] != '\0' ? error_text : ::curl_easy_strerror(code);
    long proxy_answer = 0;
    ::curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxy_answer);
    log_warn(log_target, "a request failed", {{"address", address_for_log(request.url)}, {"cause", cause}});
    return Error{
        network_failure_text(request.url, failure_of(request.url, code, proxy_answer, core::lowercase(cause)))};
  }
  // An answer without a body, as to HEAD or with status 204, never reaches on_body, so its head is
  // delivered here. A refusal needs no extra step, since it is recorded in the response.
  if (!transfer.head_delivered) transfer.deliver_head();
  return std::move(transfer.response);
}

std::string decoding_error_text(std::string_view reason) {
  return "error decoding response body: " + std::string(reason);
}

// Needs a response whose body was kept, not one handed to on_piece, and does not look at the
// status.
Result<json::Value> json_body(const Response& response) {
  auto value = json::parse_value(response.body);
  if (!value) return Error{decoding_error_text(value.error())};
  return std::move(*value);
}

}  // namespace quesk::core::http
