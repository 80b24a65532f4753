#pragma once
// The engine's answer to a `probe` run, reduced to what the rest of the
// program uses: how long the recording runs, its frame rate, and the sentence
// that tells the user why a run cannot use it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_record.h"
#include "core/result.h"
#include "records/probe.h"

namespace quesk::engine {

struct Probed {
  std::uint64_t duration_ms = 0;  // 0 when the engine gave none
  std::optional<double> frame_rate;
  std::optional<std::string> refused;  // the sentence for the engine's first rejection

  friend bool operator==(const Probed&, const Probed&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Probed>("Probed",  //
                             json::field("duration_ms", &Probed::duration_ms),
                             json::field("frame_rate", &Probed::frame_rate), json::field("refused", &Probed::refused));
    return r;
  }
};

// The user's sentence for one of the engine's rejection reasons.
std::string rejection_sentence(const records::Rejection& rejection);

// Reads the engine's answer; the error is "the engine's answer could not be
// read: " and the reader's description.
Result<Probed> read_probe_outcome(std::string_view engine_answer);

}  // namespace quesk::engine
