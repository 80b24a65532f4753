#pragma once

#include <cstdint>

#include "core/json_record.h"

namespace quesk::records {

// The stretch of the source in which a subject is followed, in milliseconds.
// The bounds are not compared here; the tracker decides what a reversed range means.
struct AskedRange {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;

  friend bool operator==(const AskedRange&, const AskedRange&) = default;

  // Strict: a misspelt bound must not pass as a missing one.
  static const auto& record() {
    static const auto r = json::strict_record<AskedRange>("AskedRange",  //
                                                          json::field("start_ms", &AskedRange::start_ms),
                                                          json::field("end_ms", &AskedRange::end_ms));
    return r;
  }
};

}  // namespace quesk::records
