/*
 * Turns the facts probed from a media file into the reasons it can't be cut, each with a tag, its
 * numbers and a sentence for the user. refusals_of gathers the reasons that apply, so one file can
 * earn several, and an empty list means it found none. recording_refusals turns away a readable
 * still picture first and leaves the rest to refusals_of.
 */
#include "runtime/validation.h"

#include <algorithm>

#include "runtime/limits.h"

namespace quesk::runtime {

namespace {

Refusal not_a_video() {
  return {"no_streams", json::Value::object(),
          "This file can't be read as a video. It may be damaged, or not a video at all."};
}

}  // namespace

std::vector<Refusal> refusals_of(const MediaFacts& facts) {
  std::vector<Refusal> out;
  // The other facts are not judged for an unreadable file, so this refusal stands alone.
  if (!facts.readable) {
    out.push_back(not_a_video());
    return out;
  }
  if (!facts.has_video)
    out.push_back({"no_video_stream", json::Value::object(),
                   facts.single_picture ? "This file holds one still picture beside its sound, not a video to cut "
                                          "clips from."
                                        : "There is no picture in this file to cut clips from."});
  if (!facts.has_audio)
    out.push_back({"no_audio_stream", json::Value::object(), "This recording has no sound track, which a run needs."});
  if (!facts.duration_ms) {
    out.push_back(
        {"unknown_duration", json::Value::object(), "This file doesn't say how long it runs, so it can't be cut."});
  } else if (*facts.duration_ms < minimum_duration_ms) {
    out.push_back({"too_short",
                   {{"minimum_ms", minimum_duration_ms}},
                   "This recording is shorter than " + std::to_string(minimum_duration_ms / 1000) +
                       " seconds, the least a run can work with."});
  }
  // Without a video stream the size is not judged, so a missing picture is not also reported as a
  // small one.
  if (facts.has_video) {
    const bool portrait = facts.height > facts.width;
    const std::uint32_t long_side = std::max(facts.width, facts.height);
    const std::uint32_t short_side = std::min(facts.width, facts.height);
    // Sides are compared by length, not by axis, so an upright video meets the same two minimums
    // as a wide one. Only the message turns with it, and a square frame gets the wide wording.
    if (long_side < minimum_long_side || short_side < minimum_short_side) {
      const std::uint32_t w = portrait ? minimum_short_side : minimum_long_side;
      const std::uint32_t h = portrait ? minimum_long_side : minimum_short_side;
      out.push_back({"resolution_too_low",
                     {{"minimum_width", w}, {"minimum_height", h}},
                     "This video is smaller than " + std::to_string(w) + "\u00d7" + std::to_string(h) +
                         ", too small to cut a sharp clip from."});
    }
  }
  return out;
}

std::vector<Refusal> recording_refusals(const MediaFacts& facts) {
  // An unreadable file falls through and gets the same refusal from refusals_of.
  if (facts.readable && facts.still_image) return {not_a_video()};
  return refusals_of(facts);
}

}  // namespace quesk::runtime
