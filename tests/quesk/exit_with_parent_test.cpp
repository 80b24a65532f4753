// --exit-with-parent: the engine ends when the process that started it goes away.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine_support.h"

namespace quesk::engine_test {
namespace {

TEST(ExitWithParent, TheEngineStopsWhenItsParentDies) {
  const auto work = temp_folder("orphan");
  const std::string source = media().talk.string();
  // Orphans come to this process, so that it can wait for the engine.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    int engine_err[2];
    if (::pipe(engine_err) != 0) ::_exit(1);
    const pid_t engine = ::fork();
    if (engine == 0) {
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(engine_err[1], 2);
      const std::vector<std::string> args{QUESK_ENGINE_PATH, "pipeline",  source,       "--output",
                                          work.string(),     "--preview", "--log-json", "--exit-with-parent",
                                          "--threads",       "1"};
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    (void)!::write(channel[1], &engine, sizeof engine);
    // Die once the engine is under way, as an application that crashes mid-run.
    ::close(engine_err[1]);
    char first;
    (void)!::read(engine_err[0], &first, 1);
    ::_exit(0);
  }
  pid_t engine = 0;
  ASSERT_EQ(::read(channel[0], &engine, sizeof engine), static_cast<ssize_t>(sizeof engine));
  ::close(channel[0]);
  ::close(channel[1]);
  int status = 0;
  ::waitpid(middle, &status, 0);
  ASSERT_EQ(::waitpid(engine, &status, 0), engine);
  EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
  EXPECT_FALSE(std::filesystem::exists(work / "pipeline.json"));
}

}  // namespace
}  // namespace quesk::engine_test
