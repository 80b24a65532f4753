// The server under callers that do not play by the rules: floods of large
// bodies without the secret, idle connections, an exhausted descriptor table,
// bodies built to cost memory, names with a NUL.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "core/files.h"
#include "shell/server.h"
#include "support.h"
#include "waiting.h"

namespace quesk::shell {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using testing::RunningServer;
using testing::TempFolder;

constexpr std::uint64_t mib = 1 << 20;

// A line of /proc/self/status in bytes, "VmRSS" or "VmHWM".
std::uint64_t memory_figure(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  ADD_FAILURE() << "no " << name << " in /proc/self/status";
  return 0;
}

// From here on VmHWM counts the highest resident size anew.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reads up to the end of an answer's header; empty when the server closed first.
std::string read_head(tcp::socket& socket) {
  std::string head;
  boost::system::error_code error;
  asio::read_until(socket, asio::dynamic_buffer(head), "\r\n\r\n", error);
  return head;
}

RunningServer echo_server(ServerOptions options = {}) {
  return RunningServer(
      [](const std::string& name, json::Value args, const Reply& reply) {
        if (name != "echo") return false;
        reply.resolve(args);
        return true;
      },
      std::move(options));
}

// Memory bound: a caller without the secret costs the server at most its
// read buffer and the header it sent (64 KiB each) until it is answered,
// and at most 16 such callers are held at a time; 64 of them pushing 64 MiB
// bodies raise the resident size by less than 16 MiB.
TEST(HostileCallers, LargeBodiesWithoutTheSecretAreRefusedFromTheHeaderAlone) {
  auto running = echo_server();
  const std::string port = std::to_string(running.port());
  const std::string cookie = running.cookie();
  const std::vector<std::string> headers = {
      "Host: 127.0.0.1:" + port + "\r\n",
      "Host: 127.0.0.1:" + port + "\r\nCookie: quesk_" + port + "=guess\r\n",
      "Host: attacker.example:" + port + "\r\nCookie: " + cookie + "\r\n",
      "Host: 127.0.0.1:" + port + "\r\nCookie: " + cookie + "\r\nOrigin: http://attacker.example\r\n",
  };
  constexpr int callers = 64;
  const std::string piece(mib, '[');
  reset_peak_memory();
  const auto resting = memory_figure("VmRSS");

  asio::io_context context;
  std::vector<tcp::socket> sockets;
  for (int i = 0; i < callers; ++i) {
    auto& socket = sockets.emplace_back(context);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
    const std::string request = "POST /ipc/echo HTTP/1.1\r\n" + headers[i % headers.size()] +
                                "Content-Type: application/json\r\nContent-Length: " + std::to_string(64 * mib) +
                                "\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    // Answered before a byte of the body is sent.
    const auto head = read_head(socket);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 403 ")) << i << ": " << head;
  }
  // Now every caller pushes its body at once, until the server has closed on it.
  std::vector<std::thread> pushers;
  for (auto& socket : sockets) {
    pushers.emplace_back([&socket, &piece] {
      boost::system::error_code error;
      for (std::uint64_t sent = 0; sent < 64 * mib && !error; sent += mib)
        asio::write(socket, asio::buffer(piece), error);
    });
  }
  for (auto& pusher : pushers) pusher.join();

  const auto peak = memory_figure("VmHWM");
  EXPECT_LT(peak - resting, 16 * mib) << "resting " << resting / mib << " MiB, peak " << peak / mib << " MiB";
  EXPECT_EQ(running.page_call("POST", "/ipc/echo", "[1]").body, "[1]") << "the page is still served";
}

// Waits for the server to close the connection; true when it did.
bool closed_by_server(tcp::socket& socket) {
  char byte = 0;
  boost::system::error_code error;
  socket.read_some(asio::buffer(&byte, 1), error);
  return error == asio::error::eof;
}

TEST(HostileCallers, IdleCallersWithoutTheSecretCannotTakeEveryPlace) {
  ServerOptions options;
  options.max_unproven_connections = 4;
  options.header_time = std::chrono::hours(1);  // so that only making room closes one here
  auto running = echo_server(options);
  running.cookie();

  asio::io_context context;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 12; ++i) {
    idle.emplace_back(context).connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // accepted in this order
  }
  EXPECT_EQ(running.page_call("POST", "/ipc/echo", "[2]").body, "[2]");
  // Each newcomer closed the oldest idle one; the page's call was one of them.
  for (std::size_t i = 0; i < idle.size() + 1 - options.max_unproven_connections; ++i)
    EXPECT_TRUE(closed_by_server(idle[i])) << i;
}

TEST(HostileCallers, ACallerThatSendsNoHeaderIsClosedWhenItsTimeIsUp) {
  ServerOptions options;
  options.header_time = std::chrono::milliseconds(200);
  auto running = echo_server(options);
  asio::io_context context;
  tcp::socket silent(context);
  silent.connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
  tcp::socket slow(context);
  slow.connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
  asio::write(slow, asio::buffer(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
  EXPECT_TRUE(closed_by_server(silent));
  EXPECT_TRUE(closed_by_server(slow));
}

// Stands in for fd 1 while it lives, so that the log written there can be read.
class CapturedLog {
 public:
  explicit CapturedLog(const fs::path& file) : file_(file) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    reader_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~CapturedLog() {
    restore();
    ::close(reader_);
  }

  std::string text() {
    restore();
    return core::read_file(file_).value();
  }

  // What has been written so far, read through a descriptor opened in advance,
  // so that it can be read while the process has none left.
  std::string peek() const {
    std::string text(4096, '\0');
    const auto read = ::pread(reader_, text.data(), text.size(), 0);
    text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  fs::path file_;
  int saved_ = -1;
  int reader_ = -1;
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// How many descriptors this process holds now.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(HostileCallers, OutOfDescriptorsTheServerWaitsQuietlyAndRecovers) {
  auto running = echo_server();
  const auto before_cookie = open_descriptors();
  running.cookie();
  // A descriptor that the cookie's connection gave back later, however late,
  // would let the server accept once more and meet the full table twice.
  ASSERT_TRUE(quesk::testing::wait_until([&] { return open_descriptors() <= before_cookie; }))
      << "the cookie's connection is still open";
  TempFolder temp;
  CapturedLog log(temp.path() / "log");

  rlimit usual{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &usual), 0);
  rlimit lowered = usual;
  lowered.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // Every free descriptor taken, then eight given back to callers whose
  // connections the server then has no descriptor to accept.
  std::vector<int> taken;
  const auto take_every_free_descriptor = [&taken] {
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
  };
  take_every_free_descriptor();
  std::vector<int> callers;
  for (int i = 0; i < 8; ++i) {
    ::close(taken.back());
    taken.pop_back();
  }
  for (int i = 0; i < 8; ++i) callers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(running.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const int caller : callers) {
    ASSERT_GE(caller, 0);
    ASSERT_EQ(::connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }

  // However long a loaded machine takes the server to meet the full table.
  const bool waiting = quesk::testing::wait_until([&] { return log.peek().find("no descriptor is left") != std::string::npos; });
  const double before = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double spent = cpu_seconds() - before;

  for (const int fd : callers) ::close(fd);
  for (const int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
  EXPECT_EQ(running.page_call("POST", "/ipc/echo", "[3]").body, "[3]") << "commands answer again";

  const auto text = log.text();
  EXPECT_TRUE(waiting) << text;
  EXPECT_LT(spent, 0.25) << "CPU seconds spent waiting for a descriptor";
  EXPECT_EQ(count(text, "no descriptor is left to accept connections"), 1u) << text;
  EXPECT_EQ(count(text, "accepting connections again"), 1u) << text;
  EXPECT_LE(count(text, "\n"), 3u) << text;
}

TEST(HostileCallers, ADenseBodyCostsBoundedMemoryThatIsGivenBack) {
  auto running = echo_server();
  const std::size_t limit = ServerOptions{}.max_body_bytes;
  std::string dense = "[";
  while (dense.size() + 4 < limit) dense += "[],";
  dense += "[]]";

  const auto resting = memory_figure("VmRSS");
  reset_peak_memory();
  const auto answer = running.page_call("POST", "/ipc/nothing", dense);
  EXPECT_EQ(answer.status, 400u);
  EXPECT_EQ(answer.body, "Command nothing not found");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the executor ends its task after the answer
  const auto peak = memory_figure("VmHWM");
  EXPECT_LT(peak - resting, 64 * mib) << "a body of " << dense.size() / 1024 << " KiB";
  // Only the C library's allocator gives freed memory back at once; the address
  // checker's keeps it in quarantine to catch late uses.
#ifndef __SANITIZE_ADDRESS__
  // However long a loaded machine takes the executor to end its task after the answer.
  std::uint64_t after = 0;
  EXPECT_TRUE(quesk::testing::wait_until([&] { return (after = memory_figure("VmRSS")) < resting + 8 * mib; }))
      << "resting " << resting / mib << " MiB, after " << after / mib << " MiB";
#endif

  // A body over the limit is refused from its declared length, unread.
  asio::io_context context;
  tcp::socket socket(context);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
  const std::string request = "POST /ipc/nothing HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(running.port()) +
                              "\r\nCookie: " + running.cookie() + "\r\nOrigin: " + running.server().origin() +
                              "\r\nContent-Length: " + std::to_string(63 * mib) + "\r\n\r\n";
  asio::write(socket, asio::buffer(request));
  EXPECT_TRUE(read_head(socket).starts_with("HTTP/1.1 413 "));
}

// Pages that open the event stream and never read: each is let go once it
// falls behind, with what it held; a page that reads meanwhile gets every event.
TEST(HostileCallers, EventReadersThatNeverReadAreClosedAndTheirMemoryGivenBack) {
  auto running = echo_server();
  const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(running.port()) +
                              "\r\nCookie: " + running.cookie() + "\r\n\r\n";
  asio::io_context context;
  const auto open_stream = [&](tcp::socket& socket) {
    socket.open(tcp::v4());
    // A small window, so that the system's buffers hold little of what is never read.
    socket.set_option(asio::socket_base::receive_buffer_size(4096));
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), running.port()});
    asio::write(socket, asio::buffer(request));
  };
  tcp::socket reader(context);
  open_stream(reader);
  // Its header comes once it listens: no event is emitted before.
  std::string text;
  text.erase(0, asio::read_until(reader, asio::dynamic_buffer(text), "\r\n\r\n"));
  std::mutex mutex;
  std::condition_variable heard;
  std::size_t ticks = 0;
  std::thread reading([&] {
    boost::system::error_code error;
    char chunk[65536];
    while (!error) {
      text.append(chunk, reader.read_some(asio::buffer(chunk), error));
      std::size_t found = 0;
      for (auto end = text.find("\n\n"); end != std::string::npos; end = text.find("\n\n")) {
        found += text.starts_with("event: tick\n");
        text.erase(0, end + 2);
      }
      const std::lock_guard lock(mutex);
      ticks += found;
      heard.notify_all();
    }
  });

  // The reading client stays to the end, so what it holds is part of the start.
  const auto resting = memory_figure("VmRSS");
  std::vector<tcp::socket> stalled;
  for (int i = 0; i < 50; ++i) open_stream(stalled.emplace_back(context));
  const auto all_let_go = [&] {
    return std::all_of(stalled.begin(), stalled.end(), [](tcp::socket& socket) {
      pollfd watched{socket.native_handle(), POLLRDHUP, 0};
      return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLERR | POLLHUP | POLLRDHUP));
    });
  };

  // One event at a time, each read before the next: the reading page is never behind.
  const std::string payload = "\"" + std::string(16 * 1024, 'x') + "\"";
  std::size_t emitted = 0;
  bool kept_up = true;
  while (kept_up && emitted < 4096 && !(emitted % 32 == 0 && all_let_go())) {
    EXPECT_TRUE(running.events().emit("tick", payload));
    ++emitted;
    std::unique_lock lock(mutex);
    kept_up = heard.wait_for(lock, std::chrono::seconds(20), [&] { return ticks == emitted; });
    EXPECT_TRUE(kept_up) << ticks << " of " << emitted << " events read";
  }
  EXPECT_TRUE(all_let_go()) << "after " << emitted << " events";
  stalled.clear();
#ifndef __SANITIZE_ADDRESS__
  // However long the server takes to end their connections.
  std::uint64_t after = 0;
  EXPECT_TRUE(quesk::testing::wait_until([&] { return (after = memory_figure("VmRSS")) < resting + resting / 10; },
                                         std::chrono::seconds(20)))
      << "resting " << resting / 1024 << " KiB, after " << after / 1024 << " KiB";
#endif
  boost::system::error_code ignored;
  reader.shutdown(tcp::socket::shutdown_both, ignored);
  reading.join();
}

TEST(HostileCallers, ANameWithANulIsRefused) {
  auto running = echo_server();
  const auto answer = running.page_call("POST", "/ipc/echo%00%0A", "[4]");
  EXPECT_EQ(answer.status, 400u);
  EXPECT_EQ(answer.body, "A command name cannot contain a NUL character.");
}

}  // namespace
}  // namespace quesk::shell
