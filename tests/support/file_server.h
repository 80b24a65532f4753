#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests that fetch files: it serves
// the files of one folder (GET and HEAD, with "Range: bytes=N-" for resumed
// downloads), optionally at a limited rate, one connection per thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quesk::testing {

class FileServer {
 public:
  explicit FileServer(std::filesystem::path folder);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // "http://127.0.0.1:<port>/<name>"
  std::string address(const std::string& name) const;
  // Bytes a second for every later answer; 0 sends as fast as it can.
  void limit_rate(std::uint64_t bytes_per_second) { rate_ = bytes_per_second; }
  // The first byte asked for by each GET of a range, in arrival order.
  std::vector<std::uint64_t> range_starts() const;

 private:
  void accept_loop();
  void serve(int connection);

  std::filesystem::path folder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> rate_{0};
  mutable std::mutex mutex_;
  std::vector<std::uint64_t> range_starts_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace quesk::testing
