/*
 * Checks that engine_environment turns a ToolPaths into exactly seven variables, with the
 * intelligence host and token empty whatever the process environment holds.
 */
#include "engine/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace quesk::engine {
namespace {

TEST(EngineEnvironment, SevenVariablesWithEmptyIntelligence) {
  // The user's own value must not reach the engine: the run sets it empty on top.
  ASSERT_EQ(::setenv("QUESK_INTELLIGENCE__HOST", "https://example.invalid", 1), 0);
  ToolPaths paths;
  paths.ffmpeg = "/usr/bin/ffmpeg";
  paths.ffprobe = "/usr/bin/ffprobe";
  paths.models_dir = "/data/models";
  // The byte 0xFE can never occur in UTF-8, so it is expected back as U+FFFD, the bytes EF BF BD,
  // which keeps the value valid text.
  paths.jobs_dir = "/data/jobs \xfe";
  paths.sources_dir = "/data/sources";
  paths.presets_dir = "/opt/quesk/presets";
  paths.media_dir = "/data/media";
  paths.brand_dir = "/data/brand";
  paths.library_dir = "/data/library";
  // Equality covers the whole result: the sources, media, brand and library folders set above have
  // no variable here, so passing one on would fail the test.
  EXPECT_EQ(engine_environment(paths), (Environment{
                                           {"QUESK_TOOLS__FFMPEG", "/usr/bin/ffmpeg"},
                                           {"QUESK_TOOLS__FFPROBE", "/usr/bin/ffprobe"},
                                           {"QUESK_WORKSPACE__MODELS_DIR", "/data/models"},
                                           {"QUESK_WORKSPACE__WORK_DIR", "/data/jobs \xEF\xBF\xBD"},
                                           {"QUESK_WORKSPACE__PRESETS_DIR", "/opt/quesk/presets"},
                                           {"QUESK_INTELLIGENCE__HOST", ""},
                                           {"QUESK_INTELLIGENCE__TOKEN", ""},
                                       }));
  ::unsetenv("QUESK_INTELLIGENCE__HOST");
}

}  // namespace
}  // namespace quesk::engine
