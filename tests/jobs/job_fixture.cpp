/*
 * Builds a job queue over a temporary folder and keeps the events it sends, so that a test can
 * wait for them. The context's sink feeds the log: the sending thread appends under the log's
 * mutex and wakes the waiting test, which looks through the events again. SetUp makes the folders,
 * models and context but starts no worker, so a test can queue projects or change the context
 * first. TearDown stops the jobs and closes the wake channel before it joins the worker.
 */
#include "job_fixture.h"

#include <cstdlib>

#include "jobs/job_worker.h"
#include "jobs/project_commands.h"
#include "offline_settings/offline_settings.h"
#include "repository/project_store.h"

namespace quesk::jobs::test {

namespace fs = std::filesystem;

core::EventSink EventLog::sink() {
  // The sink keeps a bare pointer to this log, so the log must outlive the context that holds the
  // sink. In the fixture `events` is declared before `context` and is therefore destroyed after
  // it.
  return [this](std::string_view name, std::string_view payload) -> Status {
    auto value = json::parse_value(payload);
    if (!value) return Error{value.error()};
    {
      const std::lock_guard lock(mutex_);
      events_.push_back({std::string(name), std::move(*value)});
    }
    changed_.notify_all();
    return {};
  };
}

bool EventLog::wait_for(const std::function<bool(const std::vector<SentEvent>&)>& done, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  // `done` runs with the mutex held, so it must not call snapshot() or named(), which lock the
  // same mutex.
  const bool met = changed_.wait_for(lock, timeout, [&] { return done(events_); });
  EXPECT_TRUE(met) << "the awaited events did not come";
  return met;
}

json::Value EventLog::wait_finished(const core::Uuid& id, std::size_t nth) {
  json::Value found;
  // Each wake counts again from the first event, so `seen` has to start at zero inside the
  // predicate. `nth` counts from 1, and after a timeout the answer is an empty value.
  wait_for([&](const std::vector<SentEvent>& events) {
    std::size_t seen = 0;
    for (const auto& event : events) {
      if (event.name == "job:finished" && event.payload["id"] == id.to_string() && ++seen == nth) {
        found = event.payload;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<SentEvent> EventLog::snapshot() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

std::vector<SentEvent> EventLog::named(std::string_view name) const {
  std::vector<SentEvent> out;
  // Moves out of the copy snapshot() made, so the log itself stays whole.
  for (auto& event : snapshot()) {
    if (event.name == name) out.push_back(std::move(event));
  }
  return out;
}

void JobsTest::SetUp() {
  root = engine_test::temp_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const fs::path app_data = root / "data";
  auto settings = offline_settings::load_settings(app_data);
  ASSERT_TRUE(settings.ok()) << settings.error();
  auto work = offline_settings::prepare_work_folders(*settings);
  ASSERT_TRUE(work.ok()) << work.error();
  engine_test::install_test_models(work->models);

  JobPaths paths;
  paths.app_data = app_data;
  paths.library_root = settings->projects;
  paths.engine.program = QUESK_ENGINE_PATH;
  paths.engine.tools = {"/usr/bin/ffmpeg", "/usr/bin/ffprobe", work->models,       work->jobs,          work->sources,
                        root / "presets",  app_data / "media", app_data / "brand", app_data / "library"};
  // The packaged downloader; a test of a site's own answers puts a stand-in in its place.
  paths.downloader = {download::shipped_tool_paths("yt-dlp", root / "local"),
                      "deno",
                      "/usr/bin/ffmpeg",
                      "/usr/bin/ffprobe",
                      app_data / "downloads.json",
                      app_data / "cookies.txt"};
  context = std::make_unique<JobContext>(JobContext{paths, queue, WorkGate::create(), events.sink()});
}

void JobsTest::TearDown() {
  // The join comes last because it would block for as long as the worker still ran or waited.
  stop_jobs_on_exit(*context);
  wake.close();
  if (worker.joinable()) worker.join();
}

void JobsTest::start_worker() {
  worker = std::thread([this] { job_worker(*context); });
}

records::JobOptions JobsTest::quick_options(std::uint32_t clips) const {
  auto options = records::default_job_options();
  options.describe_clips = false;
  options.clip_count = clips;
  return options;
}

records::Project JobsTest::create(const fs::path& source, std::uint32_t clips) {
  auto project = create_project(*context, "", source.string(), quick_options(clips));
  EXPECT_TRUE(project.ok()) << project.error();
  return project.ok() ? *project : records::Project{};
}

records::Project JobsTest::load(const core::Uuid& id) const {
  auto project = repository::load_project(context->paths.library_root, id);
  EXPECT_TRUE(project.ok());
  return project.ok() ? *project : records::Project{};
}

}  // namespace quesk::jobs::test
