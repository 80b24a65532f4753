#pragma once
// A clip drawn again from its edited document: a preview to play in the
// editor, or the clip's own file, recorded in the project.

#include <cstdint>
#include <optional>
#include <string>

#include "core/event_sink.h"
#include "core/result.h"
#include "core/uuid.h"
#include "jobs/jobs.h"

namespace quesk::editing {

struct RenderProgressEvent {
  std::optional<double> fraction;  // as the engine said it; none when not a finite number
  core::Uuid project;
  std::uint64_t rank = 0;

  static const auto& record() {
    using E = RenderProgressEvent;
    static const auto r = json::record<E>("RenderProgress",  //
                                          json::field("fraction", &E::fraction), json::field("project", &E::project),
                                          json::field<json::UsizeCodec>("rank", &E::rank));
    return r;
  }
};

inline constexpr core::PageEvent<RenderProgressEvent> render_progress{"render:progress"};

// The path of the file the engine wrote.
Result<std::string> render_clip(jobs::JobContext& jobs, const core::Uuid& id, std::uint64_t rank, bool preview);

}  // namespace quesk::editing
