// Prints what the job queue costs beside what the work itself costs.
//
// Application overhead: a generated two-minute talking video goes from
// create_project to job:finished through the real worker and engine, beside
// the engine's own pipeline run on the same file in the same run, a few times
// each in turn; with the time before the engine's first state line and after
// its last one, where the application's own work shows.
// Lists: list_projects_page and library_digest over 1,000 and 10,000 projects,
// beside the first page after the records were written and a plain read of
// every record's bytes (what each page cost while it read every record).

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files.h"
#include "engine/pipeline.h"
#include "engine_support.h"
#include "jobs/job_runner.h"
#include "jobs/job_worker.h"
#include "jobs/project_commands.h"
#include "offline_settings/offline_settings.h"
#include "records/project.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"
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

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// When the parts of one run happened: its start, the engine's first and last
// lines that report a job state, and its end.
struct RunTimes {
  Clock::time_point start;
  Clock::time_point first_state;
  Clock::time_point last_state;
  Clock::time_point end;
  std::size_t state_lines = 0;

  void heard_state(Clock::time_point at) {
    if (state_lines++ == 0) first_state = at;
    last_state = at;
  }
  double whole() const { return ms_between(start, end); }
  double before_engine() const { return ms_between(start, first_state); }
  double engine() const { return ms_between(first_state, last_state); }
  double after_engine() const { return ms_between(last_state, end); }
};

// Times one run through the worker from the events the page would get.
class AppRunWatch {
 public:
  core::EventSink sink() {
    return [this](std::string_view name, std::string_view) -> Status {
      const auto now = Clock::now();
      const std::lock_guard lock(mutex_);
      if (name == "job:progress") {
        // The runner's own `validating` comes before the engine starts; every later one is an engine line.
        if (heard_validating_) {
          times_.heard_state(now);
        } else {
          heard_validating_ = true;
        }
      } else if (name == "job:finished") {
        times_.end = now;
        finished_ = true;
        done_.notify_all();
      }
      return {};
    };
  }

  void start() {
    const std::lock_guard lock(mutex_);
    times_ = {};
    times_.start = Clock::now();
    heard_validating_ = finished_ = false;
  }

  RunTimes wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_; });
    return times_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  RunTimes times_;
  bool heard_validating_ = false;
  bool finished_ = false;
};

struct NoStop : engine::StopRegistration {
  void keep(const std::shared_ptr<core::ChildProcess>&) override {}
  void release() override {}
};

void print_phase(const char* what, const std::vector<RunTimes>& app, const std::vector<RunTimes>& alone,
                 double (RunTimes::*phase)() const) {
  std::vector<double> through_app, engine_alone, differences;
  for (std::size_t i = 0; i < app.size(); ++i) {
    through_app.push_back((app[i].*phase)());
    engine_alone.push_back((alone[i].*phase)());
    differences.push_back(through_app.back() - engine_alone.back());
  }
  std::printf("  %-40s %11.0f ms %11.0f ms %11.0f ms\n", what, median(through_app), median(engine_alone),
              median(differences));
}

// `pairs` runs of each, alternating: the engine alone first in each pair, so
// that the application's run never meets colder caches than the engine's.
void application_overhead(const fs::path& scratch, int pairs) {
  const fs::path app_data = scratch / "data";
  auto settings = offline_settings::load_settings(app_data).value();
  auto work = offline_settings::prepare_work_folders(settings).value();
  engine_test::install_test_models(work.models);
  const fs::path video = two_minute_talk(scratch);

  jobs::WakeChannel wake;
  jobs::JobQueue queue(wake);
  AppRunWatch watch;
  jobs::JobPaths paths{app_data, settings.projects, {QUESK_ENGINE_PATH, {}}, {}};
  paths.engine.tools = {"/usr/bin/ffmpeg",   "/usr/bin/ffprobe", work.models,        work.jobs,           work.sources,
                        scratch / "presets", app_data / "media", app_data / "brand", app_data / "library"};
  jobs::JobContext context{paths, queue, jobs::WorkGate::create(), watch.sink()};
  std::thread worker([&] { jobs::job_worker(context); });

  auto options = records::default_job_options();
  options.describe_clips = false;
  // The same command line, environment and thread count as the runner's.
  const engine::PipelineRunSettings run_settings{std::nullopt, offline_settings::logical_cpu_count(settings),
                                                 settings.temp};
  std::vector<RunTimes> alone_runs, app_runs;
  std::vector<double> create_ms;
  std::optional<core::Uuid> last_project;
  for (int pair = 0; pair < pairs; ++pair) {
    const records::Project alone = jobs::new_project_record("alone", video, options, work.jobs);
    RunTimes alone_times;
    alone_times.start = Clock::now();
    NoStop no_stop;
    auto end = engine::run_pipeline(paths.engine, alone, run_settings, no_stop,
                                    [&](const engine::EngineEvent& event) {
                                      if (jobs::job_progress_fraction(event).state)
                                        alone_times.heard_state(Clock::now());
                                    },
                                    {});
    alone_times.end = Clock::now();
    if (!end || !end->succeeded()) std::abort();
    alone_runs.push_back(alone_times);

    watch.start();
    const auto creating = Clock::now();
    const auto created = jobs::create_project(context, "bench", video.string(), options);
    if (!created) std::abort();
    create_ms.push_back(ms_between(creating, Clock::now()));
    last_project = created->id;
    app_runs.push_back(watch.wait());
  }
  wake.close();
  worker.join();
  // What one save of a running job's record costs on this disk, each way.
  const auto save_ms = [&](repository::SaveSync sync) {
    std::vector<double> took;
    for (int i = 0; i < 30; ++i) {
      const auto start = Clock::now();
      const auto saved = repository::update_project(
          paths.library_root, *last_project,
          [&](records::Project& project) -> Status {
            project.job.progress = i / 30.0;
            return {};
          },
          sync);
      if (!saved) std::abort();
      took.push_back(ms_between(start, Clock::now()));
    }
    return median(took);
  };
  const double synced_save = save_ms(repository::SaveSync::synced);
  const double passing_save = save_ms(repository::SaveSync::passing);

  std::printf(
      "application overhead: a two-minute video from create_project to job:finished through the worker, beside the\n"
      "engine's pipeline alone with the same command line, environment and --threads %llu; %d pairs run alternately,\n"
      "medians of each and of the differences within a pair\n",
      static_cast<unsigned long long>(run_settings.threads), pairs);
  for (int pair = 0; pair < pairs; ++pair) {
    std::printf("  pair %d: through the app %.0f ms, engine alone %.0f ms, difference %.0f ms\n", pair + 1,
                app_runs[pair].whole(), alone_runs[pair].whole(), app_runs[pair].whole() - alone_runs[pair].whole());
  }
  std::printf("  %-40s %14s %14s %14s\n", "", "through the app", "engine alone", "difference");
  print_phase("whole run", app_runs, alone_runs, &RunTimes::whole);
  print_phase("start to the engine's first state line", app_runs, alone_runs, &RunTimes::before_engine);
  print_phase("first to last state line", app_runs, alone_runs, &RunTimes::engine);
  print_phase("last state line to the end", app_runs, alone_runs, &RunTimes::after_engine);
  std::vector<double> overhead_share;
  for (int pair = 0; pair < pairs; ++pair) {
    overhead_share.push_back(100.0 * (app_runs[pair].whole() - alone_runs[pair].whole()) / alone_runs[pair].whole());
  }
  std::printf("  overhead %.1f %% of the engine alone (median of the pairs)\n", median(overhead_share));
  std::printf("  create_project (probe and first save) %.0f ms; %zu state lines per run, a save for each new one\n",
              median(create_ms), app_runs.front().state_lines);
  std::printf("  one save of the running record: %.1f ms synced, %.1f ms passing (median of 30 each)\n", synced_save,
              passing_save);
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
  // "overhead 5" runs five pairs instead of three.
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  auto pattern = (fs::temp_directory_path() / "quesk-bench-jobs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  if (only != "lists") application_overhead(scratch / "overhead", pairs);
  if (only != "overhead") project_lists(scratch / "lists");
  fs::remove_all(scratch);
  return 0;
}
