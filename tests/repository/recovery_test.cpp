/*
 * Checks how a project's kept copies are listed, restored and exported, using real files made by
 * the project store and files planted by hand. A recovery point is identified by its time in
 * milliseconds: a checkpoint's comes from its name where that holds one, and the record's and
 * backup's from the file's last change. The tests therefore set file times or name checkpoints
 * themselves, then pass a listed time back to the restore. Restoring goes through a save, so the
 * record it replaces becomes the new backup. Refused restores are checked to leave the record's
 * bytes as they were.
 */
#include "repository/recovery.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/clock.h"
#include "fixtures.h"
#include "repository/project_store.h"

namespace quesk::repository {
namespace {

using namespace testing;
using records::JobState;
using records::Project;

// Adds helpers for file times and point lists to the temporary folder, because the points are
// found and ordered by time.
class RecoveryTest : public TempFolderTest {
 protected:
  fs::path folder_of(const Project& project) const { return projects_ / project.id.to_string(); }

  void save(const Project& project) {
    const auto saved = save_project_record(projects_, project);
    ASSERT_TRUE(saved.ok()) << saved.error().display();
  }

  // Sets a file's last-modified time to a Unix time in milliseconds.
  static void set_modified(const fs::path& file, std::uint64_t ms) {
    const auto system = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(system));
  }

  // A failed listing is recorded as a test failure and answered with an empty list, so callers can
  // go on without reading a missing value.
  std::vector<RecoveryPoint> points(const core::Uuid& id) {
    auto answer = recovery_points(projects_, id);
    EXPECT_TRUE(answer.ok());
    return answer.ok() ? *answer : std::vector<RecoveryPoint>{};
  }

  // Finds the backup among the points offered. One that is left out, such as a copy of an
  // unfinished run, fails the test and gives 0; backup_file_time serves that case.
  std::uint64_t backup_time(const core::Uuid& id) {
    for (const auto& point : points(id))
      if (point.kind == RecoveryKind::backup) return point.at_ms;
    ADD_FAILURE() << "no backup point";
    return 0;
  }

  // The kept copy's time from its file, whether or not it is offered.
  std::uint64_t backup_file_time(const Project& project) const {
    // The cast drops the part below a millisecond, which matches the precision in which points are
    // asked for.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::file_clock::to_sys(fs::last_write_time(folder_of(project) / "project.json.backup"))
                .time_since_epoch())
            .count());
  }
};

TEST_F(RecoveryTest, PointsAreTheRecordItsKeptCopyAndCheckpointsNewestFirst) {
  auto project = sample_project("one");
  save(project);
  auto listed = points(project.id);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].kind, RecoveryKind::current);

  // Three saves leave "three" as the record, "two" as the backup and "one" as the sole checkpoint,
  // since the last save comes too soon for another.
  project.name = "two";
  project.clips = {sample_clip(1)};
  save(project);
  project.name = "three";
  project.job.state = JobState::failed;
  save(project);
  const auto record = folder_of(project) / "project.json";
  // Times are set after the last save, because a save gives the files new ones. The large round
  // values put the record before the backup, and both before the checkpoint named by the real
  // clock.
  set_modified(record, 3'000'000'000'000);
  set_modified(folder_of(project) / "project.json.backup", 2'000'000'000'000);
  const auto checkpoint = *checkpoint_time(list_checkpoints(folder_of(project) / "checkpoints").at(0));
  // A readable record under any json name counts, timed by its last change; an unreadable one does not,
  // and neither does one that holds what the project already is.
  auto noted = project;
  noted.name = "noted";
  write_text(folder_of(project) / "checkpoints" / "notes.json", pretty(noted));
  write_text(folder_of(project) / "checkpoints" / "same.json", pretty(project));
  // The name "notes" holds no time, so the point's time comes from the file and this value places
  // it last.
  set_modified(folder_of(project) / "checkpoints" / "notes.json", 1'000);
  write_text(folder_of(project) / "checkpoints" / "broken.json", "{");

  listed = points(project.id);
  // The fields are kind, time, name, number of clips and job state. same.json is missing because
  // it equals the record, and broken.json because it cannot be parsed.
  const std::vector<RecoveryPoint> expected = {
      {RecoveryKind::current, 3'000'000'000'000, "three", 1, JobState::failed},
      {RecoveryKind::backup, 2'000'000'000'000, "two", 1, JobState::completed},
      {RecoveryKind::checkpoint, checkpoint, "one", 0, JobState::completed},
      {RecoveryKind::checkpoint, 1'000, "noted", 1, JobState::failed},
  };
  EXPECT_EQ(listed, expected);

  // Pins the JSON keys, their order and the spelling of the enum values, on which a reader of this
  // output depends.
  std::string answer;
  ASSERT_TRUE(json::write_compact(listed[0], answer).ok());
  EXPECT_EQ(answer, R"({"kind":"current","at_ms":3000000000000,"name":"three","clips":1,"job":"failed"})");
  EXPECT_TRUE(points(core::Uuid::generate_v4()).empty()) << "an id without a folder has no points";
}

TEST_F(RecoveryTest, OnlyCopiesOfASettledStateOtherThanNowAreOffered) {
  // A fresh project saved as a run saves it: created, through its stages, to its clips.
  auto project = sample_project("talk");
  project.clips = {};
  // These saves leave a backup and a checkpoint of unfinished stages behind, and the check after
  // the last save shows that neither is offered.
  for (const auto state : {JobState::queued, JobState::validating, JobState::transcribing, JobState::rendering}) {
    project.job.state = state;
    save(project);
  }
  project.job.state = JobState::completed;
  project.clips = {sample_clip(1), sample_clip(2)};
  save(project);
  auto listed = points(project.id);
  ASSERT_EQ(listed.size(), 1u) << "a fresh project has nothing to go back to";
  EXPECT_EQ(listed[0].kind, RecoveryKind::current);

  // Copies of a finished run before, and of one of its stages: only the first is offered.
  auto finished_before = project;
  finished_before.clips = {sample_clip(1)};
  auto mid_run = project;
  mid_run.job.state = JobState::rendering;
  // The names give these copies the times 1,000 and 2,000, older than the copies from the saves,
  // so their place in the list is known.
  write_text(folder_of(project) / "checkpoints" / "1000.json", pretty(finished_before));
  write_text(folder_of(project) / "checkpoints" / "2000.json", pretty(mid_run));
  listed = points(project.id);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].kind, RecoveryKind::checkpoint);
  EXPECT_EQ(listed[1].clips, 1u);
  EXPECT_EQ(listed[1].job, JobState::completed);

  // With the record unreadable, every copy is offered, the unfinished too.
  write_text(folder_of(project) / "project.json", "{");
  listed = points(project.id);
  // Four copies exist: the backup, the checkpoint from the saves and the two written here. More
  // than two shows that the filter for settled states is off.
  EXPECT_GT(listed.size(), 2u);
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const RecoveryPoint& p) { return p.job == JobState::rendering; }));
}

TEST_F(RecoveryTest, ACopyOfAnotherProjectIsNeverOffered) {
  auto project = sample_project("mine");
  save(project);
  project.name = "mine again";
  save(project);
  const auto stranger = sample_project("stranger");
  write_text(folder_of(project) / "checkpoints" / "123.json", pretty(stranger));
  // Both kinds of copy now hold the stranger. The checkpoint made by the second save still holds
  // "mine" and is the one copy left to offer.
  write_text(folder_of(project) / "project.json.backup", pretty(stranger));
  // Dated apart from the saves' own checkpoints, which are named by the millisecond they were made.
  constexpr std::uint64_t backup_at = 1'000'000'000'000;
  fs::last_write_time(folder_of(project) / "project.json.backup",
                      std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(
                          std::chrono::milliseconds(backup_at))));

  const auto listed = points(project.id);
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& point : listed) EXPECT_NE(point.name, "stranger");
  // Not being listed is not enough: asking for either time directly must be refused too, with the
  // same answer as for a time that does not exist.
  for (const auto at : {std::uint64_t{123}, backup_at}) {
    EXPECT_EQ(restore_recovery_point(projects_, project.id, at).error(),
              "no project with the id " + project.id.to_string());
  }
}

TEST_F(RecoveryTest, RestoreSavesTheChosenCopyAndKeepsTheReplacedRecord) {
  auto project = sample_project("original");
  save(project);
  project.name = "edited";
  save(project);
  const auto backup_at = backup_time(project.id);
  // A checkpoint with the same time as the backup loses to it.
  auto other = project;
  other.name = "checkpoint of the same time";
  // Named by the backup's own millisecond, so one time now matches two copies and the restore has
  // to choose.
  write_text(folder_of(project) / "checkpoints" / (std::to_string(backup_at) + ".json"), pretty(other));

  const auto restored = restore_recovery_point(projects_, project.id, backup_at);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->name, "original");
  EXPECT_EQ(load_project(projects_, project.id)->name, "original");
  const auto after = points(project.id);
  const auto backup =
      std::find_if(after.begin(), after.end(), [](const RecoveryPoint& p) { return p.kind == RecoveryKind::backup; });
  ASSERT_NE(backup, after.end());
  EXPECT_EQ(backup->name, "edited") << "the record replaced stays reachable";
  // The comparison is strict, so points with equal times may stand in either order and still count
  // as sorted.
  EXPECT_TRUE(std::is_sorted(after.begin(), after.end(),
                             [](const RecoveryPoint& a, const RecoveryPoint& b) { return a.at_ms > b.at_ms; }));
}

TEST_F(RecoveryTest, RestoreSettlesARunThatTheCopyShowsUnfinished) {
  auto project = sample_project("mid-run");
  project.job.state = JobState::transcribing;
  save(project);
  project.job.state = JobState::completed;
  save(project);
  // The backup shows an unfinished run and is not offered, so its time is taken from the file.
  // Restoring it is still allowed.
  const auto restored = restore_recovery_point(projects_, project.id, backup_file_time(project));
  ASSERT_TRUE(restored.ok()) << restored.error();
  // No process is working on the restored run, so leaving it as transcribing would make the
  // project look busy and block later restores.
  EXPECT_EQ(restored->job.state, JobState::cancelled);
  EXPECT_EQ(restored->job.failure_reason,
            "Interrupted when the app closed. Running it again resumes from the last finished stage.");
  // The settled state has to be in the stored record as well, not just in the value returned.
  EXPECT_EQ(load_project(projects_, project.id).value(), restored.value());
}

// One restore that must be refused: the state of the record, the copy or time asked for, and the
// answer.
struct RefusalCase {
  std::string name;
  JobState current_state;
  bool copy_of_another_project;
  bool ask_for_the_current_time;
  std::string answer;  // "{id}" stands for the project id
};

class RestoreRefusalTest : public RecoveryTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each case starts with a good backup named "kept", so a refusal comes from the case's own
// condition and not from a lack of copies.
TEST_P(RestoreRefusalTest, RefusesAndChangesNothing) {
  const auto& c = GetParam();
  auto project = sample_project("kept");
  save(project);
  project.name = "current";
  project.job.state = c.current_state;
  save(project);
  if (c.copy_of_another_project) {
    const auto stranger = sample_project("another project");
    write_text(folder_of(project) / "checkpoints" / "77.json", pretty(stranger));
  }
  // For the running and queued cases this is a time that could be restored, which leaves the job's
  // state as the sole reason to refuse. The foreign copy is asked for by its name, 77.
  std::uint64_t asked = c.copy_of_another_project ? 77 : backup_time(project.id);
  if (c.ask_for_the_current_time) {
    asked = 4'000'000'000'000;  // a time no kept copy has
    // The record now has exactly the time asked for. It is listed as a point but is not a copy to
    // go back to, so the answer is the one for an unknown time.
    set_modified(folder_of(project) / "project.json", asked);
  }
  const auto before = read_text(folder_of(project) / "project.json");

  const auto restored = restore_recovery_point(projects_, project.id, asked);
  ASSERT_FALSE(restored.ok());
  auto answer = c.answer;
  // The id is generated when the test runs, so the table holds a placeholder of four characters
  // that is replaced here.
  if (const auto at = answer.find("{id}"); at != std::string::npos) answer.replace(at, 4, project.id.to_string());
  EXPECT_EQ(restored.error(), answer);
  EXPECT_EQ(read_text(folder_of(project) / "project.json"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, RestoreRefusalTest,
    ::testing::Values(
        RefusalCase{"WhileRunning", JobState::rendering, false, false, "That project is still running."},
        RefusalCase{"WhileQueued", JobState::queued, false, false, "That project is still running."},
        RefusalCase{"TheCurrentRecordsTime", JobState::completed, false, true, "no project with the id {id}"},
        RefusalCase{"ACopyOfAnotherProject", JobState::completed, true, false, "no project with the id {id}"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecoveryTest, SaveACopyNamedAfterTheProject) {
  // Colons, slashes and marks such as "!" become dashes, and outer spaces are dropped, while
  // accented and Japanese letters stay. "?!/" has nothing usable left and falls back to "project".
  // 300 characters are cut to 200, which leaves room for the time and extension within common file
  // name limits.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Talk: part 1/2", "Talk- part 1-2"},
      {"  Café 東京 ", "Café 東京"},
      {"Hello!", "Hello-"},
      {"?!/", "project"},
      {std::string(300, 'x'), std::string(200, 'x')},
  };
  for (const auto& [name, file_name] : names) {
    const auto project = sample_project(name);
    save(project);
    // Taken before the copy is made, so the time in its name cannot be earlier.
    const auto before = core::now_ms();
    const auto copy = save_recovery_copy(projects_, root_ / "data", project.id);
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_EQ(copy->parent_path(), root_ / "data" / "copies");
    const auto file = copy->filename().string();
    // Has to stop the test on failure, since the positions used below are right just when the name
    // starts this way.
    ASSERT_EQ(file.rfind(file_name + " ", 0), 0u) << file;
    // The 6 is the space plus the five characters of ".json". For "Hello- 1234.json", 16
    // characters long with a name of 6, this takes 16 - 6 - 6 = 4 characters from position 7,
    // which is "1234".
    const auto ms = std::stoull(file.substr(file_name.size() + 1, file.size() - file_name.size() - 6));
    EXPECT_GE(ms, before);
    EXPECT_EQ(file.substr(file.size() - 5), ".json");
    // The export is the record's exact text, so it can be put back as a record unchanged.
    EXPECT_EQ(read_text(*copy), pretty(project));
  }
  const auto missing = core::Uuid::generate_v4();
  EXPECT_EQ(save_recovery_copy(projects_, root_ / "data", missing).error(),
            "no project with the id " + missing.to_string());

  const auto project = sample_project("blocked");
  save(project);
  // A plain file takes the name the folder needs, so creating the folder fails and the error must
  // name that path.
  write_text(root_ / "blocked" / "copies", "a file where the folder should be");
  const auto refused = save_recovery_copy(projects_, root_ / "blocked", project.id);
  EXPECT_EQ(refused.error(), "could not make the folder for the copy " + (root_ / "blocked" / "copies").string() +
                                 ": Not a directory (os error 20)");
}

}  // namespace
}  // namespace quesk::repository
