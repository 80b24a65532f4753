#include "shell/server.h"

#include <fcntl.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "core/log.h"
#include "core/unicode.h"
#include "shell/asset.h"
#include "shell/bridge_script.h"
#include "shell/secret.h"
#include "shell/url.h"

namespace quesk::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view log_target = "quesk_desktop::shell";
constexpr std::size_t file_chunk = 256 * 1024;
constexpr std::size_t header_limit = 64 * 1024;
// Bytes read ahead of the parser: a whole header must fit, and nothing more is
// taken in before the caller is known.
constexpr std::size_t read_buffer_limit = header_limit + 8 * 1024;
constexpr auto idle_limit = std::chrono::minutes(2);
// After a last answer, what the caller still sends is read and dropped for a
// moment, so that closing does not reset the connection before the caller has
// read the answer.
constexpr auto linger_time = std::chrono::seconds(1);
constexpr std::size_t linger_limit = 1 << 20;
// Once a body this large has been taken apart, the memory it took is handed back to the system.
constexpr std::size_t large_body = 64 * 1024;
// Waits between attempts to accept while the process has no descriptor left.
constexpr auto first_accept_pause = std::chrono::milliseconds(50);
constexpr auto longest_accept_pause = std::chrono::seconds(1);
// How long a stopping server lets the answers already given go out.
constexpr auto answer_grace = std::chrono::milliseconds(1000);

constexpr std::string_view refused_text = "Open QueskCut from the address it printed when it started.";
constexpr std::string_view not_found_text = "Nothing is served at this address.";
constexpr std::string_view wrong_method_text = "This address does not answer that kind of request.";
constexpr std::string_view too_large_text = "The request is larger than QueskCut accepts.";
constexpr std::string_view nul_in_name_text = "A command name cannot contain a NUL character.";

// Beast of this Boost release speaks boost::string_view.
beast::string_view to_beast(std::string_view text) { return {text.data(), text.size()}; }
std::string_view to_std(beast::string_view text) { return {text.data(), text.size()}; }

// The child processes we start must not inherit our sockets.
void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// A response as it leaves: the header, then the bytes of `owned`, `borrowed`
// or `file`, whichever is set.
struct Outgoing {
  http::response<http::empty_body> head;
  std::string owned;
  std::string_view borrowed;
  std::optional<FileRegion> file;
};

Outgoing respond(http::status status, std::string_view content_type, std::string owned,
                 std::string_view borrowed = {}) {
  Outgoing out;
  out.head.result(status);
  if (!content_type.empty()) out.head.set(http::field::content_type, to_beast(content_type));
  out.head.set(http::field::cache_control, "no-store");
  out.head.set("X-Content-Type-Options", "nosniff");
  out.head.set("Referrer-Policy", "no-referrer");
  out.head.content_length(owned.size() + borrowed.size());
  out.owned = std::move(owned);
  out.borrowed = borrowed;
  return out;
}

Outgoing sentence(http::status status, std::string_view text) {
  return respond(status, "text/plain; charset=utf-8", std::string(text));
}

Outgoing wrong_method(std::string_view allowed) {
  auto out = sentence(http::status::method_not_allowed, wrong_method_text);
  out.head.set(http::field::allow, to_beast(allowed));
  return out;
}

Outgoing command_answer(Answer answer) {
  if (answer.ok) return respond(http::status::ok, "application/json", std::move(answer.body));
  return respond(http::status::bad_request, "text/plain; charset=utf-8", std::move(answer.body));
}

Outgoing asset_answer(AssetAnswer answer) {
  Outgoing out;
  out.head.result(answer.status);
  for (auto& [name, value] : answer.headers) out.head.insert(name, value);
  if (!answer.body) out.head.content_length(0);
  out.file = std::move(answer.body);
  return out;
}

// Where the bridge goes in the page: the first thing in its head, else in front of everything.
std::size_t head_start(std::string_view html) {
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (auto head = lower.find("<head"); head != std::string::npos; head = lower.find("<head", head + 1)) {
    const char after = head + 5 < lower.size() ? lower[head + 5] : '\0';  // not "<header"
    if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r') {
      return lower.find('>', head) + 1;
    }
  }
  return 0;
}

// The element that tells the page's first script the stored appearance; none for an unknown one.
std::string appearance_element(const std::function<std::string()>& appearance) {
  if (!appearance) return {};
  const std::string setting = appearance();
  if (setting != "light" && setting != "dark" && setting != "system") return {};
  return "<meta name=\"appearance\" content=\"" + setting + "\">";
}

// Lets other threads hand work to the server's threads, and stops them from
// doing so before those threads go away. Answers are counted until they are
// sent, so that the server can let those already given go out before it stops.
class Inbox {
 public:
  explicit Inbox(asio::io_context& context) : context_(&context) {}

  template <class Task>
  void post(Task&& task) {
    std::lock_guard lock(mutex_);
    if (context_) asio::post(*context_, std::forward<Task>(task));
  }

  // The task must call answer_settled() once the answer is sent or cannot be.
  template <class Task>
  void post_answer(Task&& task) {
    std::lock_guard lock(mutex_);
    if (!context_) return;
    ++unsettled_;
    asio::post(*context_, std::forward<Task>(task));
  }

  void answer_settled() {
    {
      std::lock_guard lock(mutex_);
      --unsettled_;
    }
    settled_.notify_all();
  }

  bool closed() {
    std::lock_guard lock(mutex_);
    return context_ == nullptr;
  }

  // Takes nothing more, then waits up to `grace` for the answers already taken.
  void close(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    context_ = nullptr;
    settled_.wait_for(lock, grace, [this] { return unsettled_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  asio::io_context* context_;
  std::size_t unsettled_ = 0;
};

class Connection;

// The connections that are open, and those among them that have not yet
// shown the run's secret, oldest first.
struct ConnectionCount {
  std::mutex mutex;
  std::size_t open = 0;
  std::list<std::weak_ptr<Connection>> unproven;
  bool accept_waiting = false;  // accepting stopped at the limit and waits for a connection to close
  bool stopping = false;
};

}  // namespace

struct Server::Impl {
  Impl(ServerOptions options, CommandHandler commands, Executor main, const AssetScope& assets, EventHub& events,
       RunSecret secret)
      : options(std::move(options)),
        commands(std::make_shared<CommandHandler>(std::move(commands))),
        main(std::move(main)),
        assets(assets),
        events(events),
        secret(std::move(secret)) {}

  void accept();
  void on_accept_failed(const beast::error_code& error);
  // A connection has gone; accepting goes on when it waited for one.
  void connection_closed();
  const EmbeddedFile* page_file(std::string_view path) const;

  ServerOptions options;
  std::shared_ptr<const CommandHandler> commands;
  Executor main;
  const AssetScope& assets;
  EventHub& events;
  RunSecret secret;

  std::uint16_t port = 0;
  std::string origin;       // http://127.0.0.1:port
  std::string host;         // 127.0.0.1:port
  std::string cookie_name;  // cookies are shared across ports, so each port has its own
  std::string index_page;   // index.html with the bridge
  std::size_t index_head = 0;  // where the bridge ends, for what each load adds
  std::unordered_map<std::string_view, const EmbeddedFile*> files;

  // Before the context: connections still held by its handlers report to it as the context goes.
  ConnectionCount connections;
  asio::io_context context;
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>(context);
  tcp::acceptor acceptor{context};
  asio::steady_timer accept_pause{context};
  std::chrono::milliseconds next_accept_pause = first_accept_pause;
  bool out_of_descriptors = false;  // the episode has been logged
  std::vector<std::thread> threads;
};

namespace {

using Request = http::request<http::string_body>;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server::Impl& server)
      : stream_(std::move(socket)),
        server_(server),
        answer_wait_(stream_.get_executor()),
        heartbeat_(stream_.get_executor()) {}

  ~Connection() {
    {
      std::lock_guard lock(server_.connections.mutex);
      if (unproven_entry_) server_.connections.unproven.erase(*unproven_entry_);
    }
    server_.connection_closed();
  }

  void start() {
    admit();
    read_request();
  }

 private:
  // Hands an answer made on another thread back to this connection, unless
  // the connection or the server has gone in the meantime.
  static void deliver(const std::shared_ptr<Inbox>& inbox, std::weak_ptr<Connection> weak, Outgoing out) {
    inbox->post_answer([inbox, weak = std::move(weak), out = std::move(out)]() mutable {
      auto self = weak.lock();
      if (!self) return inbox->answer_settled();
      asio::post(self->stream_.get_executor(), [self, out = std::move(out)]() mutable {
        self->answer_unsettled_ = true;
        self->send(std::move(out));
      });
    });
  }

  void settle_answer() {
    if (std::exchange(answer_unsettled_, false)) server_.inbox->answer_settled();
  }

  // Answers made elsewhere hold the connection only weakly; this pending
  // wait keeps it until the answer comes, and goes with the server.
  void await_answer() {
    answer_wait_.expires_at(asio::steady_timer::time_point::max());
    answer_wait_.async_wait([self = shared_from_this()](beast::error_code) {});
  }

  // Counts this connection as open and not yet proven. Past the limit of
  // unproven connections the oldest of them is closed, so that idle or slow
  // callers without the secret cannot take every place.
  void admit() {
    std::shared_ptr<Connection> evicted;
    {
      auto& count = server_.connections;
      std::lock_guard lock(count.mutex);
      ++count.open;
      unproven_entry_ = count.unproven.insert(count.unproven.end(), weak_from_this());
      if (count.unproven.size() > server_.options.max_unproven_connections) {
        // One on its way out removes its own entry; this one is the newest.
        for (auto entry = count.unproven.begin(); entry != *unproven_entry_; ++entry) {
          if ((evicted = entry->lock())) {
            evicted->unproven_entry_.reset();
            count.unproven.erase(entry);
            break;
          }
        }
      }
    }
    if (evicted) asio::post(evicted->stream_.get_executor(), [evicted] { evicted->close(); });
  }

  // The caller has shown the secret: the connection is no longer counted among the unproven.
  void prove() {
    proven_ = true;
    std::lock_guard lock(server_.connections.mutex);
    if (unproven_entry_) server_.connections.unproven.erase(*unproven_entry_);
    unproven_entry_.reset();
  }

  // The header first: the body is read only for a caller that has shown the secret.
  void read_request() {
    parser_.emplace();
    parser_->header_limit(header_limit);
    // Checked by hand once the caller is known (this release of Beast cannot leave it unset).
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(proven_ ? std::chrono::milliseconds(idle_limit) : server_.options.header_time);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_header(error); });
  }

  void on_header(beast::error_code error) {
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
      head_only_ = false;
      return refuse(http::status::payload_too_large, too_large_text);
    }
    if (error) return close();
    if (server_.inbox->closed()) return close();  // the server is on its way out
    const auto& request = parser_->get();
    head_only_ = request.method() == http::verb::head;
    keep_alive_ = request.keep_alive();
    const auto target = split_target(to_std(request.target()));
    // A page from another site may reach us through a name it controls; only ours will do.
    if (!single_header_is(request, http::field::host, server_.host)) {
      return refuse(http::status::forbidden, refused_text);
    }
    if (target.path == "/_open") {
      if (!parser_->is_done()) keep_alive_ = false;  // a body it may carry is never read
      return launch(target.query);
    }
    if (!has_cookie(request)) return refuse(http::status::forbidden, refused_text);
    if (request.method() == http::verb::post && !single_header_is(request, http::field::origin, server_.origin)) {
      return refuse(http::status::forbidden, refused_text);
    }
    prove();
    if (parser_->is_done()) return on_read({});
    const auto length = parser_->content_length();
    if (length && *length > server_.options.max_body_bytes) {
      head_only_ = false;
      return refuse(http::status::payload_too_large, too_large_text);
    }
    parser_->body_limit(server_.options.max_body_bytes);
    stream_.expires_after(idle_limit);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_read(error); });
  }

  void on_read(beast::error_code error) {
    if (error == http::error::body_limit) {
      head_only_ = false;
      return refuse(http::status::payload_too_large, too_large_text);
    }
    if (error) return close();
    Request request = parser_->release();
    route(request);
  }

  // Answers at once and closes: nothing more is read from this caller.
  void refuse(http::status status, std::string_view text) {
    keep_alive_ = false;
    send(sentence(status, text));
  }

  // A request of the program's own window, which names itself in its user agent ("... QueskCutWindow/1.0.4").
  static bool from_window(const Request& request) {
    const std::string_view agent = to_std(request[http::field::user_agent]);
    const std::string token = std::string(window_agent_name) + "/";
    return agent.find(token) != std::string_view::npos;
  }

  bool single_header_is(const Request& request, http::field field, std::string_view expected) const {
    return request.count(field) == 1 && to_std(request[field]) == expected;
  }

  bool has_cookie(const Request& request) const {
    const auto [first, last] = request.equal_range(http::field::cookie);
    for (auto field = first; field != last; ++field) {
      std::string_view cookies = to_std(field->value());
      while (!cookies.empty()) {
        const auto end = cookies.find(';');
        auto pair = cookies.substr(0, end);
        pair.remove_prefix(std::min(pair.find_first_not_of(' '), pair.size()));
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == server_.cookie_name &&
            server_.secret.matches(pair.substr(equals + 1))) {
          return true;
        }
        if (end == std::string_view::npos) break;
        cookies.remove_prefix(end + 1);
      }
    }
    return false;
  }

  void route(Request& request) {
    const auto target = split_target(to_std(request.target()));
    const auto method = request.method();
    const bool reading = method == http::verb::get || method == http::verb::head;
    if (target.path.starts_with("/ipc/")) {
      if (method != http::verb::post) return send(wrong_method("POST"));
      return call_command(target.path.substr(5), std::move(request.body()));
    }
    if (target.path == "/events") {
      if (method != http::verb::get) return send(wrong_method("GET"));
      return open_events();
    }
    if (!reading) return send(wrong_method("GET, HEAD"));
    if (target.path.starts_with("/asset/")) return read_asset(request, target.path.substr(7), target.query);
    return send_page(target.path);
  }

  void launch(std::string_view query) {
    const auto token = query_value(query, "t");
    if (!token || !server_.secret.matches(*token)) return send(sentence(http::status::forbidden, refused_text));
    auto out = respond(http::status::see_other, {}, {});
    out.head.set(http::field::location, "/");
    out.head.set(http::field::set_cookie,
                 server_.cookie_name + "=" + server_.secret.text() + "; Path=/; HttpOnly; SameSite=Strict");
    send(std::move(out));
  }

  void call_command(std::string_view encoded_name, std::string body) {
    std::string name = core::valid_text(percent_decode(encoded_name));
    // Such a name would cut the text short wherever it is shown or looked up.
    if (name.find('\0') != std::string::npos) return send(command_answer({false, std::string(nul_in_name_text)}));
    const bool large = body.size() > large_body;
    json::Value args = json::Value::object();
    if (!body.empty()) {
      auto parsed = json::parse_value(body);
      if (!parsed) {
        return send(command_answer({false, "invalid args for command `" + name + "`: " + parsed.error()}));
      }
      args = std::move(*parsed);
    }
    Reply reply([inbox = server_.inbox, weak = weak_from_this()](Answer answer) {
      deliver(inbox, weak, command_answer(std::move(answer)));
    });
    await_answer();
    server_.main([commands = server_.commands, name = std::move(name), args = std::move(args), reply, large]() mutable {
      if (!(*commands)(name, std::move(args), reply)) reply.reject("Command " + name + " not found");
      // The arguments are gone by now unless the command kept them; what their
      // many small pieces took would otherwise stay with the process.
      if (large) ::malloc_trim(0);
    });
  }

  void read_asset(const Request& request, std::string_view encoded_path, std::string_view query) {
    AssetRequest asset{std::string(encoded_path), std::nullopt, std::nullopt,
                       query_value(query, "download").has_value()};
    if (request.count(http::field::range) > 0) asset.range = std::string(to_std(request[http::field::range]));
    if (single_header_is(request, http::field::origin, server_.origin)) asset.origin = server_.origin;
    asset.open_range_to_end = from_window(request);
    await_answer();
    server_.main([scope = &server_.assets, inbox = server_.inbox, weak = weak_from_this(), asset = std::move(asset)] {
      deliver(inbox, weak, asset_answer(serve_asset(*scope, asset)));
    });
  }

  void send_page(std::string_view path) {
    std::string_view type, bytes;
    std::string owned;
    if (path == bridge_path) {
      type = "text/javascript";
      bytes = bridge_script;
    } else if (const auto* index = server_.page_file("/index.html"); index && (path == "/" || path == "/index.html")) {
      type = index->content_type;
      owned = server_.index_page;
      owned.insert(server_.index_head, appearance_element(server_.options.appearance));
    } else if (const auto* file = server_.page_file(path)) {
      type = file->content_type;
      bytes = file->bytes;
    } else {
      return send(sentence(http::status::not_found, not_found_text));
    }
    auto out = respond(http::status::ok, type, std::move(owned), bytes);
    out.head.set("Content-Security-Policy", server_.options.content_security_policy);
    send(std::move(out));
  }

  // ---- the event stream ----

  void open_events() {
    listener_ = server_.events.listen([inbox = server_.inbox, weak = weak_from_this()] {
      inbox->post([weak] {
        if (auto self = weak.lock()) asio::post(self->stream_.get_executor(), [self] { self->pump_events(); });
      });
    });
    // No length: the stream lasts as long as the connection.
    Outgoing out;
    out.head.result(http::status::ok);
    out.head.set(http::field::content_type, "text/event-stream");
    out.head.set(http::field::cache_control, "no-store");
    out.head.set("X-Content-Type-Options", "nosniff");
    keep_alive_ = false;
    streaming_events_ = true;
    send(std::move(out));
  }

  void begin_events() {
    events_flowing_ = true;
    stream_.expires_never();
    watch_for_close();
    schedule_heartbeat();
    pump_events();
  }

  // The page sends nothing on this connection; a read ends only when it goes.
  void watch_for_close() {
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->close();
      self->watch_for_close();
    });
  }

  void schedule_heartbeat() {
    heartbeat_.expires_after(server_.options.heartbeat);
    heartbeat_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->heartbeat_due_ = true;
      self->pump_events();
      self->schedule_heartbeat();
    });
  }

  void pump_events() {
    // Until the header is out, events wait in the listener.
    if (!events_flowing_ || !listener_) return;
    // Even while a write waits on a page that stopped reading: it is let go at
    // once, with what it holds here and in the system's buffers.
    if (listener_->dropped()) {
      beast::error_code ignored;
      stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
      return close();
    }
    if (writing_events_) return;
    if (!listener_->take(event_text_)) return close();
    if (heartbeat_due_) {
      event_text_ += ":\n\n";
      heartbeat_due_ = false;
    }
    if (event_text_.empty()) return;
    writing_events_ = true;
    asio::async_write(stream_, asio::buffer(event_text_),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->writing_events_ = false;
                        self->event_text_.clear();
                        if (error) return self->close();
                        self->pump_events();
                      });
  }

  // ---- writing ----

  void send(Outgoing out) {
    answer_wait_.cancel();
    outgoing_ = std::move(out);
    outgoing_.head.version(11);
    outgoing_.head.keep_alive(keep_alive_);
    stream_.expires_after(idle_limit);
    http::async_write(stream_, outgoing_.head, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->close();
      self->write_body();
    });
  }

  void write_body() {
    if (head_only_) return finish();
    if (outgoing_.file) return write_file_chunk();
    const std::string_view bytes = outgoing_.owned.empty() ? outgoing_.borrowed : outgoing_.owned;
    if (bytes.empty()) return finish();
    asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (error) return self->close();
                        self->finish();
                      });
  }

  // Large files go out chunk by chunk, never whole in memory.
  void write_file_chunk() {
    auto& region = *outgoing_.file;
    if (region.length == 0) return finish();
    chunk_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(region.length, file_chunk)));
    const ssize_t got = ::pread(region.file.get(), chunk_.data(), chunk_.size(), static_cast<off_t>(region.offset));
    if (got <= 0) {
      // The header promised more bytes than there are now; only closing tells the page.
      core::log_warn(log_target, "asset file ended or failed while being sent");
      return close();
    }
    region.offset += static_cast<std::uint64_t>(got);
    region.length -= static_cast<std::uint64_t>(got);
    stream_.expires_after(idle_limit);
    asio::async_write(stream_, asio::buffer(chunk_.data(), static_cast<std::size_t>(got)),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (error) return self->close();
                        self->write_file_chunk();
                      });
  }

  void finish() {
    settle_answer();
    outgoing_ = Outgoing{};
    if (streaming_events_) return begin_events();
    if (!keep_alive_) return linger();
    read_request();
  }

  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(linger_time);
    dropped_.resize(16 * 1024);
    drop_input(0);
  }

  void drop_input(std::size_t dropped) {
    stream_.async_read_some(asio::buffer(dropped_),
                            [self = shared_from_this(), dropped](beast::error_code error, std::size_t got) {
                              if (error || dropped + got > linger_limit) return self->close();
                              self->drop_input(dropped + got);
                            });
  }

  void close() {
    settle_answer();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
    heartbeat_.cancel();
    listener_.reset();
  }

  beast::tcp_stream stream_;
  Server::Impl& server_;
  // Guarded by the mutex of the server's connection count.
  std::optional<std::list<std::weak_ptr<Connection>>::iterator> unproven_entry_;
  bool proven_ = false;  // a request on this connection has shown the secret
  beast::flat_buffer buffer_{read_buffer_limit};
  std::optional<http::request_parser<http::string_body>> parser_;
  bool head_only_ = false;
  bool keep_alive_ = false;
  Outgoing outgoing_;
  bool answer_unsettled_ = false;  // outgoing_ is an answer the inbox counts
  std::string chunk_;
  asio::steady_timer answer_wait_;

  bool streaming_events_ = false;  // this connection carries the event stream
  bool events_flowing_ = false;    // its header is out
  std::unique_ptr<EventHub::Listener> listener_;
  std::string event_text_;
  bool writing_events_ = false;
  bool heartbeat_due_ = false;
  asio::steady_timer heartbeat_;
  std::array<char, 256> discard_{};
  std::string dropped_;  // what a closing connection still receives
};

}  // namespace

void Server::Impl::accept() {
  {
    std::lock_guard lock(connections.mutex);
    if (connections.open >= options.max_connections) {
      connections.accept_waiting = true;
      return;
    }
  }
  acceptor.async_accept(asio::make_strand(context), [this](beast::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (error) return on_accept_failed(error);
    if (std::exchange(out_of_descriptors, false)) core::log_info(log_target, "accepting connections again");
    next_accept_pause = first_accept_pause;
    close_on_exec(socket.native_handle());
    // An answer's header and body go out as separate writes; without this
    // the body waits for the page's delayed acknowledgement of the header.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(std::move(socket), *this)->start();
    accept();
  });
}

void Server::Impl::on_accept_failed(const beast::error_code& error) {
  const bool exhausted = error == asio::error::no_descriptors ||
                         error == boost::system::errc::too_many_files_open_in_system ||
                         error == asio::error::no_buffer_space || error == asio::error::no_memory;
  if (!exhausted) {
    core::log_warn(log_target, "could not accept a connection", {{"error", error.message()}});
    return accept();
  }
  // The caller stays queued and accepting again at once would fail again at
  // once: wait, longer each time, until descriptors are free again.
  if (!std::exchange(out_of_descriptors, true)) {
    core::log_warn(log_target, "no descriptor is left to accept connections; waiting for some to close",
                   {{"error", error.message()}});
  }
  accept_pause.expires_after(next_accept_pause);
  next_accept_pause = std::min<std::chrono::milliseconds>(next_accept_pause * 2, longest_accept_pause);
  accept_pause.async_wait([this](beast::error_code waited) {
    if (!waited) accept();
  });
}

void Server::Impl::connection_closed() {
  {
    std::lock_guard lock(connections.mutex);
    --connections.open;
    if (!connections.accept_waiting || connections.stopping) return;
    connections.accept_waiting = false;
  }
  asio::post(context, [this] { accept(); });
}

const EmbeddedFile* Server::Impl::page_file(std::string_view path) const {
  const auto found = files.find(path);
  return found == files.end() ? nullptr : found->second;
}

Result<std::unique_ptr<Server>> Server::start(ServerOptions options, CommandHandler commands, Executor main,
                                              const AssetScope& assets, EventHub& events) {
  auto secret = RunSecret::generate();
  if (!secret) return Error{secret.error()};
  auto impl = std::make_unique<Impl>(std::move(options), std::move(commands), std::move(main), assets, events,
                                     std::move(*secret));
  for (const auto& file : impl->options.page) impl->files.emplace(file.path, &file);
  if (const auto* index = impl->page_file("/index.html")) {
    const auto at = head_start(index->bytes);
    const std::string bridge = "<script src=\"" + std::string(bridge_path) + "\"></script>";
    impl->index_page = std::string(index->bytes).insert(at, bridge);
    impl->index_head = at + bridge.size();
  }

  const tcp::endpoint wanted(asio::ip::make_address_v4("127.0.0.1"), impl->options.port);
  beast::error_code error;
  auto& acceptor = impl->acceptor;
  acceptor.open(wanted.protocol(), error);
  if (!error) close_on_exec(acceptor.native_handle());
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(wanted, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    return Error{"QueskCut could not listen on 127.0.0.1:" + std::to_string(impl->options.port) + ": " +
                 error.message() + "."};
  }
  impl->port = acceptor.local_endpoint().port();
  impl->host = "127.0.0.1:" + std::to_string(impl->port);
  impl->origin = "http://" + impl->host;
  impl->cookie_name = "quesk_" + std::to_string(impl->port);

  impl->accept();
  for (unsigned i = 0; i < std::max(1u, impl->options.threads); ++i) {
    impl->threads.emplace_back([context = &impl->context] { context->run(); });
  }
  core::log_info(log_target, "serving the page", {{"port", std::to_string(impl->port)}});
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() {
  impl_->inbox->close(answer_grace);
  {
    std::lock_guard lock(impl_->connections.mutex);
    impl_->connections.stopping = true;
  }
  impl_->context.stop();
  for (auto& thread : impl_->threads) thread.join();
}

std::uint16_t Server::port() const { return impl_->port; }

const std::string& Server::origin() const { return impl_->origin; }

std::string Server::launch_address() const { return impl_->origin + "/_open?t=" + impl_->secret.text(); }

}  // namespace quesk::shell
