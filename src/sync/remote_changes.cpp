/*
 * Merges remote clip changes into the project's clips in memory, matching them by rank and
 * settling the verdict and the texts separately, each by its own time. A change whose time is
 * absent or does not parse leaves that half alone, and a clip without a time of its own takes what
 * arrives.
 */
#include "sync/moment.h"
#include "sync/sync.h"

namespace quesk::sync {

std::uint64_t apply_remote_clip_changes(records::Project& project, const RemoteProject& remote) {
  std::uint64_t applied = 0;
  for (const RemoteClip& change : remote.clips) {
    // The site wins a tie on the verdict; the local texts win a tie on the edit.
    if (const auto at = change.verdict_at ? parse_moment(*change.verdict_at) : std::nullopt) {
      bool changed = false;
      for (auto& clip : project.clips) {
        if (clip.rank != change.rank || (clip.verdict_at_ms && *clip.verdict_at_ms > *at)) continue;
        clip.verdict = change.verdict;
        clip.verdict_at_ms = at;
        changed = true;
      }
      // Counts the change once however many clips share its rank; one with both halves adds at
      // most 2.
      applied += changed ? 1 : 0;
    }
    if (const auto at = change.edited_at ? parse_moment(*change.edited_at) : std::nullopt) {
      bool changed = false;
      for (auto& clip : project.clips) {
        if (clip.rank != change.rank || (clip.edited_at_ms && *clip.edited_at_ms >= *at)) continue;
        clip.title = change.title;
        clip.description = change.description;
        clip.hashtags = change.hashtags;
        clip.edited_at_ms = at;
        changed = true;
      }
      applied += changed ? 1 : 0;
    }
  }
  return applied;
}

}  // namespace quesk::sync
