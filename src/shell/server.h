#pragma once
// The loopback HTTP server that stands in for a web-view shell: it serves the
// page, its commands, its events and its local files, to our own page only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "shell/events.h"
#include "shell/reply.h"
#include "shell/scope.h"

namespace quesk::shell {

// One file of the built page, compiled into the program.
struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-1a2b3c.js"
  std::string_view content_type;
  std::string_view bytes;
};

// Runs tasks one at a time in the order given (the application's main
// executor); callable from any thread.
using Executor = std::function<void(std::function<void()>)>;

// Runs on the main executor for every command call. Answers false when the
// name is unknown (the call then fails with "Command {name} not found");
// otherwise the handler answers through the reply, at once or later.
using CommandHandler = std::function<bool(const std::string& name, json::Value args, const Reply& reply)>;

// Everything from our own origin; inline styles, which the page's components set.
inline constexpr std::string_view default_content_security_policy =
    "default-src 'self'; img-src 'self' data:; media-src 'self'; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:";

struct ServerOptions {
  std::uint16_t port = 0;  // 0 takes a free port
  unsigned threads = 2;
  std::span<const EmbeddedFile> page;  // must outlive the server
  std::string content_security_policy{default_content_security_policy};
  // The largest argument the page sends, a clip's change or subtitles, is far below this.
  std::size_t max_body_bytes = std::size_t{1} << 20;
  // Beyond this many open connections, accepting waits until one closes.
  std::size_t max_connections = 256;
  // Connections that have not yet shown the run's secret; the oldest goes first.
  std::size_t max_unproven_connections = 16;
  // How long a caller that has not shown the secret may take to send a request's header.
  std::chrono::milliseconds header_time{10'000};
  std::chrono::seconds heartbeat{15};
  // The stored appearance setting ("light", "dark" or "system"), read for each load of the
  // page so that its first frame is drawn in it; any other answer leaves the page to decide.
  std::function<std::string()> appearance;
};

class Server {
 public:
  // Listens on 127.0.0.1 and serves on threads of its own until destroyed.
  // Command calls and asset reads go to `main`; `assets` and `events` must
  // outlive the server and every task it hands to `main`.
  static Result<std::unique_ptr<Server>> start(ServerOptions options, CommandHandler commands, Executor main,
                                               const AssetScope& assets, EventHub& events);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>"
  const std::string& origin() const;
  // The address that lets a browser in. It holds the run's secret: show it
  // to the user, never write it to the log.
  std::string launch_address() const;

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quesk::shell
