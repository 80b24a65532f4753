/*
 * Checks that the options for a new project lose what depends on a transcript when transcription
 * is off, and pass through unchanged when it is on.
 */
#include "jobs/run_options.h"

#include <gtest/gtest.h>

namespace quesk::jobs {
namespace {

using records::JobOptions;

TEST(NewProjectOptions, WithoutTranscriptionNothingNeedsTheTranscript) {
  JobOptions asked = records::default_job_options();
  asked.transcribe = false;
  asked.language = "de";
  asked.prompt = "the best parts";
  asked.translate = {"fr"};
  asked.captions = true;
  asked.describe_clips = true;
  asked.brand_text = "#fff";
  asked.clip_count = 7;

  // Starting from a copy means brand_text and clip_count must come through untouched.
  JobOptions expected = asked;
  expected.language.reset();
  expected.prompt.reset();
  expected.translate.clear();
  expected.captions = false;
  expected.describe_clips = false;
  EXPECT_EQ(options_for_new_project(asked), expected);

  asked.transcribe = true;
  EXPECT_EQ(options_for_new_project(asked), asked);
}

}  // namespace
}  // namespace quesk::jobs
