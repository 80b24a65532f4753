// Prints what a call from the page costs over the loopback server, beside the
// same request to a plain static file server (python3 -m http.server) on the
// same machine in the same run:
//   round trips per second for a small command (desktop_capabilities), on one
//   kept connection and on a new connection each, beside a GET of a file as
//   small as its answer;
//   MB/s for a ranged read of a 64 MiB file through the asset route, beside
//   the same request to the static server (which answers it with the whole file);
//   the resident memory of quesk-desktop before, at most during and after a
//   flood of 64 MiB bodies sent without the run's secret, beside the number
//   of connections that send them at once.
// The built quesk-desktop beside this program is started in temporary folders.

#include <stdlib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "core/process.h"
#include "shell/paths.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace quesk;

constexpr int round_trips = 2000;
constexpr std::uint64_t asset_bytes = std::uint64_t{64} << 20;
constexpr int asset_reads = 8;
constexpr std::uint64_t flood_body_bytes = std::uint64_t{64} << 20;

// One HTTP client connection, opened again whenever the server closed the last one.
class Client {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  Client(std::uint16_t port, bool keep_alive) : port_(port), keep_alive_(keep_alive) {}

  // The answer's status and body; throws when the server cannot be reached.
  std::pair<unsigned, std::string> call(http::verb method, const std::string& target, const Headers& headers = {},
                                        std::string body = {}) {
    send(method, target, headers, std::move(body));
    http::response_parser<http::string_body> parser;
    http::read(*stream_, buffer_, parser);
    auto response = parser.release();
    done(response.keep_alive());
    last_headers_ = response.base();
    return {response.result_int(), std::move(response.body())};
  }

  // A GET whose body is only counted, a piece at a time, as a page's media element takes it.
  std::uint64_t read_counted(const std::string& target, const Headers& headers) {
    send(http::verb::get, target, headers, {});
    http::response_parser<http::buffer_body> parser;
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    http::read_header(*stream_, buffer_, parser);
    std::uint64_t received = 0;
    while (!parser.is_done()) {
      parser.get().body().data = piece_.data();
      parser.get().body().size = piece_.size();
      beast::error_code error;
      http::read(*stream_, buffer_, parser, error);
      if (error && error != http::error::need_buffer) throw beast::system_error(error);
      received += piece_.size() - parser.get().body().size;
    }
    done(parser.get().keep_alive());
    return received;
  }

  const http::response_header<>& last_headers() const { return last_headers_; }

 private:
  void send(http::verb method, const std::string& target, const Headers& headers, std::string body) {
    if (!stream_) {
      stream_.emplace(context_);
      stream_->connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port_));
      buffer_.clear();
    }
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    for (const auto& [name, value] : headers) request.set(name, value);
    request.keep_alive(keep_alive_);
    request.body() = std::move(body);
    request.prepare_payload();
    http::write(*stream_, request);
  }

  void done(bool server_keeps_it) {
    if (keep_alive_ && server_keeps_it) return;
    beast::error_code ignored;
    stream_->socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.reset();
  }

  asio::io_context context_;
  std::uint16_t port_;
  bool keep_alive_;
  std::optional<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  http::response_header<> last_headers_;
  std::vector<char> piece_ = std::vector<char>(1 << 20);
};

// A server started for the run, stopped with the object.
class Started {
 public:
  // Starts the program and waits for the first output line that `ready` matches.
  Started(const core::SpawnOptions& options, const std::regex& ready) {
    auto child = core::ChildProcess::spawn(options);
    if (!child) throw std::runtime_error(options.program.string() + " could not be started: " + child.error());
    child_ = *child;
    while (auto event = child_->next_event()) {
      if (event->kind == core::ProcessEvent::Kind::Exited) break;
      std::smatch match;
      if (std::regex_search(event->line, match, ready)) {
        groups_.assign(match.begin(), match.end());
        // Its output must go on being read, or it may stall on a full pipe.
        drain_ = std::thread([child = child_] {
          while (child->next_event()) {
          }
        });
        return;
      }
    }
    throw std::runtime_error(options.program.string() + " ended before it was ready.");
  }
  ~Started() {
    child_->stop();
    if (drain_.joinable()) drain_.join();
  }

  // The groups of the line that showed it ready.
  const std::string& group(std::size_t i) const { return groups_.at(i); }
  pid_t pid() const { return child_->pid(); }

 private:
  std::shared_ptr<core::ChildProcess> child_;
  std::vector<std::string> groups_;
  std::thread drain_;
};

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double per_second(Client& client, http::verb method, const std::string& target, const Client::Headers& headers,
                  const std::string& body, const std::string& expected) {
  const double took = seconds_of([&] {
    for (int i = 0; i < round_trips; ++i) {
      const auto [status, answer] = client.call(method, target, headers, body);
      if (status != 200 || answer != expected) throw std::runtime_error("unexpected answer " + std::to_string(status));
    }
  });
  return round_trips / took;
}

double megabytes_per_second(Client& client, const std::string& target, const Client::Headers& headers) {
  std::uint64_t received = 0;
  const double took = seconds_of([&] {
    for (int i = 0; i < asset_reads; ++i) received += client.read_counted(target, headers);
  });
  if (received != asset_bytes * asset_reads) throw std::runtime_error("a read came back short");
  return static_cast<double>(received) / 1e6 / took;
}

std::string percent_encode(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// The resident size of a process in MiB, from /proc/<pid>/status.
double resident_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  }
  throw std::runtime_error("no resident size for process " + std::to_string(pid));
}

struct Flood {
  double before = 0, peak = 0, after = 0;
  int refused = 0;  // answers 403
};

// `connections` callers at once, each sending a 64 MiB body without the
// secret, while the server's resident size is sampled.
Flood flood(std::uint16_t port, pid_t server, int connections) {
  Flood result;
  result.before = resident_mib(server);
  result.peak = result.before;
  std::atomic<bool> flooding = true;
  std::thread sampler([&] {
    while (flooding) {
      result.peak = std::max(result.peak, resident_mib(server));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const std::string piece(1 << 20, '[');
  std::atomic<int> refused = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < connections; ++i) {
    callers.emplace_back([&] {
      asio::io_context context;
      tcp::socket socket(context);
      socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
      const std::string head =
          "POST /ipc/desktop_capabilities HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(flood_body_bytes) + "\r\n\r\n";
      boost::system::error_code error;
      asio::write(socket, asio::buffer(head), error);
      for (std::uint64_t sent = 0; sent < flood_body_bytes && !error; sent += piece.size())
        asio::write(socket, asio::buffer(piece), error);
      std::string answer;
      asio::read_until(socket, asio::dynamic_buffer(answer), "\r\n", error);
      if (answer.starts_with("HTTP/1.1 403 ")) ++refused;
    });
  }
  for (auto& caller : callers) caller.join();
  flooding = false;
  sampler.join();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  result.after = resident_mib(server);
  result.refused = refused;
  return result;
}

void bench(const fs::path& scratch) {
  const auto program_folder = shell::resource_dir();
  if (!program_folder) throw std::runtime_error(program_folder.error());
  const fs::path program = *program_folder / "quesk-desktop";
  const fs::path app_data = scratch / "data" / shell::app_identifier;

  // The same bytes for both servers: the command's answer as a file, and the large file.
  const fs::path files = app_data / "jobs" / "bench";
  fs::create_directories(files);
  const fs::path large = files / "large.bin";
  {
    std::ofstream out(large, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    for (std::uint64_t written = 0; written < asset_bytes; written += block.size()) out << block;
  }

  const Started desktop(
      {program,
       {"--no-window"},
       {{"XDG_DATA_HOME", (scratch / "data").string()}, {"XDG_CACHE_HOME", (scratch / "cache").string()}}},
      std::regex(R"(http://127\.0\.0\.1:(\d+)(/_open\?t=\S+))"));
  const auto desktop_port = static_cast<std::uint16_t>(std::stoi(desktop.group(1)));

  Client kept(desktop_port, true);
  kept.call(http::verb::get, desktop.group(2));
  const std::string set_cookie(kept.last_headers()[http::field::set_cookie]);
  const std::string origin = "http://127.0.0.1:" + std::to_string(desktop_port);
  const Client::Headers page{{"Cookie", set_cookie.substr(0, set_cookie.find(';'))}, {"Origin", origin}};
  const std::string capabilities = kept.call(http::verb::post, "/ipc/desktop_capabilities", page, "{}").second;
  std::ofstream(files / "capabilities.json", std::ios::binary) << capabilities;

  const Started python(
      {"python3", {"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", files.string(), "0"}, {}},
      std::regex(R"(port (\d+))"));
  const auto python_port = static_cast<std::uint16_t>(std::stoi(python.group(1)));

  Client fresh(desktop_port, false);
  Client plain(python_port, false);
  const std::string range = "bytes=0-" + std::to_string(asset_bytes - 1);
  const std::string asset_target = "/asset/" + percent_encode(large.string());
  auto asset_headers = page;
  asset_headers.emplace_back("Range", range);

  const auto row = [](const char* what, double figure, const char* unit) {
    std::printf("  %-66s %10.0f %s\n", what, figure, unit);
  };
  std::printf("Small command: desktop_capabilities (%zu bytes of answer), %d calls one after another\n",
              capabilities.size(), round_trips);
  row("quesk-desktop, one kept connection",
      per_second(kept, http::verb::post, "/ipc/desktop_capabilities", page, "{}", capabilities), "round trips/s");
  row("quesk-desktop, a new connection each",
      per_second(fresh, http::verb::post, "/ipc/desktop_capabilities", page, "{}", capabilities), "round trips/s");
  row("python3 -m http.server, GET of as many bytes, new connection each",
      per_second(plain, http::verb::get, "/capabilities.json", {}, "", capabilities), "round trips/s");

  std::printf("Ranged read: %s of a %llu MiB file, %d reads\n", range.c_str(),
              static_cast<unsigned long long>(asset_bytes >> 20), asset_reads);
  row("quesk-desktop asset route", megabytes_per_second(kept, asset_target, asset_headers), "MB/s");
  row("python3 -m http.server (answers with the whole file)",
      megabytes_per_second(plain, "/large.bin", {{"Range", range}}), "MB/s");

  std::printf("Flood of 64 MiB bodies without the secret: quesk-desktop resident memory\n");
  std::printf("  %11s %12s %14s %11s %12s\n", "connections", "before MiB", "peak MiB", "after MiB", "answered 403");
  for (const int connections : {1, 16, 64}) {
    const auto figures = flood(desktop_port, desktop.pid(), connections);
    std::printf("  %11d %12.1f %14.1f %11.1f %12d\n", connections, figures.before, figures.peak, figures.after,
                figures.refused);
  }
}

}  // namespace

int main() {
  auto pattern = (fs::temp_directory_path() / "quesk-bench-ipc-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "bench_ipc: no temporary folder\n");
    return 1;
  }
  int status = 0;
  try {
    bench(pattern);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_ipc: %s\n", error.what());
    status = 1;
  }
  fs::remove_all(pattern);
  return status;
}
