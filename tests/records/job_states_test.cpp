/*
 * Checks how job and sync states are read, and how a job summary and a sync status take nulls for
 * what they do not have. A state may be given as its bare name or as an object whose one member is
 * that name with a null value. Job states are read both from text and from a parsed value; the two
 * accept the same forms but word some refusals differently, so each has its own table. Text errors
 * have their position cut off before they are compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/job_state.h"
#include "records/job_summary.h"

namespace quesk::records {
namespace {

constexpr const char* all_states =
    "one of `queued`, `validating`, `normalizing`, `analyzing_audio`, `analyzing_video`, `transcribing`, "
    "`tracking_faces`, `selecting_clips`, `rendering`, `completed`, `failed`, `cancelled`";

std::string without_position(const std::string& message) { return message.substr(0, message.find(" at line")); }

TEST(JobStateEnum, NamesFollowTheIndexOrder) {
  const char* names[] = {"queued",          "validating",   "normalizing",    "analyzing_audio",
                         "analyzing_video", "transcribing", "tracking_faces", "selecting_clips",
                         "rendering",       "completed",    "failed",         "cancelled"};
  // The position in the list is the enum's number, so a state added or moved shifts those after
  // it. The last three, 9 to 11, are the end states; a new one before completed also moves the 9
  // below.
  for (std::size_t index = 0; index < std::size(names); ++index) {
    const auto state = json::read_from_text<JobState>(std::string("\"") + names[index] + "\"");
    ASSERT_TRUE(state.ok()) << names[index];
    EXPECT_EQ(static_cast<std::size_t>(*state), index);
    EXPECT_EQ(is_end_state(*state), index >= 9) << names[index];
  }
}

TEST(JobStateEnum, ReadsFromTextAsANameOrAOneMemberObject) {
  // After the null the closing brace must come, so a second member and a missing brace give the
  // same message. Space around the tokens does not count, while case and hyphens in the name do.
  const struct {
    std::string json;
    std::string error;  // empty: reads as analyzing_audio
  } cases[] = {
      {R"("analyzing_audio")", ""},
      {R"({"analyzing_audio":null})", ""},
      {" {\n \"analyzing_audio\" :\tnull } ", ""},
      {R"("Analyzing_audio")", std::string("unknown variant `Analyzing_audio`, expected ") + all_states},
      {R"("analyzing-audio")", std::string("unknown variant `analyzing-audio`, expected ") + all_states},
      {R"({"analyzing_audio":0})", "invalid type: integer `0`, expected unit"},
      {R"({"analyzing_audio":{}})", "invalid type: map, expected unit"},
      {R"({})", "expected value"},
      {R"({"queued":null,"failed":null})", "expected value"},
      {R"({"queued"})", "expected `:`"},
      {R"({"queued":null)", "expected value"},
      {R"(3)", "expected value"},
      {R"(["queued"])", "expected value"},
      {R"()", "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    auto state = json::read_from_text<JobState>(c.json);
    if (c.error.empty()) {
      ASSERT_TRUE(state.ok()) << c.json << ": " << state.error();
      EXPECT_EQ(*state, JobState::analyzing_audio);
      continue;
    }
    ASSERT_FALSE(state.ok()) << c.json;
    EXPECT_EQ(without_position(state.error()), c.error) << c.json;
  }
}

TEST(JobStateEnum, ReadsFromAParsedValueInTheSameTwoForms) {
  const struct {
    const char* json;
    // Empty means the input reads as tracking_faces. Here the whole value is known, so an empty
    // object or one with two members is refused for its size, and a wrong kind is named, where the
    // text reader says only "expected value".
    std::string error;
  } cases[] = {
      {R"("tracking_faces")", ""},
      {R"({"tracking_faces":null})", ""},
      {R"("TRACKING_FACES")", std::string("unknown variant `TRACKING_FACES`, expected ") + all_states},
      {R"({"tracking_faces":false})", "invalid type: boolean `false`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"queued":null,"failed":null})", "invalid value: map, expected map with a single key"},
      {R"(6)", "invalid type: integer `6`, expected string or map"},
      {R"(null)", "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    auto state = json::read_from_value<JobState>(json::parse_value(c.json).value());
    if (c.error.empty()) {
      ASSERT_TRUE(state.ok()) << c.json << ": " << state.error();
      EXPECT_EQ(*state, JobState::tracking_faces);
      continue;
    }
    ASSERT_FALSE(state.ok()) << c.json;
    EXPECT_EQ(state.error(), c.error) << c.json;
  }
}

TEST(JobSummaryReading, OptionalMembersGivenAsNullReadAsNone) {
  // The id is given as 32 digits in upper case without hyphens and comes out in the lower-case
  // 8-4-4-4-12 form.
  auto job = json::read_from_bytes<JobSummary>(
      R"({"engine_job_id":"0B7E4D0C3A514C2E9F4A7D1C2B3A4E5F","state":{"cancelled":null},"working_directory":"/w",)"
      R"("failure_reason":null,"nothing_found":null,"started_at_ms":null,"finished_at_ms":null,"processing_ms":0,)"
      R"("source_duration_ms":0,"source_frame_rate":null,"credit_hold":null,"progress":null,)"
      R"("fetch_started_at_ms":null,"fetch_ms":null,"expected_run_ms":null,"model_fallbacks":[],)"
      R"("fewer_clips":null})");
  ASSERT_TRUE(job.ok()) << job.error();
  EXPECT_EQ(job->state, JobState::cancelled);
  EXPECT_EQ(job->engine_job_id.to_string(), "0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f");
  // The chain makes one check of five members: a single one that holds a value fails it.
  EXPECT_FALSE(job->failure_reason || job->started_at_ms || job->source_frame_rate || job->credit_hold ||
               job->expected_run_ms);
}

TEST(SyncStatusReading, StateInEitherFormAndNullsForTheRest) {
  // In the object cases the error comes up at the state itself, so the other members can be left
  // out without changing the message. A null is no state, and a fourth array element overruns the
  // record's three.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"state":{"synced":null},"last_pushed_at_ms":null,"last_error":null})", nullptr},
      {R"(["synced",null,null])", nullptr},
      {R"({"state":"Synced"})", "unknown variant `Synced`, expected one of `local`, `pending`, `synced`, `failed`"},
      {R"({"state":{"synced":null,"local":null}})", "expected value"},
      {R"({"state":null})", "expected value"},
      {R"({"state":"synced","state":"synced"})", "duplicate field `state`"},
      {R"(["synced",null,null,null])", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto sync = json::read_from_bytes<SyncStatus>(c.json);
    if (!c.error) {
      ASSERT_TRUE(sync.ok()) << c.json << ": " << sync.error();
      // The extra parentheses keep the commas inside the braces from being read as macro
      // arguments.
      EXPECT_EQ(*sync, (SyncStatus{SyncState::synced, std::nullopt, std::nullopt}));
      continue;
    }
    ASSERT_FALSE(sync.ok()) << c.json;
    EXPECT_EQ(without_position(sync.error()), c.error) << c.json;
  }
}

}  // namespace
}  // namespace quesk::records
