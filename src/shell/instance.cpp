#include "shell/instance.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/files.h"
#include "core/json.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* log_target = "quesk_desktop::shell";
constexpr auto look_again = std::chrono::milliseconds(25);
// The mark holds a number, an address and a flag.
constexpr std::uint64_t mark_limit = 4096;
// The running program's answers to the hand-over are a redirect and a null.
constexpr std::size_t answer_limit = 16384;

// What the mark says; a mark being written, or not written yet, says nothing.
RunningProgram read_mark(const fs::path& mark) {
  RunningProgram running;
  auto bytes = core::read_file(mark, {.limit = mark_limit, .follow_links = false});
  if (!bytes || bytes->empty() || bytes->back() != '\n') return running;
  auto said = json::parse_value(*bytes);
  if (!said || !said->is_object()) return running;
  if (const auto pid = said->find("pid"); pid != said->end() && pid->is_number_unsigned())
    running.pid = static_cast<pid_t>(pid->get<std::uint64_t>());
  if (const auto address = said->find("address"); address != said->end() && address->is_string())
    running.address = address->get<std::string>();
  if (const auto window = said->find("window"); window != said->end() && window->is_boolean())
    running.window = window->get<bool>();
  // What a program killed before it could empty the mark left is not the holder's, which has yet to write.
  if (running.pid <= 0 || (::kill(running.pid, 0) != 0 && errno != EPERM)) return {};
  return running;
}

// The value of the first header of that name (lower case) in an answer's head.
std::optional<std::string> header_value(const std::string& answer, std::string_view name) {
  const auto head_end = answer.find("\r\n\r\n");
  for (auto line = answer.find("\r\n"); line != std::string::npos && line < head_end;) {
    const auto start = line + 2;
    line = answer.find("\r\n", start);
    const std::string_view field(answer.data() + start, (line == std::string::npos ? answer.size() : line) - start);
    if (field.size() > name.size() && field[name.size()] == ':' && core::lowercase(field.substr(0, name.size())) == name)
      return std::string(core::trim_white_space(field.substr(name.size() + 1)));
  }
  return std::nullopt;
}

Error not_our_file(const fs::path& mark) {
  return Error{core::display_path(mark) + " is not a file QueskCut made. Remove it and start QueskCut again."};
}

}  // namespace

std::string loopback_exchange(std::uint16_t port, std::chrono::milliseconds limit, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  const timeval wait{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got = 0;
    while (answer.size() < answer_limit && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
      answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

Result<std::variant<ProgramHold, RunningProgram>> ProgramHold::take(const fs::path& app_data,
                                                                    std::chrono::milliseconds patience) {
  const fs::path mark = app_data / running_mark_name;
  // Never through a link, and never held up by a pipe planted under the name.
  const int fd = ::open(mark.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    if (errno == ELOOP) return not_our_file(mark);
    return Error{"QueskCut could not open " + core::display_path(mark) + ": " +
                 core::display_os_error(std::error_code(errno, std::generic_category())) + "."};
  }
  struct stat status {};
  // Another user's file would let that user read the address, and with it the run's secret.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    return not_our_file(mark);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ProgramHold hold(fd);
    ::fchmod(fd, 0600);
    hold.write({::getpid(), std::nullopt, false});
    return std::variant<ProgramHold, RunningProgram>(std::move(hold));
  }
  const int lock_error = errno;
  ::close(fd);
  if (lock_error != EWOULDBLOCK)
    return Error{"QueskCut could not lock " + core::display_path(mark) + ": " +
                 core::display_os_error(std::error_code(lock_error, std::generic_category())) + "."};
  // The holder may have only just started: it tells its address once it serves.
  const auto give_up = std::chrono::steady_clock::now() + patience;
  RunningProgram running = read_mark(mark);
  while (!running.address && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(look_again);
    running = read_mark(mark);
  }
  return std::variant<ProgramHold, RunningProgram>(std::move(running));
}

ProgramHold::ProgramHold(ProgramHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProgramHold& ProgramHold::operator=(ProgramHold&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ProgramHold::~ProgramHold() {
  if (fd_ < 0) return;
  // The address is of no use once this program has gone.
  [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
  ::close(fd_);
}

void ProgramHold::publish(const std::string& launch_address, bool window) {
  write({::getpid(), launch_address, window});
}

// In place, in one write: a reader sees the whole mark or one that ends early, never another file.
void ProgramHold::write(const RunningProgram& running) {
  json::Value said = json::Value::object();
  said["pid"] = static_cast<std::uint64_t>(running.pid);
  if (running.address) said["address"] = *running.address;
  said["window"] = running.window;
  const std::string bytes = json::write_value(said) + "\n";
  const bool written = ::pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                       ::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0;
  if (!written) core::log_warn(log_target, "the running program's mark could not be written");
}

Status bring_window_to_front(const std::string& launch_address, std::chrono::milliseconds limit) {
  // Straight to the loopback port, never through a proxy the environment names: the address holds the secret.
  constexpr std::string_view loopback = "http://127.0.0.1:";
  const auto path_at = launch_address.find('/', loopback.size());
  if (!launch_address.starts_with(loopback) || path_at == std::string::npos ||
      launch_address.find_first_of("\r\n ") != std::string::npos)
    return Error{"the running program's address is not a loopback address"};
  const std::string host = launch_address.substr(7, path_at - 7);
  const auto port = std::strtoul(host.c_str() + host.find(':') + 1, nullptr, 10);
  if (port == 0 || port > 65535) return Error{"the running program's address names no port"};
  const auto opened = loopback_exchange(static_cast<std::uint16_t>(port), limit,
                                        "GET " + launch_address.substr(path_at) + " HTTP/1.1\r\nHost: " + host +
                                            "\r\nConnection: close\r\n\r\n");
  const auto cookie = header_value(opened, "set-cookie");
  if (!cookie) return Error{"the running program did not let this one in"};
  const std::string front = loopback_exchange(
      static_cast<std::uint16_t>(port), limit,
      "POST /ipc/plugin:window%7Cset_focus HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
          "\r\nCookie: " + cookie->substr(0, cookie->find(';')) +
          "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
  if (!front.starts_with("HTTP/1.1 200")) return Error{"the running program did not bring its window to the front"};
  return {};
}

}  // namespace quesk::shell
