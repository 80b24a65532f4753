#pragma once
// A scripted HTTP server on 127.0.0.1 that a test starts: plain or TLS with a
// CA the test makes, answers chosen per request (chunked, cut off, stalled,
// redirected, throttled), every request recorded, or a CONNECT proxy that
// reaches host names only it knows.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quesk::test {

struct RecordedRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& lower_case_name) const;
  std::string path() const { return target.substr(0, target.find('?')); }
};

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // Shared so that large bodies are not copied per request.
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  std::size_t offset = 0;                  // of the body's first byte sent
  std::optional<std::size_t> length;       // bytes sent from `offset`; none: to the end
  bool chunked = false;                    // no Content-Length, chunked transfer
  std::optional<std::size_t> cut_after;    // close the connection after this many body bytes
  std::optional<std::size_t> stall_after;  // send this many body bytes, then nothing more
  std::size_t bytes_per_second = 0;        // 0: as fast as the socket takes them

  static ScriptedAnswer text(int status, std::string body);
  static ScriptedAnswer redirect(int status, std::string location);
};

// The whole body, or the part a `Range: bytes=N-` asks for (206, or 416 past the end);
// for HEAD, only the length that a GET would send.
ScriptedAnswer serve_bytes(const RecordedRequest& request, std::shared_ptr<const std::string> body,
                           std::string content_type = "application/octet-stream");

struct TestCertificates {
  std::string ca_pem;  // the test's own root, handed to the client
  std::string server_certificate_pem;
  std::string server_key_pem;
};

// A root and a server certificate signed by it, for 127.0.0.1 and `host_names`.
TestCertificates make_test_certificates(const std::vector<std::string>& host_names);

class HttpServer {
 public:
  using Handler = std::function<ScriptedAnswer(const RecordedRequest&)>;

  // Plain HTTP.
  explicit HttpServer(Handler handler);
  // HTTPS with the given certificates.
  HttpServer(Handler handler, const TestCertificates& certificates);
  // A CONNECT proxy: tunnels to 127.0.0.1 at the port named for a host.
  static std::unique_ptr<HttpServer> connect_proxy(std::map<std::string, std::uint16_t> hosts);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string origin() const;
  std::string url(std::string_view path) const { return origin() + std::string(path); }

  void set_handler(Handler handler);
  std::vector<RecordedRequest> requests() const;
  void clear_requests();

 private:
  struct Tls;
  HttpServer(Handler handler, const TestCertificates* certificates, std::map<std::string, std::uint16_t> proxy_hosts);
  void accept_loop();
  void serve(int fd);
  void tunnel(int client_fd, const RecordedRequest& request);
  bool stopping() const { return stopping_; }
  void wait_until_stopped();

  Handler handler_;
  std::unique_ptr<Tls> tls_;
  std::map<std::string, std::uint16_t> proxy_hosts_;
  bool proxy_ = false;
  int listener_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<RecordedRequest> requests_;
  std::set<int> open_sockets_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stopping_ = false;
  std::thread acceptor_;
};

}  // namespace quesk::test
