/*
 * Answers HTTP requests for the files of one folder over loopback sockets, pacing the body when a
 * rate is set. The acceptor thread hands each connection to a worker thread, which reads one
 * request, sends a head and streams the file. Threads share the lists under `mutex_`, while
 * `stopping_` and `rate_` are atomics read inside the loops. Shutdown joins the acceptor before
 * the workers, so that no worker is added while they are being joined.
 */
#include "file_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace quesk::testing {

namespace {

// send() may take only part of the buffer, so the rest is offered again. MSG_NOSIGNAL turns a
// vanished client into a false result instead of a SIGPIPE.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const auto sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::string content_type(const std::filesystem::path& file) {
  const auto extension = file.extension().string();
  if (extension == ".mp4") return "video/mp4";
  if (extension == ".webm") return "video/webm";
  return "application/octet-stream";
}

}  // namespace

FileServer::FileServer(std::filesystem::path folder) : folder_(std::move(folder)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the test server could not listen on 127.0.0.1");
  }
  // The socket was bound with port 0, so the kernel chose a free port and getsockname() reported
  // it.
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FileServer::~FileServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  {
    const std::lock_guard lock(mutex_);
    for (const int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  // Joined without the lock, since a worker may still need `mutex_` to record a range.
  for (auto& worker : workers_) worker.join();
  ::close(listener_);
}

std::string FileServer::address(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

std::vector<std::uint64_t> FileServer::range_starts() const {
  const std::lock_guard lock(mutex_);
  return range_starts_;
}

void FileServer::accept_loop() {
  while (!stopping_) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    workers_.emplace_back([this, connection] {
      serve(connection);
      ::close(connection);
    });
  }
}

// One request per connection: the downloader opens a new one for a resume.
void FileServer::serve(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const auto got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  const auto method_end = request.find(' ');
  const auto path_end = request.find(' ', method_end + 1);
  const std::string method = request.substr(0, method_end);
  // Skips the space and the leading slash: in "GET /a.mp4 HTTP/1.1" the spaces are at 3 and 10, so
  // five characters from 5 give "a.mp4".
  const std::string name = request.substr(method_end + 2, path_end - method_end - 2);
  const auto file = folder_ / name.substr(0, name.find('?'));
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error || name.find("..") != std::string::npos) {
    const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send_all(connection, missing.data(), missing.size());
    return;
  }
  std::uint64_t from = 0;
  std::string lower = request;
  // Lowering keeps every offset, so a position found in `lower` also fits `request`. The search
  // text is 15 characters long, and stoull() stops at the dash after the number.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (const auto range = lower.find("\r\nrange: bytes="); range != std::string::npos) {
    from = std::stoull(request.substr(range + 15));
    if (method == "GET") {
      const std::lock_guard lock(mutex_);
      range_starts_.push_back(from);
    }
  }
  // A range from 0 is answered with 200 and the whole file. For 1000 bytes from 400 the head says
  // 206, length 600 and "bytes 400-999/1000".
  std::string head = from > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  head += "Content-Type: " + content_type(file) + "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
  head += "Content-Length: " + std::to_string(size - from) + "\r\n";
  if (from > 0) {
    head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
            std::to_string(size) + "\r\n";
  }
  head += "\r\n";
  if (!send_all(connection, head.data(), head.size()) || method == "HEAD") return;

  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::vector<char> chunk(64 * 1024);
  const auto started = std::chrono::steady_clock::now();
  std::uint64_t sent = 0;
  while (!stopping_ && in) {
    // Read once per pass so that the chunk size and the sleep agree. At 100000 bytes a second a
    // pass sends up to 5000 bytes, and the first sleep ends 50 ms after the start; counting from
    // the start keeps delays from adding up.
    const std::uint64_t rate = rate_;
    const std::size_t want =
        rate ? std::min<std::size_t>(chunk.size(), std::max<std::uint64_t>(rate / 20, 1)) : chunk.size();
    in.read(chunk.data(), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0 || !send_all(connection, chunk.data(), got)) return;
    sent += got;
    if (rate) {
      std::this_thread::sleep_until(started + std::chrono::microseconds(sent * 1'000'000 / rate));
    }
  }
}

}  // namespace quesk::testing
