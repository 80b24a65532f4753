#pragma once
// What the shell's tests share: a plain HTTP/1.1 client over a real loopback
// socket, a running server, temporary folders and environment variables.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "shell/events.h"
#include "shell/scope.h"
#include "shell/server.h"

namespace quesk::shell::testing {

struct HttpCall {
  HttpCall(std::string method, std::string target, std::vector<std::pair<std::string, std::string>> headers = {},
           std::string body = {}, bool send_host = true)
      : method(std::move(method)),
        target(std::move(target)),
        headers(std::move(headers)),
        body(std::move(body)),
        send_host(send_host) {}

  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool send_host;  // our own Host, unless the headers name one
};

struct HttpAnswer {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;

  // The value of the first header of that name (any case), if any.
  std::optional<std::string> header(std::string_view name) const;
};

HttpAnswer http_call(std::uint16_t port, const HttpCall& call);

// The target that the bridge's convertFileSrc gives for a path.
std::string asset_target(const std::string& path);

// Sets (or, with none, unsets) an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A running server whose main executor is one thread of its own.
class RunningServer {
 public:
  RunningServer(CommandHandler commands, ServerOptions options = {}, std::size_t max_queued_event_bytes = 8 << 20);
  ~RunningServer();

  Server& server() { return *server_; }
  // Stops the server now; the object keeps only its main executor.
  void stop_server() { server_.reset(); }
  EventHub& events() { return events_; }
  AssetScope& assets() { return assets_; }
  std::uint16_t port() const { return server_->port(); }

  // The "name=value" cookie the launch address sets.
  std::string cookie();
  // A call as our own page makes it: cookie, and our Origin on a POST.
  HttpAnswer page_call(std::string method, std::string target, std::string body = {},
                       std::vector<std::pair<std::string, std::string>> headers = {});

 private:
  boost::asio::thread_pool main_{1};
  AssetScope assets_;
  EventHub events_;
  std::unique_ptr<Server> server_;
  std::string cookie_;
};

}  // namespace quesk::shell::testing
