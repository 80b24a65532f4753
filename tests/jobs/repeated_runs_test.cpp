// The same talk made into projects five times in a row, each engine run with
// every core: all five complete.

#include "job_fixture.h"
#include "jobs/project_commands.h"
#include "offline_settings/offline_settings.h"

namespace quesk::jobs::test {
namespace {

TEST_F(JobsTest, ATwentySecondTalkCompletesFiveTimesInARowWithAllCores) {
  auto settings = offline_settings::load_settings(context->paths.app_data);
  ASSERT_TRUE(settings.ok()) << settings.error();
  settings->profile = "performance";  // the engine gets every core
  ASSERT_TRUE(
      offline_settings::offline_save_settings({context->paths.app_data, settings->projects, false}, *settings).ok());

  const auto talk = root / "talk.mp4";
  engine_test::make_talk(talk,
                         "Here is how a long recording becomes short clips. First the sound is written down, "
                         "then the best moments are found, and each one is cut and framed around the speaker.",
                         20);
  std::vector<core::Uuid> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(create(talk).id);
  start_worker();
  for (const auto& id : ids) {
    const auto finished = events.wait_finished(id);
    EXPECT_EQ(finished["job"]["state"], "completed") << json::write_value(finished["job"]["failure_reason"]);
    EXPECT_FALSE(finished["clips"].empty());
  }
}

}  // namespace
}  // namespace quesk::jobs::test
