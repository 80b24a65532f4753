#pragma once
// What the program knows of the subjects in a project's recording: the boxes
// the analysis found at one moment, and the trackings the engine stored.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"

namespace quesk::following {

struct SubjectBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double confidence = 0;

  friend bool operator==(const SubjectBox&, const SubjectBox&) = default;

  static const auto& record() {
    using B = SubjectBox;
    static const auto r =
        json::record<B>("SubjectBox",  //
                        json::field("x", &B::x), json::field("y", &B::y), json::field("width", &B::width),
                        json::field("height", &B::height), json::field("confidence", &B::confidence));
    return r;
  }
};

// The box of each subject of visual.json at `at_ms`, in the order of its subjects.
std::vector<SubjectBox> subject_boxes_at(const json::Value& visual, std::uint64_t at_ms);
// A subject's box, between two sightings at most 500 ms apart, or on a sighting.
std::optional<SubjectBox> subject_box_at(const json::Value& subject, std::uint64_t at_ms);

// Errors: the project's load error; visual.json missing or not JSON gives no boxes.
Result<std::vector<SubjectBox>> subjects_at(const std::filesystem::path& projects, const core::Uuid& id,
                                            std::uint64_t at_ms);

// The stored tracking of `key`, as the engine wrote it.
Result<json::Value> subject_track(const std::filesystem::path& projects, const core::Uuid& id, std::string_view key);

}  // namespace quesk::following
