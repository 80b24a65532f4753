// Prints what the job queue costs beside what the work itself costs.
//
// Application overhead: a generated two-minute talking video goes from
// create_project to job:finished through the real worker and engine, beside
// the engine's own pipeline run on the same file in the same run.
// Lists: list_projects_page and library_digest over 1,000 and 10,000 projects,
// beside the first page after the records were written and a plain read of
// every record's bytes (what each page cost while it read every record).

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/files.h"
#include "engine/pipeline_args.h"
#include "engine_support.h"
#include "jobs/job_worker.h"
#include "jobs/project_commands.h"
#include "offline_settings/offline_settings.h"
#include "records/project.h"
#include "repository/library_scan.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace quesk;

fs::path two_minute_talk(const fs::path& folder) {
  const fs::path talk = engine_test::media().talk;
  const fs::path video = folder / "two-minutes.mp4";
  engine_test::make({"ffmpeg", "-v", "error", "-nostdin", "-y", "-stream_loop", "-1", "-i", "file:" + talk.string(),
                     "-t", "120", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "file:" + video.string()});
  return video;
}

// Waits for the one job:finished of a run.
class FinishLine {
 public:
  core::EventSink sink() {
    return [this](std::string_view name, std::string_view) -> Status {
      if (name == "job:finished") {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        done_.notify_all();
      }
      return {};
    };
  }
  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
};

void application_overhead(const fs::path& scratch) {
  const fs::path app_data = scratch / "data";
  auto settings = offline_settings::load_settings(app_data).value();
  auto work = offline_settings::prepare_work_folders(settings).value();
  engine_test::install_test_models(work.models);
  const fs::path video = two_minute_talk(scratch);

  jobs::WakeChannel wake;
  jobs::JobQueue queue(wake);
  FinishLine finish;
  jobs::JobPaths paths{app_data, settings.projects, {QUESK_ENGINE_PATH, {}}, {}};
  paths.engine.tools = {"/usr/bin/ffmpeg",   "/usr/bin/ffprobe", work.models,        work.jobs,           work.sources,
                        scratch / "presets", app_data / "media", app_data / "brand", app_data / "library"};
  jobs::JobContext context{paths, queue, jobs::WorkGate::create(), finish.sink()};

  auto options = records::default_job_options();
  options.describe_clips = false;
  // The command line the runner gives, run straight first, so that the
  // application's run has no colder caches than the engine's own.
  records::Project alone = jobs::new_project_record("alone", video, options, work.jobs);
  auto arguments = engine::build_pipeline_args(alone);
  arguments.insert(arguments.end(), {"--threads", std::to_string(offline_settings::logical_cpu_count(settings))});
  const double engine_alone = bench::best_ms(1, [&] {
    auto run = engine::EngineRun(paths.engine, arguments).run();
    if (!run || !run->succeeded()) std::abort();
  });
  std::thread worker([&] { jobs::job_worker(context); });
  const double through_app = bench::best_ms(1, [&] {
    if (!jobs::create_project(context, "bench", video.string(), options)) std::abort();
    finish.wait();
  });
  wake.close();
  worker.join();

  std::printf("%-22s %14s %14s %14s\n", "application overhead", "create->done", "engine alone", "overhead");
  std::printf("%-22s %11.0f ms %11.0f ms %11.0f ms\n", "two-minute video", through_app, engine_alone,
              through_app - engine_alone);
}

void project_lists(const fs::path& scratch) {
  const fs::path projects = scratch / "library";
  std::printf("%-22s %8s %18s %16s %14s %18s\n", "project lists", "projects", "list_projects_page", "library_digest",
              "first page", "reading every record");
  std::size_t planted = 0;
  for (const std::size_t count : {std::size_t{1'000}, std::size_t{10'000}}) {
    for (; planted < count; ++planted) {
      const records::Project project = bench::synthetic_project(planted);
      fs::create_directories(projects / project.id.to_string());
      std::ofstream(projects / project.id.to_string() / "project.json", std::ios::binary)
          << records::write_project_record_pretty(project).value();
    }
    // A record younger than two seconds is read again by every listing; a library's records are older.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    records::ProjectQuery asked;
    asked.query = "talk number 9";
    const auto page_once = [&] {
      if (!repository::list_projects_for_page(projects, asked)) std::abort();
    };
    // The first page after the records were written reads each of them once.
    const double first = bench::best_ms(1, page_once);
    const double page = bench::best_ms(3, page_once);
    const double digest = bench::best_ms(3, [&] {
      if (!repository::list_projects_for_digest(projects, 8)) std::abort();
    });
    // What every page cost when it read every record: the bytes alone, unparsed.
    const double read_all = bench::best_ms(3, [&] {
      std::string bytes;
      for (const auto& entry : fs::directory_iterator(projects)) {
        if (core::read_whole(entry.path() / "project.json", bytes)) std::abort();
      }
    });
    std::printf("%-22s %8zu %15.1f ms %13.1f ms %11.1f ms %15.1f ms\n", "", count, page, digest, first, read_all);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // "overhead" or "lists" runs only that part.
  const std::string_view only = argc > 1 ? argv[1] : "";
  auto pattern = (fs::temp_directory_path() / "quesk-bench-jobs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  if (only != "lists") application_overhead(scratch / "overhead");
  if (only != "overhead") project_lists(scratch / "lists");
  fs::remove_all(scratch);
  return 0;
}
