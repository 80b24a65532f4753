#pragma once
// The exports and renders the page started in this run of the program, so that
// a page loaded again finds those still running, follows them to their end and
// tells of those that ended while no page was there to hear it.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "core/json_record.h"
#include "core/uuid.h"
#include "editing/export.h"
#include "jobs/jobs.h"

namespace quesk::editing {

struct OutputRun {
  std::uint64_t id = 0;  // numbered from 1 in this run of the program
  std::string kind;      // "export" or "render"
  core::Uuid project;
  std::optional<std::uint64_t> rank;  // the clip of a render or of a one-clip export
  bool preview = false;               // a render made only to be watched in the editor
  std::optional<double> fraction;     // the last progress told
  std::uint64_t started_at_ms = 0;
  std::uint64_t ended_at_ms = 0;       // 0 while it runs
  std::optional<std::string> failure;  // the sentence it ended with when it failed
  std::optional<Exported> exported;    // what an export wrote
  std::optional<std::string> path;     // the file a render wrote

  static const auto& record() {
    using R = OutputRun;
    static const auto r = json::record<R>(
        "OutputRun",  //
        json::field("id", &R::id), json::field("kind", &R::kind), json::field("project", &R::project),
        json::field("rank", &R::rank), json::field("preview", &R::preview), json::field("fraction", &R::fraction),
        json::field("started_at_ms", &R::started_at_ms), json::field("ended_at_ms", &R::ended_at_ms),
        json::field("failure", &R::failure), json::field("exported", &R::exported), json::field("path", &R::path));
    return r;
  }
};

class OutputRuns {
 public:
  // Runs `work(jobs)` as a run of `kind` ("export" or "render") for the project
  // and clip, with its events followed for its progress, and keeps how it ended;
  // answers what `work` answered.
  template <class Work>
  auto run(const jobs::JobContext& jobs, std::string kind, const core::Uuid& project,
           std::optional<std::uint64_t> rank, bool preview, Work&& work) {
    jobs::JobContext followed = jobs;
    OutputRun run;
    run.kind = std::move(kind);
    run.project = project;
    run.rank = rank;
    run.preview = preview;
    const std::uint64_t id = started(std::move(run));
    followed.emit = following(id, jobs.emit);
    auto end = std::forward<Work>(work)(followed);
    ended(id, end);
    return end;
  }

  // Those running, then the latest that ended (at most `ended_kept`), latest first.
  std::vector<OutputRun> list() const;

  static constexpr std::size_t ended_kept = 20;

 private:
  std::uint64_t started(OutputRun run);
  // Passes events on to `sink`, keeping the run's progress from them.
  core::EventSink following(std::uint64_t id, core::EventSink sink);
  void ended(std::uint64_t id, const Result<Exported>& end);
  void ended(std::uint64_t id, const Result<std::string>& end);
  void end(std::uint64_t id, std::optional<std::string> failure, std::optional<Exported> exported,
           std::optional<std::string> path);
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::deque<OutputRun> runs_;  // latest first
};

}  // namespace quesk::editing
