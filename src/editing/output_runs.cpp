/*
 * Keeps, in memory, the exports and renders begun from the page and how each one ended.
 * OutputRuns::run calls started for an id, wraps the event sink with following so that progress is
 * noted on the way past, and hands the result to ended. One mutex guards the list, which the page
 * can read while work goes on in other threads.
 */
#include "editing/output_runs.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/json.h"

namespace quesk::editing {

void OutputRuns::end(std::uint64_t id, std::optional<std::string> failure, std::optional<Exported> exported,
                     std::optional<std::string> path) {
  const std::scoped_lock lock(mutex_);
  const auto run = std::ranges::find(runs_, id, &OutputRun::id);
  if (run == runs_.end()) return;
  // At least 1, because 0 is what marks a run as still going.
  run->ended_at_ms = std::max<std::uint64_t>(core::now_ms(), 1);
  run->failure = std::move(failure);
  run->exported = std::move(exported);
  run->path = std::move(path);
  // Ended runs beyond the kept number go, oldest first; running ones stay until they end.
  std::size_t ended = 0;
  // The count rises only for ended runs, as && stops at a running one. The list is ordered by
  // start, so the 21st ended run from the front is the first to go.
  std::erase_if(runs_, [&](const OutputRun& each) { return each.ended_at_ms != 0 && ++ended > ended_kept; });
}

std::uint64_t OutputRuns::started(OutputRun run) {
  const std::scoped_lock lock(mutex_);
  run.id = next_id_++;
  run.started_at_ms = core::now_ms();
  run.ended_at_ms = 0;
  runs_.push_front(std::move(run));
  return runs_.front().id;
}

core::EventSink OutputRuns::following(std::uint64_t id, core::EventSink sink) {
  // The lock is released before the sink is called, so a slow sink does not hold up list().
  // Payloads without a finite fraction pass on unchanged. The sink keeps a bare pointer to this
  // object, which must outlive it.
  return [this, id, sink = std::move(sink)](std::string_view name, std::string_view payload) {
    if (const auto event = json::parse_value(payload); event && event->is_object()) {
      const auto fraction = event->find("fraction");
      if (fraction != event->end() && fraction->is_number() && std::isfinite(fraction->get<double>())) {
        const std::scoped_lock lock(mutex_);
        const auto run = std::ranges::find(runs_, id, &OutputRun::id);
        if (run != runs_.end()) run->fraction = fraction->get<double>();
      }
    }
    return sink(name, payload);
  };
}

void OutputRuns::ended(std::uint64_t id, const Result<Exported>& end) {
  if (end) {
    this->end(id, std::nullopt, *end, std::nullopt);
  } else {
    this->end(id, end.error(), std::nullopt, std::nullopt);
  }
}

void OutputRuns::ended(std::uint64_t id, const Result<std::string>& end) {
  if (end) {
    this->end(id, std::nullopt, std::nullopt, *end);
  } else {
    this->end(id, end.error(), std::nullopt, std::nullopt);
  }
}

std::vector<OutputRun> OutputRuns::list() const {
  const std::scoped_lock lock(mutex_);
  std::vector<OutputRun> listed;
  std::ranges::copy_if(runs_, std::back_inserter(listed), [](const OutputRun& run) { return run.ended_at_ms == 0; });
  std::ranges::copy_if(runs_, std::back_inserter(listed), [](const OutputRun& run) { return run.ended_at_ms != 0; });
  return listed;
}

}  // namespace quesk::editing
