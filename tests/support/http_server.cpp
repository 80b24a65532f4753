/*
 * Runs a loopback HTTP or HTTPS server whose answers come from a handler, or a CONNECT proxy when
 * there is no handler, and makes the certificates for the HTTPS case. The acceptor thread starts
 * one thread per connection; that thread reads requests in a loop, records each one, asks the
 * handler and writes the answer with the faults it scripts. Handler, recorded requests, open
 * sockets and threads are shared under `mutex_`. A descriptor is erased from `open_sockets_` and
 * closed under the same lock, which is what lets the destructor shut down the listed sockets by
 * number.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <stdexcept>

#include "core/http_client.h"

namespace quesk::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// Every test program that starts this server talks to it through the client.
const bool curl_ready = (core::http::global_init(), true);

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// ---- certificates -------------------------------------------------------------

template <class T, void (*Free)(T*)>
struct Freer {
  // The free function is part of the type, so the smart pointers carry no extra state and release
  // OpenSSL objects on every exit, including a throw from require().
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;

void require(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + step);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key");
  return key;
}

// `value` uses OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context names both
// certificates because "hash" is computed from the subject's key and "keyid" is copied from the
// issuer's key identifier; the subject's key must be set, and the issuer's identifier added,
// before those are asked for.
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  require(extension != nullptr, "extension");
  // X509_add_ext() stores a copy at the end of the list, so this one is still ours to free.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Builds the certificate without signing it: the caller adds the extensions first, as the
// signature has to cover them. With a null `issuer` the certificate names itself as issuer, which
// makes it a root.
Certificate new_certificate(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  Certificate certificate(X509_new());
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Valid from an hour ago until a day from now, so a small clock difference does not make it "not
  // yet valid".
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);
  return certificate;
}

std::string certificate_pem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // `data` points into the BIO's own memory, so the text is copied before the BIO is freed.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

std::string key_pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher and no password: the key is written unencrypted, and the TLS context loads it
  // without asking for one.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

// ---- writing answers ----------------------------------------------------------

std::string head_text(const ScriptedAnswer& answer, std::size_t body_length) {
  std::string head =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + core::http::reason_phrase(answer.status) + "\r\n";
  // A Content-Length from the handler wins over the computed one. HEAD answers rely on this: they
  // send no body but announce the length a GET would have.
  bool has_length = false;
  for (const auto& [name, value] : answer.headers) {
    head += name + ": " + value + "\r\n";
    has_length = has_length || lower(name) == "content-length";
  }
  if (answer.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (!has_length && answer.status != 204 && answer.status != 304) {
    head += "Content-Length: " + std::to_string(body_length) + "\r\n";
  }
  return head + "\r\n";
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& lower_case_name) const {
  // An exact lookup: recorded() stores the names in lower case, so "Range" would find nothing
  // where "range" does.
  const auto found = headers.find(lower_case_name);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

ScriptedAnswer ScriptedAnswer::text(int status, std::string body) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "text/plain"}};
  answer.body = std::make_shared<const std::string>(std::move(body));
  return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(int status, std::string location) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.headers = {{"Location", std::move(location)}};
  return answer;
}

ScriptedAnswer serve_bytes(const RecordedRequest& request, std::shared_ptr<const std::string> body,
                           std::string content_type) {
  ScriptedAnswer answer;
  answer.headers = {{"Content-Type", std::move(content_type)}, {"Accept-Ranges", "bytes"}};
  answer.body = std::move(body);
  const std::size_t size = answer.body->size();
  const auto range = request.header("range");
  if (range && range->starts_with("bytes=")) {
    // Only the start counts: stoull() stops at the dash, and an end after it is ignored.
    const std::size_t from = std::stoull(range->substr(6));
    if (from >= size) {
      answer.status = 416;
      answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      answer.length = 0;
      return answer;
    }
    // With 10 bytes, "bytes=4-" gives offset 4 and "bytes 4-9/10". Unlike a request without a
    // range, "bytes=0-" also gets 206.
    answer.status = 206;
    answer.offset = from;
    answer.headers.emplace_back(
        "Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
  }
  if (request.method == "HEAD") {
    // For that same range a HEAD announces 6 bytes, while the zero length keeps write_answer()
    // from sending them.
    answer.headers.emplace_back("Content-Length", std::to_string(size - answer.offset));
    answer.length = 0;
  }
  return answer;
}

TestCertificates make_test_certificates(const std::vector<std::string>& host_names) {
  const Key ca_key = new_key();
  const Certificate ca = new_certificate("QueskCut test root", ca_key.get(), nullptr, nullptr, 1);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The server certificate's "keyid" extension below takes its value from this identifier.
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  require(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "root signature");

  const Key server_key = new_key();
  const Certificate server = new_certificate("QueskCut test server", server_key.get(), ca.get(), ca_key.get(), 2);
  std::string names = "IP:127.0.0.1";
  for (const auto& host : host_names) names += ",DNS:" + host;
  add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  require(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "server signature");

  return {certificate_pem(ca.get()), certificate_pem(server.get()), key_pem(server_key.get())};
}

// ---- the server ---------------------------------------------------------------

struct HttpServer::Tls {
  // Defined here so that the header needs only a forward declaration and not asio's SSL headers.
  asio::ssl::context context{asio::ssl::context::tls_server};
};

HttpServer::HttpServer(Handler handler) : HttpServer(std::move(handler), nullptr, {}) {}

HttpServer::HttpServer(Handler handler, const TestCertificates& certificates)
    : HttpServer(std::move(handler), &certificates, {}) {}

std::unique_ptr<HttpServer> HttpServer::connect_proxy(std::map<std::string, std::uint16_t> hosts) {
  // std::make_unique cannot reach the private constructor, hence the plain new.
  return std::unique_ptr<HttpServer>(new HttpServer({}, nullptr, std::move(hosts)));
}

// All ways of making a server end here. An empty handler selects proxy mode; `proxy_` tests the
// member, not the moved-from parameter, which works because `handler_` is declared, and so
// initialised, before it.
HttpServer::HttpServer(Handler handler, const TestCertificates* certificates,
                       std::map<std::string, std::uint16_t> proxy_hosts)
    : handler_(std::move(handler)), proxy_hosts_(std::move(proxy_hosts)), proxy_(!handler_) {
  (void)curl_ready;
  if (certificates) {
    tls_ = std::make_unique<Tls>();
    tls_->context.use_certificate_chain(asio::buffer(certificates->server_certificate_pem));
    tls_->context.use_private_key(asio::buffer(certificates->server_key_pem), asio::ssl::context::pem);
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left 0, so the kernel picks a free one and getsockname() reads it back.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the test server could not listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the new thread uses the listener and the TLS context at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // After this join no new connection can appear, so the lists below are complete.
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> connections;
  {
    const std::lock_guard lock(mutex_);
    // Wakes threads blocked in a read or write. They close their descriptors themselves.
    for (const int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
    // Moved out so that the joins happen without the lock, which each ending thread needs to
    // forget its socket.
    connections.swap(connections_);
  }
  // A stalled thread tests `stopping_` while holding the mutex. As the mutex was taken above after
  // the flag was set, such a thread has either seen the flag or is already waiting, so this
  // wake-up cannot be missed.
  stopped_.notify_all();
  for (auto& connection : connections) connection.join();
}

std::string HttpServer::origin() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void HttpServer::set_handler(Handler handler) {
  // Takes effect with the next request read, even on an open connection, since serve() copies the
  // handler for each request. The proxy mode stays as it was at construction.
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> HttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::clear_requests() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

void HttpServer::wait_until_stopped() {
  std::unique_lock lock(mutex_);
  stopped_.wait(lock, [this] { return stopping(); });
}

void HttpServer::accept_loop() {
  while (!stopping()) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping()) return;
      continue;
    }
    // Held until the thread is stored, so even a connection that ends at once cannot erase its
    // socket before the bookkeeping is done.
    const std::lock_guard lock(mutex_);
    open_sockets_.insert(fd);
    connections_.emplace_back([this, fd] {
      serve(fd);
      const std::lock_guard lock(mutex_);
      open_sockets_.erase(fd);
      ::close(fd);
    });
  }
}

namespace {

// Writes the answer's body part by part; false once the connection is to end.
template <class Stream>
bool write_answer(Stream& stream, const ScriptedAnswer& answer, const std::function<bool()>& stopping,
                  const std::function<void()>& stall) {
  const auto& whole = *answer.body;
  // Clamped because substr() throws when the start lies past the end.
  const std::size_t from = std::min(answer.offset, whole.size());
  const std::string_view body = std::string_view(whole).substr(from, answer.length.value_or(std::string::npos));
  asio::write(stream, asio::buffer(head_text(answer, body.size())));

  // The head has already announced the full length, so stopping early looks like a broken transfer
  // to the client: of 1000 bytes with `cut_after` 300, it gets 300 and then the end of the
  // connection.
  std::size_t limit = body.size();
  if (answer.cut_after) limit = std::min(limit, *answer.cut_after);
  if (answer.stall_after) limit = std::min(limit, *answer.stall_after);
  // A throttled body goes out in twentieths of a second: 1000 bytes a second means slices of 50
  // bytes. The minimum of 1 keeps the loop moving at very low rates.
  const std::size_t slice =
      answer.bytes_per_second ? std::max<std::size_t>(answer.bytes_per_second / 20, 1) : 256 * 1024;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t sent = 0; sent < limit && !stopping();) {
    const auto part = body.substr(sent, std::min(slice, limit - sent));
    if (answer.chunked) {
      char size[32];
      // Chunk sizes are hexadecimal, so a full 256 KiB slice is announced as "40000". A slice here
      // is never empty, which matters because a chunk of size zero would end the body.
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      asio::write(stream, asio::buffer(std::string(size) + std::string(part) + "\r\n"));
    } else {
      asio::write(stream, asio::buffer(part.data(), part.size()));
    }
    sent += part.size();
    if (answer.bytes_per_second) {
      const auto due = start + std::chrono::microseconds(sent * 1'000'000 / answer.bytes_per_second);
      std::this_thread::sleep_until(due);
    }
  }
  // Holds the connection open and silent until the server stops, even if the whole body has been
  // sent.
  if (answer.stall_after) {
    stall();
    return false;
  }
  // A cut at or past the end of the body is no cut: the answer is completed and the connection may
  // go on.
  if (answer.cut_after && *answer.cut_after < body.size()) return false;
  if (answer.chunked) asio::write(stream, asio::buffer(std::string("0\r\n\r\n")));
  return true;
}

RecordedRequest recorded(const beast::http::request<beast::http::string_body>& request) {
  RecordedRequest out;
  out.method = std::string(request.method_string());
  out.target = std::string(request.target());
  // When a field is repeated, its last value is the one kept.
  for (const auto& field : request) out.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  out.body = request.body();
  return out;
}

}  // namespace

void HttpServer::serve(int fd) {
  asio::io_context io;
  tcp::socket socket(io);
  // From here the asio socket would close the descriptor in its destructor; the release at the end
  // hands it back, so that the caller closes it exactly once.
  socket.assign(tcp::v4(), fd);
  // The head and the body go out in separate writes; without this each answer waits on a delayed ACK.
  socket.set_option(tcp::no_delay(true));
  // Generic so that one loop serves both the plain socket and the TLS stream.
  const auto run = [&](auto& stream) {
    // Outlives the single request, as a read may already take in bytes of the next one.
    beast::flat_buffer buffer;
    while (!stopping()) {
      beast::http::request_parser<beast::http::string_body> parser;
      // Room for a whole 200 MB upload of the benchmarks.
      parser.body_limit(256 * 1024 * 1024);
      beast::error_code error;
      beast::http::read(stream, buffer, parser, error);
      // Also the normal way out, when the client closes or the destructor shuts the socket down.
      if (error) return;
      const auto request = recorded(parser.get());
      Handler handler;
      {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // Copied so that it runs without the lock: a handler may call requests() or set_handler()
        // without a deadlock, and finds its own request already recorded.
        handler = handler_;
      }
      if (proxy_) {
        // The tunnel works on the raw descriptor, so it is only entered from a plain socket.
        if constexpr (std::is_same_v<std::decay_t<decltype(stream)>, tcp::socket>) tunnel(fd, request);
        return;
      }
      const auto answer = handler(request);
      if (!write_answer(
              stream, answer, [this] { return stopping(); }, [this] { wait_until_stopped(); }))
        return;
      if (!parser.keep_alive()) return;
    }
  };
  try {
    if (tls_) {
      // Wraps the socket by reference, so the descriptor can still be released after the TLS
      // stream is gone.
      asio::ssl::stream<tcp::socket&> stream(socket, tls_->context);
      beast::error_code error;
      stream.handshake(asio::ssl::stream_base::server, error);
      if (!error) run(stream);
    } else {
      run(socket);
    }
  } catch (const std::exception&) {
    // A client that went away mid-answer ends its connection, nothing more.
  }
  // The descriptor is closed by the caller, after it is forgotten.
  (void)socket.release();
}

void HttpServer::tunnel(int client_fd, const RecordedRequest& request) {
  const auto send_text = [client_fd](const std::string& text) {
    [[maybe_unused]] const auto sent = ::send(client_fd, text.data(), text.size(), MSG_NOSIGNAL);
  };
  // "media.test:443" gives "media.test". The port asked for is ignored; the map decides which
  // local port is reached.
  const auto host = request.target.substr(0, request.target.rfind(':'));
  const auto known = proxy_hosts_.find(host);
  if (request.method != "CONNECT" || known == proxy_hosts_.end()) {
    send_text("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(known->second);
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(upstream);
    send_text("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    // Listed so that the destructor can also wake a tunnel blocked on this side.
    open_sockets_.insert(upstream);
  }
  send_text("HTTP/1.1 200 Connection established\r\n\r\n");
  pollfd ends[2] = {{client_fd, POLLIN, 0}, {upstream, POLLIN, 0}};
  char buffer[64 * 1024];
  bool open = true;
  while (open && !stopping()) {
    // The timeout brings the loop back to its stop check at least every 200 ms on an idle tunnel.
    if (::poll(ends, 2, 200) < 0) break;
    for (int i = 0; i < 2 && open; ++i) {
      // Hang-ups and errors are read as well, so that recv() reports the end and closes the
      // tunnel.
      if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const auto got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
      // Bytes go to the other end, `1 - i`. When either side closes or takes less than was read,
      // the whole tunnel ends.
      open = got > 0 && ::send(ends[1 - i].fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) == got;
    }
  }
  const std::lock_guard lock(mutex_);
  open_sockets_.erase(upstream);
  ::close(upstream);
}

}  // namespace quesk::test
