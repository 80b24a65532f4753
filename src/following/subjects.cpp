/*
 * Answers where subjects are at a moment and returns stored trackings. For boxes, the analysis in
 * visual.json is searched subject by subject for the sightings around the moment, and the box is
 * interpolated between them. The JSON is checked at each step, so malformed parts are skipped or
 * read as 0 rather than throwing. Both entry points load the project first to learn its working
 * directory.
 */
#include "following/subjects.h"

#include <cmath>

#include "core/files.h"
#include "following/plan.h"
#include "repository/project_store.h"

namespace quesk::following {

namespace {

// `places` is the scale, not a number of digits: with 10000, 0.123456 becomes 1235 and then
// 0.1235.
double rounded_to(double value, double places) { return static_cast<double>(std::llround(value * places)) / places; }

// A sighting counts only with a whole time and an object of bounds.
bool counts(const json::Value& point) {
  // The unsigned test rules out negative and fractional times, so the later read as uint64 is
  // exact. contains comes before [], which must not be used on a const object for a missing key.
  return point.is_object() && point.contains("time") && point["time"].is_number_unsigned() &&
         point.contains("bounds") && point["bounds"].is_object();
}

double number_at(const json::Value& value, const json::Value::json_pointer& pointer) {
  if (!value.contains(pointer)) return 0;
  const auto& number = value.at(pointer);
  return number.is_number() ? number.get<double>() : 0;
}

double bounds_member_at(const json::Value& p, const json::Value& q, double f, const std::string& name) {
  const json::Value::json_pointer pointer("/bounds/" + name);
  const double a = number_at(p, pointer);
  const double b = number_at(q, pointer);
  // A straight line from a to b: with 0.2, 0.4 and f = 0.25 the result is 0.25.
  return rounded_to((b - a) * f + a, 10000);
}

SubjectBox box_between(const json::Value& p, const json::Value& q, double f) {
  return {bounds_member_at(p, q, f, "x"), bounds_member_at(p, q, f, "y"), bounds_member_at(p, q, f, "width"),
          bounds_member_at(p, q, f, "height"),
          rounded_to(number_at(p, json::Value::json_pointer("/confidence")) * 100, 1) / 100};
}

}  // namespace

std::optional<SubjectBox> subject_box_at(const json::Value& subject, std::uint64_t at_ms) {
  if (!subject.is_object() || !subject.contains("points") || !subject["points"].is_array()) return std::nullopt;
  const json::Value* before = nullptr;
  const json::Value* after = nullptr;
  for (const auto& point : subject["points"]) {
    if (!counts(point)) continue;
    const auto time = point["time"].get<std::uint64_t>();
    // Keeps the last match in list order, while `after` keeps the first, so the two are the
    // nearest sightings when the points are ordered by time.
    if (time <= at_ms) before = &point;
    if (time > at_ms && !after) after = &point;
  }
  // Before the first sighting there is no box; nothing is extrapolated backwards.
  if (!before) return std::nullopt;
  const auto before_ms = (*before)["time"].get<std::uint64_t>();
  if (after) {
    const auto after_ms = (*after)["time"].get<std::uint64_t>();
    // Sightings at 1000 and 1400 are 400 apart, so 1100 gives f = 100 / 400 = 0.25. At 1000 and
    // 1600 the gap is too wide, and 1100 gets no box.
    if (after_ms - std::min(after_ms, before_ms) <= 500) {
      const auto span = after_ms > before_ms ? after_ms - before_ms : 1;
      return box_between(*before, *after, static_cast<double>(at_ms - before_ms) / static_cast<double>(span));
    }
  }
  // Reached after a wide gap or the last sighting: an exact hit still gives its own box, with f =
  // 0.
  if (before_ms == at_ms) return box_between(*before, *before, 0);
  return std::nullopt;
}

std::vector<SubjectBox> subject_boxes_at(const json::Value& visual, std::uint64_t at_ms) {
  std::vector<SubjectBox> boxes;
  if (!visual.is_object() || !visual.contains("subjects") || !visual["subjects"].is_array()) return boxes;
  // Subjects without a box at this moment are left out, so a position in the result is not the
  // subject's index.
  for (const auto& subject : visual["subjects"])
    if (auto box = subject_box_at(subject, at_ms)) boxes.push_back(*box);
  return boxes;
}

Result<std::vector<SubjectBox>> subjects_at(const std::filesystem::path& projects, const core::Uuid& id,
                                            std::uint64_t at_ms) {
  auto project = repository::load_project(projects, id);
  if (!project) return Error{project.error().display()};
  auto bytes = core::read_file(project->job.working_directory / "visual.json");
  if (!bytes) return std::vector<SubjectBox>{};
  auto visual = json::parse_value(*bytes);
  if (!visual) return std::vector<SubjectBox>{};
  return subject_boxes_at(*visual, at_ms);
}

Result<json::Value> subject_track(const std::filesystem::path& projects, const core::Uuid& id, std::string_view key) {
  auto project = repository::load_project(projects, id);
  if (!project) return Error{project.error().display()};
  const auto path = tracking_file_path(project->job.working_directory, key);
  if (!path) return Error{"That is not a tracking this app made."};
  auto bytes = core::read_file(*path);
  // Unlike in subjects_at, a missing file is an error here, since the caller asked for one
  // particular tracking.
  if (!bytes) return Error{"That tracking is no longer on this machine. Follow the subject again."};
  auto tracking = json::parse_value(*bytes);
  if (!tracking) return Error{tracking.error()};
  return std::move(*tracking);
}

}  // namespace quesk::following
