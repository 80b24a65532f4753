/*
 * Fixes the JSON form of job, sync, chapter and clip range records: literals are read into
 * records, compared with expected values or error messages, and written back as exact text. Jobs,
 * sync states and chapters are read from bytes, and the tests cut the position off their errors.
 * Clip ranges are read from an already parsed json::Value, whose errors are compared whole. In the
 * tables a null error pointer means that the text must read. The tests share no changing state, so
 * their order doesn't matter.
 */
#include "records/job_summary.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "records/clip_range.h"

namespace quesk::records {
namespace {

constexpr const char* job_id = "0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f";

// The object stays open until the last brace is added, so `extra` has to be empty or start with a
// comma: `,"progress":"half"` becomes a sixth member. Repeating a name used here, such as state,
// makes a duplicate.
std::string minimal_job(std::string_view extra = "") {
  return std::string(R"({"engine_job_id":")") + job_id +
         R"(","state":"rendering","working_directory":"/w/jobs/a","processing_ms":5,"source_duration_ms":9)" +
         std::string(extra) + "}";
}

TEST(JobSummaryRecord, MinimalObjectReadsAndIsWrittenWithAllMembers) {
  auto job = json::read_from_bytes<JobSummary>(minimal_job());
  ASSERT_TRUE(job.ok()) << job.error();
  EXPECT_EQ(job->state, JobState::rendering);
  EXPECT_FALSE(job->failure_reason || job->nothing_found || job->progress || job->credit_hold);
  std::string out;
  ASSERT_TRUE(json::write_compact(*job, out).ok());
  // Five members in, seventeen out: empty optionals are written as null and an empty list as [],
  // not dropped. The comparison is exact, so a new or moved member changes this text.
  EXPECT_EQ(out, std::string(R"({"engine_job_id":")") + job_id +
                     R"(","state":"rendering","working_directory":"/w/jobs/a","failure_reason":null,)"
                     R"("nothing_found":null,"started_at_ms":null,"finished_at_ms":null,"processing_ms":5,)"
                     R"("source_duration_ms":9,"source_frame_rate":null,"credit_hold":null,"progress":null,)"
                     R"("fetch_started_at_ms":null,"fetch_ms":null,"expected_run_ms":null,"model_fallbacks":[],)"
                     R"("fewer_clips":null})");
}

TEST(JobSummaryRecord, FullRecordRoundTripsInBothForms) {
  // The integer members get different numbers, so two fields swapped on the way out or in would
  // make the round trip unequal.
  JobSummary job;
  job.engine_job_id = *core::Uuid::parse(job_id);
  job.state = JobState::completed;
  job.working_directory = "C:\\jobs\\x";
  job.failure_reason = "Line\nbreak";
  job.nothing_found = EmptyResultReason::nothing_scored;
  job.started_at_ms = 1;
  job.finished_at_ms = 2;
  job.processing_ms = 3;
  job.source_duration_ms = 4;
  job.source_frame_rate = 29.97;
  job.credit_hold = CreditHold{7, 8};
  job.progress = 0.5;
  job.fetch_started_at_ms = 9;
  job.fetch_ms = 10;
  job.expected_run_ms = 11;
  auto pretty = json::write_pretty(job);
  ASSERT_TRUE(pretty.ok());
  EXPECT_EQ(json::read_from_bytes<JobSummary>(*pretty).value(), job);
  std::string compact;
  ASSERT_TRUE(json::write_compact(job, compact).ok());
  EXPECT_EQ(json::read_from_bytes<JobSummary>(compact).value(), job);
  EXPECT_NE(compact.find(R"("working_directory":"C:\\jobs\\x")"), std::string::npos);
  EXPECT_NE(compact.find(R"("credit_hold":{"credits":7,"taken_at_ms":8})"), std::string::npos);
}

TEST(JobSummaryRecord, ReadingRulesAndRefusals) {
  const std::string id = std::string("\"") + job_id + "\"";
  // The array form goes by position: id, state, directory, four nulls, then processing_ms 1 and
  // source_duration_ms 2. The bracket is left open for the cases to close or extend. Nine elements
  // are enough and eight aren't, though the message names the full count of 17.
  const std::string nine = "[" + id + R"(,"queued","/w",null,null,null,null,1,2)";
  // An array of 18, one past the full 17, fails as trailing characters. 4294967296 is 2^32, one
  // more than a u32 holds. Variant names are case-sensitive, and a bad one is reported ahead of
  // the members that are missing. Unknown members are skipped with whatever they contain.
  const struct {
    std::string json;
    const char* error;  // nullptr: reads
  } cases[] = {
      {nine + "]", nullptr},
      {"[" + id + R"(,"queued","/w",null,null,null,null,1])",
       "invalid length 8, expected struct JobSummary with 17 elements"},
      {"[" + id + R"(,"queued","/w",null,null])", "invalid length 5, expected struct JobSummary with 17 elements"},
      {nine + ",null,null,null,null,null,null,[],null,1]", "trailing characters"},
      {minimal_job(R"(,"nothing_found":null)"), nullptr},
      {minimal_job(R"(,"nothing_found":{"no_speech":null})"), nullptr},
      {minimal_job(R"(,"nothing_found":{"no_speech":1})"), "invalid type: integer `1`, expected unit"},
      {minimal_job(R"(,"state":"done")"), "duplicate field `state`"},
      {R"({"engine_job_id":")" + std::string(job_id) + R"(","state":"Rendering"})",
       "unknown variant `Rendering`, expected one of `queued`, `validating`, `normalizing`, `analyzing_audio`, "
       "`analyzing_video`, `transcribing`, `tracking_faces`, `selecting_clips`, `rendering`, `completed`, `failed`, "
       "`cancelled`"},
      {R"({"engine_job_id":")" + std::string(job_id) +
           R"(","state":"queued","working_directory":"/w","source_duration_ms":1})",
       "missing field `processing_ms`"},
      {minimal_job(R"(,"credit_hold":{"credits":4294967296,"taken_at_ms":1})"),
       "invalid value: integer `4294967296`, expected u32"},
      {minimal_job(R"(,"credit_hold":{"taken_at_ms":1})"), "missing field `credits`"},
      {minimal_job(R"(,"progress":"half")"), "invalid type: string \"half\", expected f64"},
      {minimal_job(R"(,"unknown":{"deep":[1,{"x":null}]})"), nullptr},
      {"\"job\"", "invalid type: string \"job\", expected struct JobSummary"},
  };
  for (const auto& c : cases) {
    auto job = json::read_from_bytes<JobSummary>(c.json);
    if (!c.error) {
      EXPECT_TRUE(job.ok()) << c.json << ": " << job.error();
      continue;
    }
    ASSERT_FALSE(job.ok()) << c.json;
    // Without a position in the message, find returns npos and substr keeps the whole text.
    EXPECT_EQ(job.error().substr(0, job.error().find(" at line")), c.error) << c.json;
  }
}

TEST(JobSummaryRecord, NonFiniteFrameRateIsWrittenAsNullAndReadsBackAbsent) {
  auto job = json::read_from_bytes<JobSummary>(minimal_job());
  ASSERT_TRUE(job.ok());
  // JSON has no NaN, so it is written as null and comes back as an empty optional: this value
  // doesn't survive a round trip.
  job->source_frame_rate = std::nan("");
  std::string out;
  ASSERT_TRUE(json::write_compact(*job, out).ok());
  EXPECT_NE(out.find(R"("source_frame_rate":null)"), std::string::npos);
  EXPECT_FALSE(json::read_from_bytes<JobSummary>(out)->source_frame_rate);
}

TEST(SyncStatusRecord, StateIsRequiredAndTheArrayFormNeedsAllThree) {
  // The object form gets by with state alone, while the array form needs its optional places
  // filled, with null if need be.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"state":"synced"})", nullptr},
      {R"({"last_error":"x"})", "missing field `state`"},
      {R"(["pending",null,null])", nullptr},
      {R"(["pending",null])", "invalid length 2, expected struct SyncStatus with 3 elements"},
      {R"({"state":"gone"})", "unknown variant `gone`, expected one of `local`, `pending`, `synced`, `failed`"},
  };
  for (const auto& c : cases) {
    auto sync = json::read_from_bytes<SyncStatus>(c.json);
    if (!c.error) {
      EXPECT_TRUE(sync.ok()) << c.json << ": " << sync.error();
      continue;
    }
    ASSERT_FALSE(sync.ok()) << c.json;
    EXPECT_EQ(sync.error().substr(0, sync.error().find(" at line")), c.error);
  }
}

TEST(ChapterRecord, ListsReadInBothFormsAndWriteCompact) {
  // One chapter comes as an array in member order, the other as an object with its names shuffled;
  // both are written as objects in the same order.
  auto chapters =
      json::read_from_bytes<std::vector<Chapter>>(R"([["Intro",0,1000],{"end_ms":5,"title":"B","start_ms":2}])");
  ASSERT_TRUE(chapters.ok()) << chapters.error();
  ASSERT_EQ(chapters->size(), 2u);
  EXPECT_EQ((*chapters)[0], (Chapter{"Intro", 0, 1000}));
  std::string out;
  ASSERT_TRUE(json::write_compact(*chapters, out).ok());
  EXPECT_EQ(out, R"([{"title":"Intro","start_ms":0,"end_ms":1000},{"title":"B","start_ms":2,"end_ms":5}])");
  EXPECT_TRUE(json::read_from_bytes<std::vector<Chapter>>("[]")->empty());
}

TEST(ClipRangeRecord, FromValuesInNameOrderAndAsPairs) {
  // Reading doesn't compare the two ends, so 5 to 1 is accepted. Members are taken in name order,
  // so a bad end_ms is reported before the missing start_ms.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([{"start_ms":5,"end_ms":1},[2,3]])", nullptr},
      {R"([{"end_ms":-1}])", "invalid value: integer `-1`, expected u64"},
      {R"([{"end_ms":1}])", "missing field `start_ms`"},
      {R"([{"start_ms":1.5,"end_ms":2}])", "invalid type: floating point `1.5`, expected u64"},
      {R"([[1,2,3]])", "invalid length 3, expected fewer elements in array"},
      {R"([[1]])", "invalid length 1, expected struct ClipRange with 2 elements"},
      {R"({"start_ms":1})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    // The * on parse_value needs each text in the table to be well-formed JSON, even those that
    // the record reader refuses.
    auto ranges = json::read_from_value<std::vector<ClipRange>>(*json::parse_value(c.json));
    if (!c.error) {
      ASSERT_TRUE(ranges.ok()) << ranges.error();
      EXPECT_EQ(*ranges, (std::vector<ClipRange>{{5, 1}, {2, 3}}));
      continue;
    }
    ASSERT_FALSE(ranges.ok()) << c.json;
    EXPECT_EQ(ranges.error(), c.error) << c.json;
  }
}

TEST(ClipRangeRecord, AsAJsonValueItsMembersComeOutInNameOrder) {
  // A json::Value doesn't keep the declared order, unlike the chapters above, which are written
  // straight to text.
  auto value = json::to_json_value(ClipRange{1000, 2000});
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(json::write_value(*value), R"({"end_ms":2000,"start_ms":1000})");
}

}  // namespace
}  // namespace quesk::records
