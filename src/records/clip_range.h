#pragma once

#include <cstdint>

#include "core/json_record.h"

namespace quesk::records {

// A stretch of the source, in milliseconds from its start, that the user named
// for the run to cut clips from. No order between the two is enforced here.
struct ClipRange {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;

  friend bool operator==(const ClipRange&, const ClipRange&) = default;

  static const auto& record() {
    static const auto r = json::record<ClipRange>("ClipRange",  //
                                                  json::field("start_ms", &ClipRange::start_ms),
                                                  json::field("end_ms", &ClipRange::end_ms));
    return r;
  }
};

}  // namespace quesk::records
