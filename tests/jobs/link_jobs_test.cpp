// Projects made from links: inspected at creation, fetched by the job with
// progress, then run like a file. A stand-in downloader answers as sites do.

#include <gtest/gtest.h>

#include "fake_downloader.h"
#include "job_fixture.h"
#include "jobs/job_runner.h"
#include "jobs/job_worker.h"
#include "jobs/project_commands.h"
#include "repository/project_store.h"

namespace quesk::jobs::test {
namespace {

namespace fs = std::filesystem;
using records::JobState;

// Builds on JobsTest by pointing the context's downloader at a fake program, so that creating a
// project from a link and running its job both talk to that program instead of a real site. Tests
// that need a job to run call start_worker() themselves, which leaves them free to look at or
// change the stored record first.
class LinkJobs : public JobsTest {
 protected:
  void SetUp() override {
    // The lines below use root and context, which belong to the base fixture, so its own set-up
    // runs first.
    JobsTest::SetUp();
    fake = testing::FakeDownloader::install(root / "bin", engine_test::media().talk);
    context->paths.downloader.tool = download::shipped_tool_paths(fake.program, root / "local");
  }

  // A refused link marks the test as failed but does not end it, because ASSERT macros cannot be
  // used in a function that returns a value. The caller then goes on with a default record, so
  // later failures in the same test may just follow from this one.
  records::Project create_from(const std::string& link, const std::string& name = "") {
    auto project = create_project_from_url(*context, link, name, quick_options(1));
    EXPECT_TRUE(project.ok()) << project.error();
    return project.ok() ? *project : records::Project{};
  }

  testing::FakeDownloader fake;
};

TEST_F(LinkJobs, ALinkIsFetchedWithProgressAndThenRunLikeAFile) {
  // No name is passed, so the project has to take its name from the video's title.
  const auto created = create_from("  https://videos.example/watch?v=1 ");
  EXPECT_EQ(created.name, "A talk: part 1/2");
  EXPECT_EQ(created.source_url, "  https://videos.example/watch?v=1 ");  // the page the probe reported
  EXPECT_EQ(created.source_site, "Youtube");
  EXPECT_EQ(created.source_size_approx, 4096u);
  EXPECT_EQ(created.source_chapters.size(), 2u);
  EXPECT_EQ(created.job.source_duration_ms, 61800u);
  // The worker is not running yet, so these checks see the record as creation left it: the details
  // of the video are known, but no file is named until the job has fetched one.
  EXPECT_TRUE(created.source_path.empty());
  start_worker();

  const auto finished = events.wait_finished(created.id);
  EXPECT_EQ(finished["job"]["state"], "completed") << finished["job"]["failure_reason"];
  // Each project fetches into a folder named after its own id, so two videos with the same title
  // cannot overwrite each other.
  const fs::path folder = context->paths.engine.tools.sources_dir / created.id.to_string();
  // The title "A talk: part 1/2" becomes "A talk part 1 2.mp4": a slash would split the path, and
  // neither it nor the colon reaches the file name.
  EXPECT_EQ(finished["source_path"], (folder / "A talk part 1 2.mp4").string());
  EXPECT_EQ(finished["source_filename"], "A talk part 1 2.mp4");
  EXPECT_EQ(finished["poster_path"], (folder / "poster.jpg").string());
  EXPECT_TRUE(finished["job"]["fetch_ms"].is_number());
  EXPECT_FALSE(finished["clips"].empty());

  // Measured against the probe's size until the counts pass it.
  std::vector<json::Value> fractions;
  for (const auto& event : events.named("job:download")) {
    EXPECT_EQ(event.payload["project_id"], created.id.to_string());
    fractions.push_back(event.payload["fraction"]);
  }
  // The whole list is compared, so exactly two download events are expected, in this order. With
  // the 4096 bytes stored at creation as the measure, 0.25 stands for 1024 bytes.
  EXPECT_EQ(fractions, (std::vector<json::Value>{0.25, 1.0}));
  const auto progress = events.named("job:progress");
  // This must stop the test when the list is empty, because front() on an empty vector is
  // undefined.
  ASSERT_FALSE(progress.empty());
  // The first engine progress is the validating stage, so the download is reported through its own
  // event and not as a stage here.
  EXPECT_EQ(progress.front().payload["state"], "validating");

  // A second run finds the video on disk and fetches nothing.
  const auto calls = fake.calls().size();
  ASSERT_TRUE(retry_project(*context, created.id).ok());
  // The 2 asks for this project's second finish. The first is already among the recorded events
  // and would otherwise answer at once.
  const auto again = events.wait_finished(created.id, 2);
  EXPECT_EQ(again["job"]["state"], "completed");
  // A null start time shows that the second run did not enter the fetch at all, which the
  // unchanged count of downloader calls confirms.
  EXPECT_EQ(again["job"]["fetch_started_at_ms"], nullptr);
  EXPECT_EQ(fake.calls().size(), calls);
}

// Feeds the tally directly, without a worker, because the order and size of each report have to be
// exact.
TEST_F(LinkJobs, ProgressOfTwoFilesKeepsRising) {
  DownloadTally tally(std::nullopt);
  std::vector<std::optional<double>> fractions;
  // The first file gives 500/1000 = 0.5 and then 1.0. When the second starts, both together would
  // stand at 1000 of 4000 bytes, or 0.25, and later at 2500 of 4000, but the tally keeps the
  // highest fraction it has given.
  for (const download::DownloadProgress line :
       {download::DownloadProgress{500, 1000}, {1000, 1000}, {0, 3000}, {1500, 3000}, {3000, 3000}}) {
    fractions.push_back(tally.add(line));
  }
  EXPECT_EQ(fractions, (std::vector<std::optional<double>>{0.5, 1.0, 1.0, 1.0, 1.0}));  // never back down

  DownloadTally without_total(std::nullopt);
  // With a total neither in the report nor from the constructor there is nothing to divide by, so
  // the answer is no fraction rather than zero.
  EXPECT_EQ(without_total.add({100, std::nullopt}), std::nullopt);
  DownloadTally expected(8000);
  EXPECT_EQ(expected.add({2000, std::nullopt}), 0.25);
  // A count lower than the last one marks a new file. The 2000 bytes already fetched are kept and
  // added, so this is 3000/8000 = 0.375, not 1000/8000.
  EXPECT_EQ(expected.add({1000, std::nullopt}), 0.375);  // a new file after 2000 bytes
  // The bytes now exceed the 8000 that were expected, and the fraction stops at 1.0 instead of
  // passing it.
  EXPECT_EQ(expected.add({9000, 9000}), 1.0);
}

TEST_F(LinkJobs, LinksThatCannotBecomeProjectsAreRefusedAtCreation) {
  const std::pair<const char*, std::string> cases[] = {
      {"HTTPS://videos.example/v", "That is not a link. Paste the address of a video."},
      {"ftp://videos.example/v", "That is not a link. Paste the address of a video."},
      {"https://abc", "That is not a link. Paste the address of a video."},
      {"https://videos.example/playlist",
       "that link is a playlist, a channel or a page of several videos. Link to a single video."},
      {"https://videos.example/live", "that link has no fixed length. A live stream cannot be clipped until it ends."},
  };
  // The links that are well formed but do not lead to one finished video get a sentence of their
  // own, so the user learns what to change.
  for (const auto& [link, sentence] : cases) {
    auto project = create_project_from_url(*context, link, "", quick_options(1));
    ASSERT_FALSE(project.ok()) << link;
    EXPECT_EQ(project.error(), sentence);
  }
  // Checked after all the cases, so a single refused link that had still queued a job would show
  // here.
  EXPECT_TRUE(queue.waiting().empty());
}

TEST_F(LinkJobs, AFailedOrEmptyDownloadFailsTheJobWithItsReason) {
  // This link passes the probe, and only the fetch shows that there is no file. The job therefore
  // has to check the folder itself and not rely on the downloader having finished.
  const auto empty = create_from("https://videos.example/nofile");
  // Each site turns the download away once the project exists, as the link it answers for says.
  const std::pair<const char*, std::string> turned_away[] = {
      {"https://videos.example/signin",
       "The site will not serve a video to a downloader nobody is signed in as. Under Settings, pick a browser "
       "to take cookies from - one you are signed in to that site in - or a cookies file exported from one."},
      // The connection is blamed, not the link; the downloader's own words stay in the log.
      {"https://videos.example/offline",
       "QueskCut could not reach videos.example: this computer seems to be offline, or a proxy blocks it. Check the "
       "connection and try again."},
      {"https://videos.example/unsupported", "Unsupported URL: https://videos.example/unsupported"},
  };
  std::vector<core::Uuid> ids;
  for (const auto& [link, sentence] : turned_away) {
    // The ids are kept in the order of turned_away, because the loop at the end pairs the two by
    // index.
    ids.push_back(create_from("https://videos.example/v").id);
    // The stored link is replaced after creation, so the refusal meets the job and not the probe.
    // The worker must still be stopped at this point, or it could fetch the first link before the
    // change is saved.
    ASSERT_TRUE(repository::update_project(context->paths.library_root, ids.back(), [&](records::Project& project) {
                  project.source_url = link;
                  return Status{};
                }).ok());
  }
  start_worker();
  auto finished = events.wait_finished(empty.id);
  EXPECT_EQ(finished["job"]["state"], "failed");
  EXPECT_EQ(finished["job"]["failure_reason"], "the download finished but left no file behind");
  // One worker goes through all of these jobs, so a failed download must not keep it from taking
  // the next.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    finished = events.wait_finished(ids[i]);
    EXPECT_EQ(finished["job"]["state"], "failed");
    EXPECT_EQ(finished["job"]["failure_reason"], turned_away[i].second) << turned_away[i].first;
  }
}

TEST_F(LinkJobs, AStopDuringTheDownloadCancelsTheJob) {
  const auto project = create_from("https://videos.example/slow");
  start_worker();
  // Waits for a download event so that the stop arrives while the downloader is at work.
  // Cancelling earlier could hit a job that is still waiting in the queue, which is a different
  // path.
  events.wait_for([](const auto& sent) {
    return std::any_of(sent.begin(), sent.end(), [](const auto& event) { return event.name == "job:download"; });
  });
  ASSERT_TRUE(cancel_job(*context, project.id).ok());
  const auto stopped = events.wait_finished(project.id);
  EXPECT_EQ(stopped["job"]["state"], "cancelled");
  EXPECT_EQ(stopped["job"]["failure_reason"], stopped_text);
  // A download that was cut short must not be recorded as the project's source, or a retry could
  // take it for a complete video.
  EXPECT_EQ(stopped["source_path"], "");
  // The job has already used up the stop request. One left behind would cancel the next run of the
  // same project.
  EXPECT_FALSE(queue.take_stop_request(project.id));
  EXPECT_TRUE(events.named("job:progress").empty());  // the engine never started
}

}  // namespace
}  // namespace quesk::jobs::test
