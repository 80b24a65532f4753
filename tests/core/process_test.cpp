/*
 * Real programs, mostly short shell scripts, are run to check how child processes are started,
 * fed, read and stopped. run_to_end collects everything into one result, while ChildProcess::spawn
 * returns a handle whose next_event() gives output lines, then the exit, then nothing. Several
 * tests read /proc, so they need Linux. The variables set with setenv and the ignored SIGPIPE are
 * not put back and stay in force for tests that run later in the same process.
 */
#include "core/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "waiting.h"

namespace quesk::core {
namespace {

// The script travels as one argument after `-c`. The braces fill the options by position as
// program, arguments and environment; tests that need input, a process group or a niceness set
// those members afterwards.
SpawnOptions shell(std::string script, std::vector<std::pair<std::string, std::string>> environment = {}) {
  return SpawnOptions{"/bin/sh", {"-c", std::move(script)}, std::move(environment)};
}

// Gone, or a zombie waiting for whoever adopted it: either way no longer running.
bool still_running(pid_t pid) {
  // The file begins with the pid, the name in brackets and a state letter. Splitting at white
  // space finds the state as long as the name is one word, as in `(sleep)`.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  // A process that has been reaped has no such file, so the read fails and it counts as ended.
  if (!(stat >> pid_field >> name >> state)) return false;
  return state != "Z";
}

TEST(Process, RunsToTheEndWithSeparateStreamsAndExitCode) {
  struct Case {
    std::string script;
    std::string output, error_output;
    std::optional<int> exit_code;
  };
  // Output lines are joined with line feeds and none follows the last, so `one` and `three` give
  // `one\nthree`. A carriage return before the line feed is dropped with it.
  const Case cases[] = {
      {"echo one; echo two >&2; echo three", "one\nthree", "two", 0},
      {"printf 'no line end'; exit 3", "no line end", "", 3},
      {"printf 'crlf\\r\\n'", "crlf", "", 0},
      {"cat; echo after-stdin", "after-stdin", "", 0},  // stdin is empty, not the terminal
      {"kill -9 $$", "", "", std::nullopt},             // a signal leaves no code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto run = run_to_end(shell(c.script));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->output, c.output);
    EXPECT_EQ(run->error_output, c.error_output);
    EXPECT_EQ(run->exit_code, c.exit_code);
  }
}

TEST(Process, AChildThatStopsReadingItsInputIsJudgedByItsAnswer) {
  // More than a pipe holds, so the write meets a closed pipe whatever the timing.
  const std::string input(4 << 20, 'x');
  // One child reads nothing, one takes three of the 4194304 bytes and one closes its input at
  // once. In each case the unfinished write is no error, and the result carries the child's own
  // output and exit code.
  const struct {
    std::string script;
    std::string output;
    std::optional<int> exit_code;
  } cases[] = {
      {"echo answered", "answered", 0},
      {"head -c 3; echo; exit 4", "xxx", 4},
      {"exec 0<&-; echo closed", "closed", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto options = shell(c.script);
    options.input = input;
    auto run = run_to_end(options);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->output, c.output);
    EXPECT_EQ(run->exit_code, c.exit_code);
  }
}

TEST(Process, EnvironmentEntriesReplaceInheritedOnes) {
  ::setenv("QUESK_TEST_INHERITED", "from parent", 1);
  ::setenv("QUESK_TEST_REPLACED", "from parent", 1);
  // One script prints an inherited, a replaced and an empty variable between bars; the full stop
  // marks where the empty third value ends.
  auto run = run_to_end(shell("echo \"$QUESK_TEST_INHERITED|$QUESK_TEST_REPLACED|$QUESK_TEST_EMPTY.\"",
                              {{"QUESK_TEST_REPLACED", "ours"}, {"QUESK_TEST_EMPTY", ""}}));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->output, "from parent|ours|.");
}

TEST(Process, ArgumentsAreNeverReadByAShell) {
  // echo prints its arguments joined by single spaces. Had a shell read them, `$HOME` would have
  // been expanded and the text after the semicolon run as a command.
  auto run = run_to_end(SpawnOptions{"/bin/echo", {"$HOME", "; rm -rf /", "a b"}, {}});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->output, "$HOME ; rm -rf / a b");
}

TEST(Process, AProgramThatCannotStartIsAnError) {
  // A path with a slash and a bare name to be looked up both fail in spawn itself, so the caller
  // gets an error instead of a child that exits at once.
  EXPECT_FALSE(ChildProcess::spawn(SpawnOptions{"/nonexistent/program", {}, {}}).ok());
  EXPECT_FALSE(ChildProcess::spawn(SpawnOptions{"no-such-program-on-the-path", {}, {}}).ok());
}

TEST(Process, AChildOutlivesTheThreadThatStartedItAndInheritsNoSignalSettings) {
  ::signal(SIGPIPE, SIG_IGN);  // as the programs ignore it
  std::shared_ptr<ChildProcess> child;
  std::thread([&] {
    // The sleep keeps the child alive until its starting thread has ended, the moment at which a
    // Linux parent-death signal would strike. `exec` then turns the shell into grep, which prints
    // the signal masks that it inherited itself.
    auto started =
        ChildProcess::spawn(SpawnOptions{"sh", {"-c", "sleep 0.5; exec grep -E '^Sig(Blk|Ign)' /proc/self/status"}});
    ASSERT_TRUE(started.ok()) << started.error();
    child = *started;
  }).join();
  // A failed ASSERT inside the thread leaves just the lambda, so the pointer has to be checked
  // again before it is used.
  ASSERT_TRUE(child);
  std::vector<std::string> lines;
  std::optional<int> exit_code;
  while (auto event = child->next_event()) {
    if (event->kind == ProcessEvent::Kind::StdoutLine) lines.push_back(event->line);
    if (event->kind == ProcessEvent::Kind::Exited) exit_code = event->exit_code;
  }
  EXPECT_EQ(exit_code, 0) << "the end of the starting thread must not end the child";
  // A zero mask means that no signal is blocked or ignored, although this process ignores SIGPIPE
  // when it starts the child.
  EXPECT_EQ(lines, (std::vector<std::string>{"SigBlk:\t0000000000000000", "SigIgn:\t0000000000000000"}));
}

TEST(Process, StoppingEndsTheChildAndWhatItStarted) {
  // The child ignores SIGTERM, so the stop must fall back to killing the group.
  auto child = ChildProcess::spawn(shell("trap '' TERM; sleep 300 & echo $!; wait"));
  ASSERT_TRUE(child.ok()) << child.error();
  // The first line is the pid of the background sleep. It is printed after the trap is set, so
  // once it has been read the child is sure to ignore SIGTERM.
  auto first = (*child)->next_event();
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->kind, ProcessEvent::Kind::StdoutLine);
  const pid_t grandchild = std::stoi(first->line);
  ASSERT_TRUE(still_running(grandchild));

  (*child)->stop();
  // Keeping just the latest event shows that the exit comes after any output, as the last thing
  // before the events end.
  std::optional<ProcessEvent> last;
  while (auto event = (*child)->next_event()) last = event;
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->kind, ProcessEvent::Kind::Exited);
  EXPECT_FALSE(last->exit_code.has_value());
  // Killed with its group, though a loaded machine may take a while to end it.
  EXPECT_TRUE(testing::wait_until([&] { return !still_running(grandchild); }));
  (*child)->stop();  // after the end: nothing to do, nothing breaks
}

TEST(Process, OutputPiecesArriveUnchangedAndTheErrorsStillAsLines) {
  // A piece may end anywhere, even within a line, so the pieces are joined before they are
  // compared.
  std::string bytes;
  auto run = run_to_end(shell("printf 'a\\r\\nb\\000c'; echo oops >&2; exit 4"),
                        [&](std::string_view piece) { bytes.append(piece); });
  ASSERT_TRUE(run.ok()) << run.error();
  // With a handler the bytes go to it unaltered and `output` stays empty. The length of 6 keeps
  // the NUL and the `c` after it in the expected text.
  EXPECT_EQ(bytes, std::string("a\r\nb\0c", 6));
  EXPECT_EQ(run->output, "");
  EXPECT_EQ(run->error_output, "oops");
  EXPECT_EQ(run->exit_code, 4);
}

TEST(Process, AFailingOutputHandlerStopsTheChildAndThrowsHere) {
  const auto started = std::chrono::steady_clock::now();
  // The handler throws at the first piece, and the exception has to come out of run_to_end on this
  // thread. The script has no end of its own, so the call can return only if the child is stopped.
  EXPECT_THROW((void)run_to_end(shell("while :; do echo endless; done"),
                                [](std::string_view) { throw std::runtime_error("no more"); }),
               std::runtime_error);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(Process, OnlyTheTailOfALongErrorOutputIsKept) {
  auto run = run_to_end(shell("i=0; while [ $i -lt 30000 ]; do echo \"error line $i\" >&2; i=$((i+1)); done"));
  ASSERT_TRUE(run.ok()) << run.error();
  // The script writes 498890 bytes of errors, far more than the 131072 that may be kept. At least
  // 65536 bytes must remain, beginning at the start of a line and ending with the last one
  // written.
  EXPECT_LE(run->error_output.size(), 2u * 65536u);
  EXPECT_GE(run->error_output.size(), 65536u);
  EXPECT_TRUE(run->error_output.starts_with("error line ")) << "cut at a line start";
  EXPECT_TRUE(run->error_output.ends_with("\nerror line 29999"));
}

TEST(Process, AChildLeadsItsOwnGroupUnlessItBelongsInOurs) {
  for (const bool own_group : {true, false}) {
    // The fifth field of the stat file is the process group, and `$$` stays the pid of the main
    // shell even inside the brackets. A child that leads its own group therefore prints the same
    // number twice; otherwise the second number is the group of this test.
    SpawnOptions options = shell("echo $$ $(cut -d' ' -f5 /proc/$$/stat)");
    options.own_group = own_group;
    auto run = run_to_end(options);
    ASSERT_TRUE(run.ok()) << run.error();
    const auto space = run->output.find(' ');
    const std::string pid = run->output.substr(0, space);
    const std::string group = run->output.substr(space + 1);
    EXPECT_EQ(group, own_group ? pid : std::to_string(::getpgrp())) << run->output;
  }
}

TEST(Process, AChildRunsAsNiceAsAskedOnTopOfOurs) {
  // getpriority may return -1 as a true niceness, so an error can be told only from errno, which
  // must be cleared first.
  errno = 0;
  const int ours = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  for (const int niceness : {0, 10}) {
    // Run without a command, `nice` prints the niceness it runs at.
    SpawnOptions options{"nice", {}, {}};
    options.niceness = niceness;
    auto run = run_to_end(options);
    ASSERT_TRUE(run.ok()) << run.error();
    // Niceness adds up and Linux caps it at 19: asking for 10 gives 10 when this process runs at
    // 0, and 19 when it runs at 12.
    EXPECT_EQ(run->output, std::to_string(std::min(19, ours + niceness))) << "asked for " << niceness;
  }
}

TEST(Process, RunningChildrenCanAllBeKilledAtOnce) {
  auto child = ChildProcess::spawn(shell("trap '' TERM; sleep 300 & echo $!; wait"));
  ASSERT_TRUE(child.ok()) << child.error();
  auto first = (*child)->next_event();
  ASSERT_TRUE(first.has_value());
  const pid_t grandchild = std::stoi(first->line);

  // This call takes no handle, yet it has to reach the child and its background sleep. The events
  // are still read through the handle afterwards, and the missing exit code shows that a signal
  // ended the child.
  kill_running_children();
  std::optional<ProcessEvent> last;
  while (auto event = (*child)->next_event()) last = event;
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->exit_code.has_value());
  EXPECT_TRUE(testing::wait_until([&] { return !still_running(grandchild); }));
}

}  // namespace
}  // namespace quesk::core
