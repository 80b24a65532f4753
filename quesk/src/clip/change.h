#pragma once
// One change from the clip editor laid onto a clip's spec document: each
// member stored in the form the document's readers read back, the segments,
// caption phrases and crop times worked out again after a change of what
// plays. A change that cannot be applied throws a sentence naming the member.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "clip/follow.h"
#include "core/json.h"
#include "pipeline/side_files.h"

namespace quesk::clip {

struct ChangeContext {
  const pipeline::Transcript* transcript = nullptr;  // the job's words; none: the document's own
  std::uint64_t recording_ms = 0;                    // 0 when unknown
  std::uint64_t now_ms = 0;
  // Reads the stored tracking of a key, for what a follow keeps in view; none when absent.
  TrackingReader tracking;
  double picture_aspect = 16.0 / 9.0;  // the recording's width over its height
  // What the run found, for planning the frame again; none when the job folder lacks it.
  const pipeline::MediaDescription* media = nullptr;
  const pipeline::Visual* visual = nullptr;           // none: nobody was seen
  const pipeline::FramingChoices* choices = nullptr;  // none: the defaults
};

// What the edit did, for the answer.
struct ChangeResult {
  bool cover_moved = false;
};

// Applies `change` to `spec` in place; `spec` is left unchanged when it throws.
ChangeResult apply_change(json::Value& spec, const json::Value& change, const ChangeContext& context);

// The clip's playing length and what of its span does not play.
std::uint64_t playing_ms(const json::Value& spec);
std::uint64_t removed_ms(const json::Value& spec);
std::uint64_t phrase_count(const json::Value& spec);

}  // namespace quesk::clip
