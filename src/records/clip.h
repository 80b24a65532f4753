#pragma once
// One clip of a project: a moment the engine chose, cut in one shape, with the
// user's review of it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/json_record.h"

namespace quesk::records {

enum class ClipVerdict { approved, rejected };

constexpr std::array<std::string_view, 2> enum_names(ClipVerdict) { return {"approved", "rejected"}; }
constexpr std::string_view enum_type_name(ClipVerdict) { return "ClipVerdict"; }

// The shape of a clip whose record does not name one.
inline constexpr const char* default_clip_aspect_ratio = "9:16";

struct Clip {
  std::uint64_t rank = 0;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint64_t removed_ms = 0;
  double score = 0;
  std::string excerpt;
  std::string layout;
  // The engine's note when the asked layout could not be used; kept unread.
  std::optional<json::Value> layout_fallback;
  std::string aspect_ratio = default_clip_aspect_ratio;
  std::filesystem::path path;  // empty while the clip has no file
  std::optional<std::filesystem::path> subtitle_path;
  std::optional<std::filesystem::path> cover_path;
  // The engine's account of the score; kept unread.
  std::optional<json::Value> explanation;
  std::optional<std::filesystem::path> spec_path;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<std::string> hashtags;
  std::optional<std::string> prompt_match;
  std::optional<std::uint64_t> edited_at_ms;
  std::optional<std::uint64_t> rendered_at_ms;
  std::optional<ClipVerdict> verdict;
  std::optional<std::uint64_t> verdict_at_ms;
  // What the clip plays for after its edits, speed changes included; absent
  // until it is edited, when it plays for the span less what was cut.
  std::optional<std::uint64_t> played_ms;

  friend bool operator==(const Clip&, const Clip&) = default;

  // The first 18 members are the engine's clip record; the project's clips
  // require removed_ms, excerpt and layout, which the engine may leave out.
  // In the array form explanation, verdict and verdict_at_ms must stand.
  static const auto& record() {
    using C = Clip;
    static const auto r = json::record<C>(
        "Clip",  //
        json::field<json::UsizeCodec>("rank", &C::rank), json::field("start_ms", &C::start_ms),
        json::field("end_ms", &C::end_ms), json::field("removed_ms", &C::removed_ms), json::field("score", &C::score),
        json::field("excerpt", &C::excerpt), json::field("layout", &C::layout),
        json::field("layout_fallback", &C::layout_fallback).trailing(),
        json::field("aspect_ratio", &C::aspect_ratio).or_value(default_clip_aspect_ratio),
        json::field("path", &C::path), json::field("subtitle_path", &C::subtitle_path).trailing(),
        json::field("cover_path", &C::cover_path).trailing(), json::field("explanation", &C::explanation),
        json::field("spec_path", &C::spec_path).trailing(), json::field("title", &C::title).trailing(),
        json::field("description", &C::description).trailing(), json::field("hashtags", &C::hashtags).or_default(),
        json::field("prompt_match", &C::prompt_match).trailing(),
        json::field("edited_at_ms", &C::edited_at_ms).trailing(),
        json::field("rendered_at_ms", &C::rendered_at_ms).trailing(), json::field("verdict", &C::verdict),
        json::field("verdict_at_ms", &C::verdict_at_ms), json::field("played_ms", &C::played_ms).trailing());
    return r;
  }
};

}  // namespace quesk::records
