// The built program as a user starts it: start-up failures end it with a
// sentence, a stop signal ends it whatever its commands are doing, and a
// session file that is no file is refused without holding or growing it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/process.h"
#include "core/json.h"
#include "editing/stopped_exports.h"
#include "library/store.h"
#include "records/project.h"
#include "repository/project_store.h"
#include "shell/instance.h"
#include "temp_folder.h"

namespace quesk::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Limits that guard a hang, far above what the program takes.
constexpr auto start_limit = 60s;
constexpr auto end_limit = 15s;

// A listening socket on 127.0.0.1 that holds a port for the test's life.
class HeldPort {
 public:
  // The address is zeroed, so its port is 0 and the system picks a free one. getsockname then
  // reads back which port that was, in network byte order, hence the ntohs. Listening keeps the
  // port taken until the destructor closes the socket.
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no port to hold";
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// One whole HTTP exchange over a fresh connection; the answer as it came.
std::string round_trip(std::uint16_t port, const std::string& request) {
  return shell::loopback_exchange(port, std::chrono::seconds(60), request);
}

// An empty exit_code means that no exit code was seen, as when the limit ran out. Both outputs are
// joined from single lines, each closed with a newline.
struct Ended {
  std::optional<int> exit_code;
  std::string error_output;
  std::string output;
};

// quesk-desktop without a window, on folders of its own.
class Program : public testing::TempFolderTest {
 protected:
  // Lies below the data home that start() passes on, so tests can place and read the program's
  // files directly.
  fs::path app_data() const { return root_ / "data" / "app.quesk.desktop.offline"; }

  std::shared_ptr<core::ChildProcess> spawn(std::vector<std::string> arguments, const fs::path& data_home,
                                            bool window = false) {
    // With window set the flag is left out, as when a user starts the program from the desktop.
    // There is still no display to open one on, because spawn_program empties both display
    // variables.
    if (!window) arguments.insert(arguments.begin(), "--no-window");
    return spawn_program(QUESK_DESKTOP_PATH, std::move(arguments), data_home);
  }

  std::shared_ptr<core::ChildProcess> spawn_program(const std::string& program, std::vector<std::string> arguments,
                                                    const fs::path& data_home) {
    // The XDG variables keep data and cache in the test's folder and away from those of the user
    // who runs the tests. Empty display variables cut the program off from that user's desktop.
    auto child = core::ChildProcess::spawn({.program = program,
                                            .arguments = std::move(arguments),
                                            .environment = {{"XDG_DATA_HOME", data_home.string()},
                                                            {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                                            {"DISPLAY", ""},
                                                            {"WAYLAND_DISPLAY", ""}}});
    // A failed spawn is recorded here and gives null, so callers must check the pointer before
    // they use it.
    EXPECT_TRUE(child) << child.error();
    return child ? *child : nullptr;
  }

  // Started and showing its address; signs in with the address's secret.
  void start() {
    // Replaces the child of an earlier start, which lets a test start again after it has ended the
    // first. A failed ASSERT leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    child_ = spawn({}, root_ / "data");
    ASSERT_TRUE(child_);
    ASSERT_NO_FATAL_FAILURE(sign_in());
  }

  void sign_in() {
    const auto give_up = std::chrono::steady_clock::now() + start_limit;
    std::string address;
    while (address.empty()) {
      auto waited = child_->next_event_until(give_up);
      ASSERT_TRUE(waited.message) << "no address before the limit";
      ASSERT_NE(waited.message->kind, core::ProcessEvent::Kind::Exited) << "ended before it served";
      if (waited.message->line.starts_with("http://")) address = waited.message->line;
    }
    address_ = address;
    const auto port_at = address.find(':', 7) + 1;
    port_ = static_cast<std::uint16_t>(std::stoi(address.substr(port_at)));
    // The path from the first slash after the port is sent unchanged, since it carries the secret.
    const auto opened = round_trip(port_, "GET " + address.substr(address.find('/', port_at)) +
                                              " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
    const auto cookie_at = opened.find("Set-Cookie: ");
    ASSERT_NE(cookie_at, std::string::npos) << opened;
    // "Set-Cookie: " is 12 characters long. The copy ends before the first semicolon, so only the
    // name and value are kept and the cookie's attributes are dropped.
    cookie_ = opened.substr(cookie_at + 12, opened.find(';', cookie_at) - cookie_at - 12);
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // The status line's code and the body of a command's answer.
  std::pair<int, std::string> call(const std::string& name, const std::string& body = "{}") const {
    // Host, Origin and Cookie are filled in as the program's own page would send them, and
    // Content-Length counts the bytes of the body.
    const auto answer =
        round_trip(port_, "POST /ipc/" + name + " HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: http://" + host() +
                              "\r\nCookie: " + cookie_ + "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // "HTTP/1.1 200" is exactly 12 characters, with the code at positions 9 to 11. Anything
    // shorter has no code to read and comes back as 0 with the raw text, which the callers' status
    // checks then show.
    if (answer.size() < 12) return {0, answer};
    const auto body_at = answer.find("\r\n\r\n");
    return {std::stoi(answer.substr(9, 3)), body_at == std::string::npos ? "" : answer.substr(body_at + 4)};
  }

  // Kilobytes of memory the program holds now.
  long resident_kb() const {
    // The kernel gives VmRSS in kB; stol skips the blanks before the number and stops at the unit.
    // Without that line the result is -1.
    const auto status = testing::read_text("/proc/" + std::to_string(child_->pid()) + "/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
  }

  static Ended wait_for_end(core::ChildProcess& child, std::chrono::seconds limit) {
    // The deadline is set once, before the loop, so a child that keeps printing cannot extend it.
    const auto give_up = std::chrono::steady_clock::now() + limit;
    Ended ended;
    for (;;) {
      auto waited = child.next_event_until(give_up);
      if (!waited.message) {
        // Past the limit the test fails and the child is killed so that it does not outlive the
        // test. exit_code stays empty, which tells callers that it did not end by itself.
        ADD_FAILURE() << "still running after " << limit.count() << " s";
        (void)child.kill();
        return ended;
      }
      if (waited.message->kind == core::ProcessEvent::Kind::StderrLine)
        ended.error_output += waited.message->line + "\n";
      if (waited.message->kind == core::ProcessEvent::Kind::StdoutLine) ended.output += waited.message->line + "\n";
      if (waited.message->kind == core::ProcessEvent::Kind::Exited) {
        ended.exit_code = waited.message->exit_code;
        return ended;
      }
    }
  }

  // start() sets the child, and sign_in() fills in the address, port and cookie. call() and host()
  // give nothing useful before that.
  std::shared_ptr<core::ChildProcess> child_;
  std::string address_;
  std::uint16_t port_ = 0;
  std::string cookie_;
};

TEST_F(Program, AStartUpThatFailsEndsAtOnceWithASentence) {
  const HeldPort held;
  // A file where the data folder should be: no folder can be made below it, whoever runs the test.
  const auto blocked_home = root_ / "not a folder";
  testing::write_text(blocked_home, "a file");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    fs::path data_home;
    std::string says;
  } cases[] = {
      {"a port another program holds",
       {"--port", std::to_string(held.port())},
       root_ / "data",
       std::to_string(held.port())},
      {"a data folder that cannot be made", {}, blocked_home, blocked_home.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto child = spawn(c.arguments, c.data_home);
    ASSERT_TRUE(child);
    // The program has to end by itself within the limit; a start that kept on trying would fail
    // here.
    const auto ended = wait_for_end(*child, end_limit);
    ASSERT_TRUE(ended.exit_code.has_value()) << ended.error_output;
    EXPECT_NE(*ended.exit_code, 0);
    EXPECT_NE(ended.error_output.find("QueskCut could not start: "), std::string::npos) << ended.error_output;
    // The sentence must name the cause: the number of the held port, or the path that could not be
    // used.
    EXPECT_NE(ended.error_output.find(c.says), std::string::npos) << ended.error_output;
  }
}

TEST_F(Program, ASessionFileThatIsNoFileIsRefusedAtOnceAndHoldsNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  // No session file exists yet, so this answer is the measure for the cases below: each odd entry
  // must give exactly the same one.
  const auto [status, signed_out] = call("session");
  ASSERT_EQ(status, 200) << signed_out;
  const auto session = app_data() / "session.json";
  const struct {
    const char* name;
    // Puts an entry at the session file's path that would trap a plain read. Opening a pipe to
    // read blocks until someone writes to it, and /dev/zero never comes to an end.
    std::function<void()> place;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(session.c_str(), 0600), 0); }},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", session); }},
      {"a 2 GB sparse file",
       [&] {
         const int fd = ::open(session.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_GE(fd, 0);
         // ftruncate sets the length without writing any data: 2 << 30 is 2147483648 bytes that
         // take up almost no disk, yet a program reading the file whole would have to hold them
         // all.
         ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
         ::close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's entry. For the link this removes the link itself and not the
    // device, and on the first pass there is nothing to remove.
    fs::remove(session);
    ASSERT_NO_FATAL_FAILURE(c.place());
    const long before = resident_kb();
    // Sent from a second thread, so that another command can be tried while this one may still be
    // waiting.
    auto answered = std::async(std::launch::async, [&] { return call("session"); });
    // A synchronous command on the same executor is answered as well.
    EXPECT_EQ(call("desktop_capabilities").first, 200);
    ASSERT_EQ(answered.wait_for(end_limit), std::future_status::ready) << "the session command hangs";
    EXPECT_EQ(answered.get(), std::make_pair(200, signed_out)) << "read as no session";
    // 50 * 1024 kB is 50 MB, room for ordinary growth but far below the 2 GB file.
    EXPECT_LT(resident_kb() - before, 50 * 1024) << "kilobytes more than before";
  }
}

TEST_F(Program, AStopSignalEndsItWhileACommandWaitsOnAPipe) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(::mkfifo((app_data() / "session.json").c_str(), 0600), 0);
  // Nobody writes to the pipe, so a plain read of it would block. The second that follows gives
  // the request time to reach the program before the signal; whether it has been answered by then
  // does not matter.
  auto answered = std::async(std::launch::async, [&] { return call("session"); });
  (void)answered.wait_for(1s);
  ASSERT_EQ(::kill(child_->pid(), SIGTERM), 0);
  const auto ended = wait_for_end(*child_, end_limit);
  // wait_for_end kills the child only after its limit and then leaves exit_code empty, so a value
  // here shows that SIGTERM was enough.
  EXPECT_TRUE(ended.exit_code.has_value()) << "ended by the signal, not by the test";
  // The other thread uses this fixture, so its request has to be over before the test ends.
  answered.wait();
}

// Every file below the folder with its bytes and when it last changed.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are passed over, so a new empty folder would not show in a comparison.
    if (!entry.is_regular_file()) continue;
    const auto changed = fs::last_write_time(entry.path()).time_since_epoch().count();
    // The time of the last change is part of the value, so a file rewritten with the same bytes
    // still counts as touched.
    files[entry.path().string()] = std::to_string(changed) + " " + testing::read_text(entry.path());
  }
  return files;
}

TEST_F(Program, ASecondStartOnTheSameFolderHandsOverToTheFirstAndTouchesNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  // What the first has going: a project whose run is under way and an export's mark.
  records::Project project;
  project.id = core::Uuid::generate_v4();
  project.name = "running";
  project.job.state = records::JobState::transcribing;
  ASSERT_TRUE(repository::save_project_record(app_data() / "library", project).ok());
  const editing::ExportMark exporting(app_data(), {project.id, "running", "/exports", 1, 0});
  // Taken once the record and the mark are in place, so the comparison covers them too.
  const auto before = files_below(app_data());
  const std::string already = "QueskCut is already running (process " + std::to_string(child_->pid()) + ")";

  // A double click starts it asking for a window; a script starts it without one.
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "with a window asked for" : "without a window");
    const auto second = spawn({}, root_ / "data", window);
    ASSERT_TRUE(second);
    const auto ended = wait_for_end(*second, end_limit);
    // Handing over counts as success, so the exit code is 0 with or without a window.
    ASSERT_EQ(ended.exit_code, 0) << ended.error_output;
    // The whole output is compared, including the first program's full address with its secret, so
    // the user can open the running one from it.
    EXPECT_EQ(ended.output, already + ". Open this address in a browser on this computer:\n" + address_ + "\n");
  }
  EXPECT_EQ(files_below(app_data()), before) << "the second start wrote in the folder";
  // Asks the first program for the project. Had a second start treated the unfinished run as
  // interrupted, the state would no longer be transcribing.
  const auto [status, answer] = call("get_project", R"({"id":")" + project.id.to_string() + R"("})");
  ASSERT_EQ(status, 200) << answer;
  EXPECT_NE(answer.find(R"("state":"transcribing")"), std::string::npos) << answer;
}

TEST_F(Program, AStartAfterTheFirstWasKilledServesAsUsual) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Copied because the next start() overwrites address_.
  const auto killed = address_;
  // SIGKILL cannot be caught, so the program has no chance to clear its mark.
  ASSERT_EQ(::kill(child_->pid(), SIGKILL), 0);
  (void)wait_for_end(*child_, end_limit);  // fails the test unless it ends
  // Its mark still names it; the lock went with it.
  ASSERT_NE(testing::read_text(app_data() / "running.lock").find(killed), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(start());
  // A different address shows that the new program serves by itself and did not hand over to the
  // one that is gone.
  EXPECT_NE(address_, killed);
  EXPECT_EQ(call("desktop_capabilities").first, 200);
}

TEST_F(Program, TwoStartsAtTheSameInstantMakeOneProgram) {
  struct Seen {
    std::optional<int> exit_code;
    std::string output;
  };
  // Up to its end, or up to the address of one that serves.
  const auto watch = [](core::ChildProcess& child) {
    Seen seen;
    const auto give_up = std::chrono::steady_clock::now() + start_limit;
    bool serving = false;
    for (;;) {
      auto waited = child.next_event_until(give_up);
      if (!waited.message) {
        ADD_FAILURE() << "neither served nor ended";
        return seen;
      }
      if (waited.message->kind == core::ProcessEvent::Kind::Exited) {
        seen.exit_code = waited.message->exit_code;
        return seen;
      }
      if (waited.message->kind != core::ProcessEvent::Kind::StdoutLine) continue;
      seen.output += waited.message->line + "\n";
      if (waited.message->line.starts_with("QueskCut is running.")) serving = true;
      if (serving && waited.message->line.starts_with("http://")) return seen;
    }
  };
  // The children are started one right after the other, and neither is waited for in between, so
  // both can reach for the folder together.
  const std::array children = {spawn({}, root_ / "data"), spawn({}, root_ / "data")};
  ASSERT_TRUE(children[0] && children[1]);
  // Each child is watched on its own thread, so neither has to wait for the other to be read.
  auto first = std::async(std::launch::async, [&] { return watch(*children[0]); });
  auto second = std::async(std::launch::async, [&] { return watch(*children[1]); });
  const std::array seen = {first.get(), second.get()};
  // Exactly one may have ended: two exit codes mean that nobody serves, and none means that both
  // do.
  ASSERT_NE(seen[0].exit_code.has_value(), seen[1].exit_code.has_value())
      << "one serves and one hands over:\n" << seen[0].output << "\n" << seen[1].output;
  // If the first has an exit code, the second serves and the index is 1; otherwise it is 0. 1 -
  // serving is then the one that handed over.
  const std::size_t serving = seen[0].exit_code ? 1 : 0;
  const auto& handed = seen[1 - serving];
  EXPECT_EQ(handed.exit_code, 0);
  // Watching stopped at the address line, so this is the address with its newline, just as the
  // other program's output must end.
  const auto address = seen[serving].output.substr(seen[serving].output.find("http://"));
  EXPECT_EQ(handed.output, "QueskCut is already running (process " + std::to_string(children[serving]->pid()) +
                               "). Open this address in a browser on this computer:\n" + address);
  (void)children[serving]->kill();
}

TEST_F(Program, AStartOnAFolderHeldByAProgramThatServesNothingEndsWithASentenceAndTouchesNothing) {
  fs::create_directories(app_data());
  const auto mark = app_data() / "running.lock";
  // An flock belongs to the open file and is shared by inherited descriptors. O_CLOEXEC keeps this
  // one out of the child, so the lock stays with the test alone until it is closed.
  const int held = ::open(mark.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The mark names the test's own process but gives no address, so there is nothing to hand the
  // user over to.
  const std::string said = "{\"pid\":" + std::to_string(::getpid()) + "}\n";
  ASSERT_EQ(::write(held, said.data(), said.size()), static_cast<ssize_t>(said.size()));
  const auto child = spawn({}, root_ / "data");
  ASSERT_TRUE(child);
  const auto ended = wait_for_end(*child, end_limit);
  ::close(held);
  ASSERT_TRUE(ended.exit_code.has_value());
  EXPECT_NE(*ended.exit_code, 0);
  // Without an address the start is an error: the sentence goes to the error output and asks for
  // the other process to be closed.
  EXPECT_EQ(ended.error_output, "QueskCut is already running (process " + std::to_string(::getpid()) +
                                    "). Close it before starting QueskCut again.\n");
  // The distance between the iterators is the number of entries in the folder, so one more file or
  // folder would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_data()), fs::directory_iterator()), 1) << "only the mark is there";
  EXPECT_EQ(testing::read_text(mark), said);

  // A link in the mark's place is not followed, whatever it leads to.
  fs::remove(mark);
  const auto elsewhere = root_ / "elsewhere.txt";
  testing::write_text(elsewhere, "kept");
  // The link leads to an ordinary file that could be opened and written, so its unchanged text
  // afterwards shows that nothing was written through the link.
  fs::create_symlink(elsewhere, mark);
  const auto linked = spawn({}, root_ / "data");
  ASSERT_TRUE(linked);
  const auto refused = wait_for_end(*linked, end_limit);
  // A missing exit code is read as 0 and fails too, so the program must have ended with an error
  // by itself.
  EXPECT_NE(refused.exit_code.value_or(0), 0);
  EXPECT_NE(refused.error_output.find(mark.string() + " is not a file QueskCut made."), std::string::npos)
      << refused.error_output;
  EXPECT_EQ(testing::read_text(elsewhere), "kept");
}

TEST_F(Program, WhateverTheStoredSettingsSayTheSystemsFilesAreNeitherServedNorOpened) {
  // Settings written by another hand: the program's folders on a folder of the system.
  const auto store = library::open_document_store(app_data() / "local");
  ASSERT_TRUE(store.ok()) << store.error();
  // cache, temp and exports all point at /etc, so a program that took its served folders straight
  // from the settings would hand out the files asked for below. The settings are written before
  // start() so that they are already there when the program comes up.
  const auto settings = json::parse_value(R"({"workspace":")" + app_data().string() + R"(","projects":")" +
                                          (root_ / "projects").string() +
                                          R"(","cache":"/etc","temp":"/etc","exports":"/etc","profile":"balanced",)"
                                          R"("custom_threads":1})");
  ASSERT_TRUE(settings.ok());
  ASSERT_TRUE(library::write_processing_settings(*store, *settings).ok());
  ASSERT_NO_FATAL_FAILURE(start());
  // %2F is an encoded slash, which makes the whole path a single segment of the URL.
  for (const char* file : {"%2Fetc%2Fpasswd", "%2Fetc%2Fshadow", "%2Fetc%2Fhostname"}) {
    const auto answer = round_trip(port_, std::string("GET /asset/") + file + " HTTP/1.1\r\nHost: " + host() +
                                              "\r\nCookie: " + cookie_ + "\r\nConnection: close\r\n\r\n");
    // 403 is the only status accepted: the request must be refused, not merely fail to find a
    // file.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403")) << file << ": " << answer.substr(0, 40);
  }
  // %7C is an encoded bar, so the command's name is plugin:opener|open_path.
  const auto [status, refused] = call("plugin:opener%7Copen_path", R"({"path":"/etc/passwd"})");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(refused, "Only videos, pictures, sounds, subtitles and folders can be opened from here, and /etc/passwd is "
                     "none of them.");
}

// Whether this machine lets a test mount a small disk of its own, seen only by the programs it starts:
// as root (CI), or in a user namespace.
std::vector<std::string> own_mount_namespace() {
  // These are arguments for unshare. Private propagation keeps a mount made inside from spreading
  // back to the rest of the machine.
  std::vector<std::string> unshare = {"--mount", "--propagation", "private"};
  // Mounting needs root's rights. An ordinary user gets them only inside a new user namespace,
  // where --map-root-user makes the caller root.
  if (::geteuid() != 0) unshare.insert(unshare.begin(), "--map-root-user");
  return unshare;
}

TEST_F(Program, OnAFullDataDiskTheLibraryIsReadAndAWriteNamesTheFullDisk) {
  const auto data_home = root_ / "data";
  // The folder must exist before a disk can be mounted on it.
  fs::create_directories(data_home);
  auto arguments = own_mount_namespace();
  auto tried = arguments;
  tried.insert(tried.end(), {"--", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\"", data_home.string()});
  // A trial with a 1 MB disk finds out whether mounting is allowed here. Its namespace goes when
  // the command ends and takes the mount with it, so nothing is left for the real start.
  const auto trial = core::run_to_end({"unshare", tried, {}});
  if (!trial || trial->exit_code != 0) GTEST_SKIP() << "no disk of the test's own can be mounted here";

  // sh takes the first argument after its script as $0, here the mount point, and the rest as
  // "$@", the program and its flag. Through exec the program keeps the process id that was
  // spawned, which the /proc path below relies on.
  arguments.insert(arguments.end(), {"--", "sh", "-c", "mount -t tmpfs -o size=16m tmpfs \"$0\" && exec \"$@\"",
                                     data_home.string(), QUESK_DESKTOP_PATH, "--no-window"});
  child_ = spawn_program("unshare", arguments, data_home);
  ASSERT_TRUE(child_);
  ASSERT_NO_FATAL_FAILURE(sign_in());
  // Stored while there is still room, so that there is something to read back once the disk is
  // full.
  ASSERT_EQ(call("save_media_folder", R"({"name":"before"})").first, 200);

  // The disk as the program sees it, filled to the last byte.
  const auto seen = fs::path("/proc/" + std::to_string(child_->pid()) + "/root") / data_home.relative_path();
  const int filler = ::open((seen / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(filler, 0) << std::strerror(errno);
  const std::string block(1 << 16, 'x');
  // Writes 64 KB at a time until a write fails; the errno check that follows makes sure that it
  // failed for lack of space.
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(errno, ENOSPC);
  // Less than a whole block may still fit, so the rest is filled with halves from 32768 bytes down
  // to 1. Halving 1 gives 0, which ends the loop.
  for (std::size_t size = block.size() / 2; size > 0; size /= 2)
    while (::write(filler, block.data(), size) > 0) {
    }
  ::close(filler);

  // Reading must not depend on being able to write: the folder saved earlier is still listed.
  const auto [listed, folders] = call("list_media_folders");
  EXPECT_EQ(listed, 200) << folders;
  EXPECT_NE(folders.find("\"before\""), std::string::npos) << folders;
  EXPECT_EQ(call("offline_settings").first, 200);
  // The write is refused with a sentence that names the folder on the full disk, not with a
  // general failure.
  const auto [saved, sentence] = call("save_media_folder", R"({"name":"after"})");
  EXPECT_EQ(saved, 400);
  EXPECT_TRUE(sentence.starts_with("There is no space left on the disk that holds " + (app_data() / "local").string() +
                                   "."))
      << sentence;
  // Space made again: the library takes writes as before.
  fs::remove(seen / "filler");
  // The same request that was just refused now succeeds without a restart, so the failed write has
  // not left the store unusable.
  EXPECT_EQ(call("save_media_folder", R"({"name":"after"})").first, 200);
}

}  // namespace
}  // namespace quesk::app
