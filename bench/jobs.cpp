// Prints what the job queue costs beside what the work itself costs.
//
// Application overhead: a generated two-minute talking video goes from
// create_project to job:finished through the real worker and engine. The
// engine process is timed from its inside (bench_engine_clock stands in for
// it), so the application's part is measured within each run: its wall time
// before and after the engine and its own CPU time, beside the engine's wall
// time in the same run. Whole runs alternate with the engine's pipeline run
// alone on the same file, as a cross-check.
// Lists: list_projects_page and library_digest over 1,000 and 10,000 projects,
// beside the first page after the records were written and a plain read of
// every record's bytes (what each page cost while it read every record).

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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
using bench::median;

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

// This process's own CPU time (all its threads, none of its children), in milliseconds.
double own_cpu_ms() {
  rusage used{};
  ::getrusage(RUSAGE_SELF, &used);
  const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
  return ms(used.ru_utime) + ms(used.ru_stime);
}

// One engine process as the clock program saw it from the inside.
struct EngineSpan {
  std::string command;  // "probe", "pipeline", ...
  Clock::time_point started;
  Clock::time_point ended;
  double cpu_ms = 0;  // the engine's and its children's

  double wall_ms() const { return ms_between(started, ended); }
};

// The engine processes recorded since the last call; the record then starts anew.
std::vector<EngineSpan> take_engine_spans(const fs::path& record) {
  std::vector<EngineSpan> spans;
  std::ifstream lines(record);
  std::string command;
  long long started = 0, ended = 0, user_us = 0, system_us = 0;
  while (lines >> command >> started >> ended >> user_us >> system_us) {
    spans.push_back({command, Clock::time_point(std::chrono::nanoseconds(started)),
                     Clock::time_point(std::chrono::nanoseconds(ended)), (user_us + system_us) / 1e3});
  }
  lines.close();
  fs::remove(record);
  return spans;
}

// One run from its start to its end, the engine processes inside it and the
// CPU this process (the application, and the bench waiting on it) spent meanwhile.
struct RunTimes {
  Clock::time_point start;
  Clock::time_point created;     // create_project answered
  Clock::time_point validating;  // the runner saved and sent its first state
  Clock::time_point end;
  std::vector<EngineSpan> engines;
  std::map<std::string, double> stage_ms;  // the engine's own time for each stage, from pipeline.json
  double own_cpu_ms = 0;
  std::size_t progress_events = 0;

  const EngineSpan& pipeline() const {
    const auto found =
        std::find_if(engines.begin(), engines.end(), [](const EngineSpan& span) { return span.command == "pipeline"; });
    if (found == engines.end()) std::abort();
    return *found;
  }
  double whole() const { return ms_between(start, end); }
  double before_engine() const { return ms_between(start, pipeline().started); }
  double creating() const { return ms_between(start, created); }
  double queued() const { return ms_between(created, validating); }
  double starting_engine() const { return ms_between(validating, pipeline().started); }
  double after_engine() const { return ms_between(pipeline().ended, end); }
  // Other engine runs the application waited for, such as the probe of a new project.
  double other_engine_runs() const {
    double total = 0;
    for (const auto& span : engines) total += span.command == "pipeline" ? 0 : span.wall_ms();
    return total;
  }
};

// The time each stage took, as the engine wrote it into the run's pipeline.json.
std::map<std::string, double> stage_times(const fs::path& work) {
  std::map<std::string, double> out;
  const auto outcome = engine_test::read_json(work / "pipeline.json");
  for (const auto& entry : outcome["stage_ms"]) out[entry[0].get<std::string>()] += entry[1].get<double>();
  return out;
}

// Times one run through the worker from the events the page would get.
class AppRunWatch {
 public:
  core::EventSink sink() {
    return [this](std::string_view name, std::string_view) -> Status {
      const auto now = Clock::now();
      const std::lock_guard lock(mutex_);
      if (name == "job:progress") {
        if (times_.progress_events++ == 0) times_.validating = now;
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
    finished_ = false;
    times_.own_cpu_ms = own_cpu_ms();
    times_.start = Clock::now();
  }

  RunTimes wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_; });
    times_.own_cpu_ms = own_cpu_ms() - times_.own_cpu_ms;
    return times_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  RunTimes times_;
  bool finished_ = false;
};

struct NoStop : engine::StopRegistration {
  void keep(const std::shared_ptr<core::ChildProcess>&) override {}
  void release() override {}
};

// The application's part of one run: its wall time outside the engine, plus
// its CPU time during the run spread over the cores the engine was given (the
// engine's threads had to share them with it), as a share of the whole run.
// The CPU is counted whole, even where its wall time is already counted.
double app_share(const RunTimes& run, std::uint64_t cores, bool cpu_in_full = false) {
  const double cpu = cpu_in_full ? run.own_cpu_ms : run.own_cpu_ms / static_cast<double>(cores);
  return 100.0 * (run.before_engine() + run.after_engine() + cpu) / run.whole();
}

// `pairs` runs of each, alternating, and each pair in the other order than the
// one before (the engine alone first, then the application first): a run
// right after another meets a warmer, and on some machines a slower, CPU, so
// neither side may always come second. Both give the clock program as their
// engine, which records where each engine process began and ended.
void application_overhead(const fs::path& scratch, int pairs) {
  const fs::path app_data = scratch / "data";
  auto settings = offline_settings::load_settings(app_data).value();
  auto work = offline_settings::prepare_work_folders(settings).value();
  engine_test::install_test_models(work.models);
  const fs::path video = two_minute_talk(scratch);
  const fs::path engine_record = scratch / "engine-clock.txt";
  ::setenv("QUESK_BENCH_ENGINE_CLOCK", engine_record.c_str(), 1);

  jobs::WakeChannel wake;
  jobs::JobQueue queue(wake);
  AppRunWatch watch;
  jobs::JobPaths paths{app_data, settings.projects, {QUESK_ENGINE_CLOCK_PATH, {}}, {}};
  paths.engine.tools = {"/usr/bin/ffmpeg",   "/usr/bin/ffprobe", work.models,        work.jobs,           work.sources,
                        scratch / "presets", app_data / "media", app_data / "brand", app_data / "library"};
  jobs::JobContext context{paths, queue, jobs::WorkGate::create(), watch.sink()};
  std::thread worker([&] { jobs::job_worker(context); });

  auto options = records::default_job_options();
  options.describe_clips = false;
  // The same command line, environment and thread count as the runner's.
  const engine::PipelineRunSettings run_settings{std::nullopt, offline_settings::logical_cpu_count(settings),
                                                 settings.temp};
  const std::uint64_t cores = run_settings.threads;
  std::vector<RunTimes> alone_runs, app_runs;
  std::optional<core::Uuid> last_project;
  const auto run_alone = [&] {
    const records::Project alone = jobs::new_project_record("alone", video, options, work.jobs);
    RunTimes alone_times;
    alone_times.start = Clock::now();
    NoStop no_stop;
    auto end = engine::run_pipeline(paths.engine, alone, run_settings, no_stop, {}, {});
    alone_times.end = Clock::now();
    if (!end || !end->succeeded()) std::abort();
    alone_times.engines = take_engine_spans(engine_record);
    alone_times.stage_ms = stage_times(alone.job.working_directory);
    alone_runs.push_back(alone_times);
  };
  const auto run_through_app = [&] {
    watch.start();
    const auto created = jobs::create_project(context, "bench", video.string(), options);
    if (!created) std::abort();
    const auto answered = Clock::now();
    last_project = created->id;
    app_runs.push_back(watch.wait());
    app_runs.back().created = answered;
    app_runs.back().engines = take_engine_spans(engine_record);
    app_runs.back().stage_ms = stage_times(created->job.working_directory);
  };
  for (int pair = 0; pair < pairs; ++pair) {
    if (pair % 2 == 0) {
      run_alone();
      run_through_app();
    } else {
      run_through_app();
      run_alone();
    }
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
      "application overhead: a two-minute video from create_project to job:finished through the worker, the engine\n"
      "process timed from its inside. The application's part: its wall time outside the engine plus its own CPU\n"
      "time during the run spread over the %llu cores the engine is given (--threads), beside the engine's own\n"
      "wall time in the same run\n",
      static_cast<unsigned long long>(cores));
  std::vector<double> shares, shares_cpu_in_full, outside, own_cpu, engine_inside;
  for (std::size_t run = 0; run < app_runs.size(); ++run) {
    const RunTimes& app = app_runs[run];
    std::printf(
        "  run %zu: %.0f ms = %.0f ms before the engine + the engine %.0f ms + %.0f ms after it; own CPU %.0f ms"
        " (the engine's %.0f ms): the app's part %.2f %%\n"
        "    before the engine: create_project %.0f ms (its probe's engine run %.0f ms), on to the runner's first"
        " state %.0f ms, on to the engine's start %.0f ms\n",
        run + 1, app.whole(), app.before_engine(), app.pipeline().wall_ms(), app.after_engine(), app.own_cpu_ms,
        app.pipeline().cpu_ms, app_share(app, cores), app.creating(), app.other_engine_runs(), app.queued(),
        app.starting_engine());
    shares.push_back(app_share(app, cores));
    shares_cpu_in_full.push_back(app_share(app, cores, true));
    outside.push_back(app.before_engine() + app.after_engine());
    own_cpu.push_back(app.own_cpu_ms);
    engine_inside.push_back(app.pipeline().wall_ms());
  }
  std::printf(
      "  the application's part: %.2f %% of the run (median): %.0f ms outside the engine + %.0f ms CPU / %llu cores,\n"
      "  beside the engine's own %.0f ms inside the same run; counting the CPU in full, as if each of its\n"
      "  milliseconds held the engine up: %.2f %%\n",
      median(shares), median(outside), median(own_cpu), static_cast<unsigned long long>(cores), median(engine_inside),
      median(shares_cpu_in_full));

  std::printf(
      "  cross-check, whole runs in alternating pairs (the engine alone first in odd pairs, second in even ones):\n"
      "  their difference is dominated by\n"
      "  the engine's own spread from run to run, which the engine times show\n");
  std::vector<double> differences;
  for (int pair = 0; pair < pairs; ++pair) {
    const RunTimes& app = app_runs[pair];
    const RunTimes& alone = alone_runs[pair];
    differences.push_back(app.whole() - alone.whole());
    std::printf(
        "    pair %d (%s first): through the app %.0f ms (its engine %.0f ms, CPU %.0f ms), engine alone %.0f ms (its"
        " engine %.0f ms, CPU %.0f ms), difference %+.0f ms\n",
        pair + 1, pair % 2 == 0 ? "alone" : "app", app.whole(), app.pipeline().wall_ms(), app.pipeline().cpu_ms,
        alone.whole(), alone.pipeline().wall_ms(), alone.pipeline().cpu_ms, differences.back());
  }
  std::vector<double> alone_wholes;
  for (const auto& alone : alone_runs) alone_wholes.push_back(alone.whole());
  std::printf("    median difference %+.0f ms, %+.1f %% of the engine alone's median %.0f ms\n", median(differences),
              100.0 * median(differences) / median(alone_wholes), median(alone_wholes));
  std::printf("    stage by stage, the engine's own times (medians), through the app beside alone:\n");
  for (const auto& [stage, ms] : alone_runs.front().stage_ms) {
    std::vector<double> app_ms, alone_ms;
    for (int pair = 0; pair < pairs; ++pair) {
      app_ms.push_back(app_runs[pair].stage_ms[stage]);
      alone_ms.push_back(alone_runs[pair].stage_ms[stage]);
    }
    std::printf("      %-16s %7.0f ms beside %7.0f ms: %.3f\u00d7\n", stage.c_str(), median(app_ms), median(alone_ms),
                median(app_ms) / median(alone_ms));
  }
  std::vector<double> ratios, cpu_ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    ratios.push_back(app_runs[pair].whole() / alone_runs[pair].whole());
    cpu_ratios.push_back(app_runs[pair].pipeline().cpu_ms / alone_runs[pair].pipeline().cpu_ms);
  }
  // CPU time hardly depends on what else the machine runs, so a loaded machine still shows an engine working harder.
  std::printf(
      "  the engine's CPU time through the application beside alone: %.3f\u00d7 (median of the pairs' ratios)\n",
      median(cpu_ratios));
  std::printf(
      "  through the application beside the engine alone: %.3f\u00d7 (median of the pairs' ratios; at most "
      "1.02\u00d7 is the mark)\n",
      median(ratios));
  std::vector<double> alone_first, app_first;
  for (int pair = 0; pair < pairs; ++pair) (pair % 2 == 0 ? alone_first : app_first).push_back(ratios[pair]);
  if (!app_first.empty())
    std::printf("    by order: %.3f\u00d7 with the engine alone first, %.3f\u00d7 with the application first\n",
                median(alone_first), median(app_first));
  std::printf("  %zu progress events per run, a save for each new state line\n", app_runs.front().progress_events);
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
  // "overhead 6" runs six pairs instead of four: as many of each order.
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  auto pattern = (fs::temp_directory_path() / "quesk-bench-jobs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  if (only != "lists") application_overhead(scratch / "overhead", pairs);
  if (only != "overhead") project_lists(scratch / "lists");
  fs::remove_all(scratch);
  return 0;
}
