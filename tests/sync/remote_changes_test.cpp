/*
 * Checks how remote clip changes are merged into a local project by comparing times. Remote clips
 * are matched to local ones by rank, and a verdict and an edit each carry their own time, so one
 * can apply while the other is passed over. The tests build local clips stamped with a fixed
 * moment, apply a page of remote clips stamped around it, then compare the returned count and the
 * clips' fields.
 */
#include <gtest/gtest.h>

#include "project_fixture.h"
#include "sync/moment.h"
#include "sync/sync.h"

namespace quesk::sync {
namespace {

using records::ClipVerdict;

constexpr std::uint64_t t0 = 1'714'521'600'000;  // 2024-05-01T00:00:00.000Z
const std::string at_t0 = format_moment(t0);
// One millisecond either side of t0 is the smallest step the stored times can hold, so these test
// the exact edge of the comparison.
const std::string before_t0 = format_moment(t0 - 1);
const std::string after_t0 = format_moment(t0 + 1);

// Both local times are t0. Clips of equal rank compare equal, which lets a test rebuild an
// untouched clip and compare it whole.
records::Clip local(std::uint64_t rank) {
  records::Clip clip;
  clip.rank = rank;
  clip.title = "Local title";
  clip.description = "Local description";
  clip.hashtags = {"#local"};
  clip.edited_at_ms = t0;
  clip.verdict = ClipVerdict::approved;
  clip.verdict_at_ms = t0;
  return clip;
}

TEST(RemoteClipChanges, TheNewerSideWins) {
  const struct {
    const char* name;
    RemoteClip remote;
    std::uint64_t count;
    std::optional<ClipVerdict> verdict;
    std::optional<std::string> title;
  } cases[] = {
      {"no matching rank",
       {9, ClipVerdict::rejected, after_t0, "T", {}, {}, after_t0},
       0,
       ClipVerdict::approved,
       "Local title"},
      {"both newer", {1, ClipVerdict::rejected, after_t0, "T", {}, {}, after_t0}, 2, ClipVerdict::rejected, "T"},
      {"equal times: the verdict applies, the edit does not",
       {1, ClipVerdict::rejected, at_t0, "T", {}, {}, at_t0},
       1,
       ClipVerdict::rejected,
       "Local title"},
      {"both older",
       {1, ClipVerdict::rejected, before_t0, "T", {}, {}, before_t0},
       0,
       ClipVerdict::approved,
       "Local title"},
      {"a newer verdict of none clears it",
       {1, std::nullopt, after_t0, {}, {}, {}, {}},
       1,
       std::nullopt,
       "Local title"},
      {"an unreadable verdict time leaves the verdict, the edit still runs",
       {1, ClipVerdict::rejected, "", std::nullopt, std::nullopt, {}, after_t0},
       1,
       ClipVerdict::approved,
       std::nullopt},
      {"no times at all", {1, ClipVerdict::rejected, {}, {}, {}, {}, {}}, 0, ClipVerdict::approved, "Local title"},
  };
  for (const auto& c : cases) {
    auto project = testing::named_project("p");
    project.clips = {local(1), local(2)};
    // The count adds verdicts and edits separately: with both newer, one remote clip gives 2.
    EXPECT_EQ(apply_remote_clip_changes(project, {project.id, {c.remote}}), c.count) << c.name;
    EXPECT_EQ(project.clips[0].verdict, c.verdict) << c.name;
    EXPECT_EQ(project.clips[0].title, c.title) << c.name;
    // The clip of rank 2 must come through unchanged whatever was sent for rank 1.
    EXPECT_EQ(project.clips[1], local(2)) << c.name;
  }
}

TEST(RemoteClipChanges, AnEditTakesEveryTextAndTheRemoteTimes) {
  auto project = testing::named_project("p");
  project.clips = {local(1), local(1)};
  // The second clip has no local times, so any readable remote time must win over it.
  project.clips[1].edited_at_ms.reset();
  project.clips[1].verdict_at_ms.reset();
  const RemoteClip remote{1, ClipVerdict::rejected, after_t0, std::nullopt, "D", {"#a", "#b"}, after_t0};
  // Two clips share rank 1 and both change, yet the answer is 2, not 4: one verdict and one edit
  // from the remote clip.
  EXPECT_EQ(apply_remote_clip_changes(project, {project.id, {remote}}), 2u);
  for (const auto& clip : project.clips) {
    EXPECT_EQ(clip.title, std::nullopt);
    EXPECT_EQ(clip.description, "D");
    EXPECT_EQ(clip.hashtags, (std::vector<std::string>{"#a", "#b"}));
    EXPECT_EQ(clip.edited_at_ms, t0 + 1);
    EXPECT_EQ(clip.verdict_at_ms, t0 + 1);
  }
  // The same page again: the verdict counts once more, the edit does not.
  EXPECT_EQ(apply_remote_clip_changes(project, {project.id, {remote}}), 1u);
}

}  // namespace
}  // namespace quesk::sync
