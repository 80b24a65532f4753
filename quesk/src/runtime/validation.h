#pragma once
// Why a recording cannot be cut, most severe first.

#include <string>
#include <vector>

#include "core/json.h"
#include "runtime/media.h"

namespace quesk::runtime {

struct Refusal {
  std::string reason;                           // the tag of the probe answer
  json::Value details = json::Value::object();  // its numbers
  std::string sentence;                         // for the user, when a run stops on it
};

std::vector<Refusal> refusals_of(const MediaFacts& facts);
// The same for a run that cuts the file, which a still picture cannot feed.
std::vector<Refusal> recording_refusals(const MediaFacts& facts);

}  // namespace quesk::runtime
