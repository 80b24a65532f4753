// The engine's answers about itself, read from the real engine and from
// answers it could give.

#include "engine/doctor.h"
#include "engine/models.h"

#include <gtest/gtest.h>

#include "engine_support.h"

namespace quesk::engine {
namespace {

// The paths are given by position, so their order has to follow the members of ToolPaths: the two
// tools, then models, jobs, sources, presets, media, brand and library.
EngineSetup real_engine() {
  const auto models = engine_test::temp_folder("engine-models");
  return EngineSetup{QUESK_ENGINE_PATH,
                     {"/usr/bin/ffmpeg", "/usr/bin/ffprobe", models, models / "jobs", models / "sources",
                      models / "presets", models / "media", models / "brand", models / "library"}};
}

TEST(EngineModels, TheRealEngineAnswersDoctorListAndPull) {
  const auto engine = real_engine();
  auto doctor = run_engine_doctor(engine);
  ASSERT_TRUE(doctor.ok()) << doctor.error();
  EXPECT_EQ(doctor->ffmpeg_path, "/usr/bin/ffmpeg");
  EXPECT_FALSE(doctor->ffmpeg_version.empty());

  auto models = list_engine_models(engine);
  ASSERT_TRUE(models.ok()) << models.error();
  ASSERT_FALSE(models->empty());
  EXPECT_EQ(models->front().name, "large-v3");
  // The models folder is a temporary one that nothing here fills, so even the first listed model
  // has to be reported as absent.
  EXPECT_FALSE(models->front().present);

  // The name has an acceptable form, so the pull gets as far as the engine, and the engine's own
  // reason follows the sentence that names the model.
  auto pulled = pull_engine_model(engine, "nosuch");
  ASSERT_FALSE(pulled.ok());
  EXPECT_TRUE(pulled.error().starts_with("nosuch could not be downloaded: There is no model called")) << pulled.error();
}

TEST(EngineModels, NamesThatCouldBeReadAsSomethingElseAreRefusedBeforeAnyRun) {
  // With no program at this path, any attempt to start one ends in the "could not be found"
  // sentence. Getting the name sentence instead shows that the name is checked first; "large-v3"
  // passes that check and so reaches the failing start.
  EngineSetup missing{"/nonexistent/quesk", {}};
  for (const char* name : {"", "-v", "../x", "a/b", ".hidden"}) {
    auto refused = pull_engine_model(missing, name);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "That is not the name of a model.") << name;
  }
  auto not_found = pull_engine_model(missing, "large-v3");
  ASSERT_FALSE(not_found.ok());
  EXPECT_EQ(not_found.error(), "the engine could not be found: there is no program at /nonexistent/quesk");
}

TEST(EngineModels, AnswersReadWithTheirDefaultsOrNotAtAll) {
  auto empty = json::read_from_bytes<DoctorReport>("{}");
  ASSERT_TRUE(empty.ok());
  // Joining the four strings checks them together: the sum is empty only if each part is.
  EXPECT_EQ(empty->ffmpeg_path + empty->ffprobe_path + empty->ffmpeg_version + empty->ffprobe_version, "");
  EXPECT_FALSE(json::read_from_bytes<DoctorReport>(R"({"ffmpeg_path":null})").ok());

  EXPECT_TRUE(json::read_from_bytes<std::vector<ModelStatus>>("[]")->empty());
  // An entry with neither name nor role fails the whole list, while the next one, holding just
  // those two, is read.
  EXPECT_FALSE(json::read_from_bytes<std::vector<ModelStatus>>(R"([{"present":true}])").ok());
  auto bare = json::read_from_bytes<std::vector<ModelStatus>>(R"([{"name":"tiny","role":"speech"}])");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->front().name, "tiny");
  EXPECT_FALSE(bare->front().present || bare->front().english_only);
  EXPECT_EQ(bare->front().approximate_size + bare->front().path, "");
}

}  // namespace
}  // namespace quesk::engine
