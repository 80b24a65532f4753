/*
 * Pins the JSON that serialize_sync_project_record makes of a project. full() builds one with
 * values of many kinds, and puts real files into the test's temporary folder because the source's
 * size and the clips' specs are read from disk when the record is made. The first test compares
 * the whole text; the second takes things away and checks what goes out in their place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "project_fixture.h"
#include "sync/sync.h"
#include "temp_folder.h"

namespace quesk::sync {
namespace {

namespace fs = std::filesystem;

class PushRecord : public testing::TempFolderTest {
 protected:
  // Clip a has most fields set and clip b few, so between them the record shows both the values
  // and the nulls for what is unset.
  records::Project full() {
    records::Project p;
    p.id = *core::Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
    p.name = "Talk \"one\"";
    p.source_path = root_ / "talk.mp4";
    // Five bytes, which come back as size_bytes 5.
    testing::write_text(p.source_path, "12345");
    p.source_filename = "talk.mp4";
    p.source_url = "https://video.test/v";
    p.created_at_ms = 1'714'571'107'123;
    auto& o = p.options;
    o.preset = "podcast";
    o.layout = "split";
    o.caption_style = "spotlight";
    o.pace = "natural";
    o.brand_highlight = "#ff0";
    // JSON has no way to write NaN or infinity, so this and the infinite score of clip b must go
    // out as null.
    o.brand_scale = NAN;
    o.brand_hook_seconds = 2.5;
    o.brand_kit_id = 7;
    o.brand_ducking = true;
    o.translate = {"de"};
    o.aspect_ratios = {"9:16", "1:1"};
    o.clip_count = 3;
    o.clip_ranges = {{1000, 2000}};
    o.combine_clip_ranges = true;
    o.allowed_layouts = std::vector<std::string>{"fill"};
    // Stays on this machine: the expected text has neither model nor preview, nor the source URL,
    // the progress, rendered_at_ms or the sync state.
    o.model = "large";
    o.preview = true;
    p.job.engine_job_id = *core::Uuid::parse("00000000-0000-4000-8000-000000000001");
    p.job.state = records::JobState::completed;
    p.job.working_directory = "/jobs/1";
    // Zero is a real time and is written as 1970-01-01, unlike finished_at, which is unset and
    // becomes null.
    p.job.started_at_ms = 0;
    p.job.processing_ms = 9;
    // Goes out twice, in the job and as the source's duration_ms.
    p.job.source_duration_ms = 60'000;
    p.job.progress = 1.0;
    records::Clip a;
    a.rank = 1;
    a.start_ms = 10;
    a.end_ms = 20;
    a.score = 0.5;
    a.excerpt = "Hello";
    a.layout = "fill";
    a.path = "/clips/1.mp4";
    a.spec_path = root_ / "spec.json";
    // Keys out of order at both levels, to show that a spec is sorted like the rest: z, a becomes
    // a, z and y, b becomes b, y.
    testing::write_text(*a.spec_path, R"({"z":1,"a":{"y":2,"b":3}})");
    a.hashtags = {"#x"};
    a.verdict = records::ClipVerdict::rejected;
    a.verdict_at_ms = 951'782'400'000;
    a.edited_at_ms = 0;
    a.rendered_at_ms = 5;
    records::Clip b;
    b.rank = 2;
    b.score = INFINITY;
    b.spec_path = root_ / "broken.json";
    // Broken JSON costs the clip only its spec, which goes out as null; the other fields are still
    // sent.
    testing::write_text(*b.spec_path, "{");
    b.cover_path = "/clips/2.jpg";
    b.explanation = json::Value{{"why", "hook"}};
    b.verdict_at_ms = 1000;  // a verdict cleared, its time kept
    p.clips = {a, b};
    p.uploads_clips = true;
    p.sync.state = records::SyncState::pending;
    return p;
  }
};

TEST_F(PushRecord, EveryObjectInNameOrder) {
  const auto project = full();
  const std::string root = root_.string();
  // An exact comparison of text, so a new, renamed or reordered field fails here. The root folder
  // is the only part that changes between runs.
  EXPECT_EQ(
      json::write_value(serialize_sync_project_record(project)),
      R"({"clips":[{"aspect_ratio":"9:16","cover_path":null,"description":null,"edited_at":"1970-01-01T00:00:00.000Z",)"
      R"("end_ms":20,"excerpt":"Hello","explanation":null,"hashtags":["#x"],"layout":"fill","path":"/clips/1.mp4",)"
      R"("prompt_match":null,"rank":1,"removed_ms":0,"score":0.5,"spec":{"a":{"b":3,"y":2},"z":1},"start_ms":10,)"
      R"("title":null,"verdict":"rejected","verdict_at":"2000-02-29T00:00:00.000Z"},)"
      R"({"aspect_ratio":"9:16","cover_path":"/clips/2.jpg","description":null,"edited_at":null,"end_ms":0,)"
      R"("excerpt":"","explanation":{"why":"hook"},"hashtags":[],"layout":"","path":"","prompt_match":null,)"
      R"("rank":2,"removed_ms":0,"score":null,"spec":null,"start_ms":0,"title":null,"verdict":null,)"
      R"("verdict_at":"1970-01-01T00:00:01.000Z"}],)"
      R"("created_at":"2024-05-01T13:45:07.123Z",)"
      R"("job":{"engine_job_id":"00000000-0000-4000-8000-000000000001","failure_reason":null,"finished_at":null,)"
      R"("processing_ms":9,"source_duration_ms":60000,"started_at":"1970-01-01T00:00:00.000Z","state":"completed",)"
      R"("working_directory":"/jobs/1"},)"
      R"("name":"Talk \"one\"",)"
      R"("options":{"allowed_layouts":["fill"],"aspect_ratios":["9:16","1:1"],"brand_ducking":true,)"
      R"("brand_highlight":"#ff0","brand_hook_card":null,"brand_hook_seconds":2.5,"brand_kit_id":7,)"
      R"("brand_logo_corner":null,"brand_logo_opacity":null,"brand_logo_path":null,"brand_logo_scale":null,)"
      R"("brand_music_gain":null,"brand_music_path":null,"brand_outline":null,"brand_scale":null,"brand_text":null,)"
      R"("brand_uppercase":null,"caption_style":"spotlight","captions":true,"clip_count":3,"clip_length":"auto",)"
      R"("clip_ranges":[{"end_ms":2000,"start_ms":1000}],"combine_clip_ranges":true,"describe_clips":true,)"
      R"("language":null,"layout":"split","pace":"natural","pin_first_speaker":false,"preset":"podcast",)"
      R"("prompt":null,"subject_tracking":true,"transcribe":true,"translate":["de"]},)"
      R"("source":{"duration_ms":60000,"filename":"talk.mp4","path":")" +
          root + R"(/talk.mp4","size_bytes":5},"uploads_clips":true,"uuid":"67e55044-10b1-426f-9247-bb680e5fe0c8"})");
}

TEST_F(PushRecord, FallbacksForWhatIsMissing) {
  auto project = full();
  // The option to combine stays true in the project, yet it must be sent as false when there are
  // no ranges to combine.
  project.options.clip_ranges.clear();
  // A source that is gone gives size 0 and does not keep the record from being made.
  fs::remove(project.source_path);
  fs::remove(*project.clips[0].spec_path);
  // Unset differs from the 0 that full() stores: it becomes null, not a date in 1970.
  project.job.started_at_ms.reset();
  const auto record = serialize_sync_project_record(project);
  EXPECT_EQ(record["options"]["combine_clip_ranges"], false);
  // No ranges means an empty array, not null or a missing key.
  EXPECT_EQ(record["options"]["clip_ranges"], json::Value::array());
  EXPECT_EQ(record["source"]["size_bytes"], 0);
  EXPECT_TRUE(record["clips"][0]["spec"].is_null());
  EXPECT_TRUE(record["job"]["started_at"].is_null());
  // The file exists again but is empty, which is no JSON value, so the result is the same null as
  // for a missing file.
  testing::write_text(*project.clips[0].spec_path, "");
  EXPECT_TRUE(serialize_sync_project_record(project)["clips"][0]["spec"].is_null());
}

}  // namespace
}  // namespace quesk::sync
