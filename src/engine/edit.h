#pragma once
// `quesk edit`: one change applied to a clip's spec document.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/json_record.h"
#include "core/result.h"
#include "engine/run.h"

namespace quesk::engine {

// What an edit did to the clip.
struct Edited {
  std::filesystem::path spec_path;
  std::uint64_t duration_ms = 0;
  std::uint64_t removed_ms = 0;
  std::uint64_t caption_phrases = 0;
  bool needs_render = false;
  std::optional<std::filesystem::path> path;
  std::optional<std::filesystem::path> cover_path;

  static const auto& record() {
    using E = Edited;
    static const auto r =
        json::record<E>("Edited",  //
                        json::field("spec_path", &E::spec_path), json::field("duration_ms", &E::duration_ms),
                        json::field("removed_ms", &E::removed_ms), json::field("caption_phrases", &E::caption_phrases),
                        json::field("needs_render", &E::needs_render), json::field("path", &E::path).trailing(),
                        json::field("cover_path", &E::cover_path).trailing());
    return r;
  }
};

// The change as the engine reads it: a null title or description becomes "".
json::Value edit_change(const json::Value& change);
std::string edit_input(const json::Value& change);

// Errors: the engine's failure text, or "the engine answered oddly: ..." for an unreadable answer.
Result<Edited> edit_with_engine(const EngineSetup& setup, const std::filesystem::path& spec, const json::Value& change);

}  // namespace quesk::engine
