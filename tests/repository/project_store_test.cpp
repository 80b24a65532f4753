/*
 * Saves, loads, updates and deletes project records in a real temporary folder and compares the
 * resulting bytes, file names and error texts. A save that replaces a readable project.json keeps
 * the old bytes as project.json.backup and, at most every ten minutes, as a time-named file in
 * checkpoints. A load tries the record, then the backup, then the checkpoints, so many tests
 * damage one of these and see which copy answers. The crash tests fork a child that dies by a
 * signal in the middle of a save, and the parent then inspects the same folder. Fixtures share
 * projects_ and root_, and most tests save once before the step they measure, because the kept
 * copies come from replacing an earlier record.
 */
#include "repository/project_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/clock.h"
#include "fixtures.h"

namespace quesk::repository {
namespace {

using namespace testing;
using records::JobState;
using records::Project;

// Gives the tests the paths of a project's files and a save that must succeed. The parameterized
// fixtures below derive from it and add just their case type.
class ProjectStoreTest : public TempFolderTest {
 protected:
  fs::path record_of(const Project& project) const { return project_record_path(projects_, project.id); }
  // Checkpoints sit in a folder beside the record, so the path is derived from the record's path
  // and not built a second time from the id.
  fs::path checkpoints_of(const Project& project) const { return record_of(project).parent_path() / "checkpoints"; }

  // ASSERT_TRUE returns from this helper alone. A failed save marks the test as failed, but the
  // calling test goes on with its next line.
  void save(const Project& project) {
    const auto saved = save_project_record(projects_, project);
    ASSERT_TRUE(saved.ok()) << saved.error().display();
  }
};

TEST_F(ProjectStoreTest, SavesKeepThePreviousRecordAndCheckpointAtMostEveryTenMinutes) {
  auto project = sample_project("first");
  save(project);
  const auto folder = record_of(project).parent_path();
  // A first save replaces nothing, so neither a backup nor a checkpoints folder may appear beside
  // the record.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"project.json"});
  EXPECT_EQ(read_text(record_of(project)), pretty(project));

  // Bytes and time have to be read before the second save, because that save replaces the file
  // they describe.
  const auto first_bytes = read_text(record_of(project));
  const auto first_time = fs::last_write_time(record_of(project));
  project.name = "second";
  save(project);
  EXPECT_EQ(read_text(folder / "project.json.backup"), first_bytes);
  EXPECT_EQ(fs::last_write_time(folder / "project.json.backup"), first_time) << "the copy keeps the time of the file";
  const auto checkpoints = names_in(checkpoints_of(project));
  // The folder held no checkpoint yet, so the first replacement makes one at once. The assertion
  // also protects the checkpoints[0] access that follows.
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_EQ(read_text(checkpoints_of(project) / checkpoints[0]), first_bytes);

  const auto second_bytes = read_text(record_of(project));
  project.name = "third";
  save(project);
  // The backup moves on with each replacement and now holds "second", while the lone checkpoint
  // from moments ago still holds "first".
  EXPECT_EQ(read_text(folder / "project.json.backup"), second_bytes);
  EXPECT_EQ(names_in(checkpoints_of(project)), checkpoints) << "no second checkpoint within ten minutes";
  EXPECT_EQ(load_project(projects_, project.id).value(), project);
}

// A running job's progress is saved without waiting for the disk; the save is otherwise the same.
TEST_F(ProjectStoreTest, APassingSaveStillKeepsThePreviousRecordAndItsCheckpoint) {
  auto project = sample_project("first");
  save(project);
  const auto folder = record_of(project).parent_path();
  const auto first_bytes = read_text(record_of(project));
  const auto first_time = fs::last_write_time(record_of(project));

  // update_project loads the stored record, lets the callback change it and saves the result. An
  // empty Status from the callback means the change is to be saved.
  const auto saved = update_project(
      projects_, project.id,
      [](Project& stored) -> Status {
        stored.job.progress = 0.5;
        return {};
      },
      SaveSync::passing);
  ASSERT_TRUE(saved) << saved.error();
  // The same change is made to the local copy, so that the stored file can be compared with it
  // byte for byte.
  project.job.progress = 0.5;
  EXPECT_EQ(read_text(record_of(project)), pretty(project));
  EXPECT_EQ(read_text(folder / "project.json.backup"), first_bytes);
  EXPECT_EQ(fs::last_write_time(folder / "project.json.backup"), first_time);
  const auto checkpoints = names_in(checkpoints_of(project));
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_EQ(read_text(checkpoints_of(project) / checkpoints[0]), first_bytes);
  for (const auto& name : names_in(folder)) EXPECT_FALSE(name.ends_with(".partial")) << name;
}

// One starting state of the checkpoints folder and what a single save must do to it. Times are
// computed from the clock inside the test, since a fixed "one minute old" name would age.
struct CheckpointCase {
  std::string name;
  // The entries of checkpoints before the save, given the clock.
  std::function<std::vector<std::string>(std::uint64_t now)> present;
  // Whether the save is expected to add a checkpoint of its own.
  bool makes_one;
  // Names out of present that the save must delete; the others in present must survive.
  std::vector<std::string> removed;
};

class CheckpointTest : public ProjectStoreTest, public ::testing::WithParamInterface<CheckpointCase> {};

// The first save creates the record without a checkpoint, so the folder contains just the case's
// files when the second save decides what to make and prune.
TEST_P(CheckpointTest, MakesAndPrunesCheckpointsByTheirNames) {
  const auto& c = GetParam();
  auto project = sample_project("record");
  save(project);
  // Read before the save under test, so that a checkpoint it makes must carry this time or a later
  // one.
  const std::uint64_t now = core::now_ms();
  const auto present = c.present(now);
  // The content is no project record. Age and pruning are therefore judged by the file names, not
  // by what the files hold.
  for (const auto& name : present) write_text(checkpoints_of(project) / name, "{}");

  project.name = "changed";
  save(project);

  const auto after = names_in(checkpoints_of(project));
  // What is there afterwards but was not there before must have been made by the save.
  std::vector<std::string> made;
  for (const auto& name : after)
    if (std::find(present.begin(), present.end(), name) == present.end()) made.push_back(name);
  EXPECT_EQ(made.size(), c.makes_one ? 1u : 0u);
  if (!made.empty()) {
    EXPECT_GE(*checkpoint_time(made[0]), now);
  }
  // Checks both directions: a name listed in removed has to be gone, and a name not listed has to
  // be still there.
  for (const auto& name : present) {
    const bool removed = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
    EXPECT_EQ(std::find(after.begin(), after.end(), name) == after.end(), removed) << name;
  }
}

// Builds the file name that stands for a time in milliseconds, for example 5 becomes "5.json".
std::string at(std::uint64_t ms) { return std::to_string(ms) + ".json"; }

// The interval is ten minutes, so a newest checkpoint 660,000 ms (eleven minutes) old lets the
// save make another and one 60,000 ms (one minute) old does not. A name one hour ahead of the
// clock also holds a new one back; an unsigned subtraction of the later time from the earlier
// would wrap to a huge age and wrongly allow it.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckpointTest,
    ::testing::Values(
        CheckpointCase{"NewestElevenMinutesOld", [](auto now) { return std::vector{at(now - 660'000)}; }, true, {}},
        CheckpointCase{"NewestOneMinuteOld", [](auto now) { return std::vector{at(now - 60'000)}; }, false, {}},
        CheckpointCase{"NewestLaterThanTheClock", [](auto now) { return std::vector{at(now + 3'600'000)}; }, false, {}},
        CheckpointCase{"FivePresentOldestGoes",
                       [](auto) {
                         // These are times just after the Unix epoch, so a new checkpoint is due.
                         // It makes six, and 1.json goes to bring the count back to five. The
                         // names are out of order so that the oldest is found by its number and
                         // not by its position.
                         return std::vector<std::string>{"5.json", "1.json", "2.json", "3.json", "4.json"};
                       },
                       true,
                       {"1.json"}},
        CheckpointCase{"OtherNamesIgnoredAndKept",
                       [](auto) {
                         // None of these names gives a time, so the folder counts as having no
                         // newest checkpoint and one is made. They are not pruned either, which
                         // leaves a user's own files alone.
                         return std::vector<std::string>{"abc.json", "123.JSON", "notes.txt", ".json"};
                       },
                       true,
                       {}},
        CheckpointCase{"PlusSignCounts", [](auto now) { return std::vector{"+" + at(now - 60'000)}; }, false, {}}),
    [](const auto& info) { return info.param.name; });

// Fixes which file names count as a time, since the making, pruning and loading of checkpoints
// depend on it.
TEST(CheckpointTimeTest, ReadsOnlyDecimalJsonNames) {
  // One leading plus and leading zeros are accepted, so 0042 reads as 42. The largest 64-bit value
  // is still a time, while one more gives no time instead of wrapping to 0. A minus, a second
  // plus, a bare plus, an inner dot, an upper-case extension and a missing extension are all
  // refused.
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
      {"123.json", 123},
      {"+5.json", 5},
      {"0042.json", 42},
      {"18446744073709551615.json", UINT64_MAX},
      {"18446744073709551616.json", std::nullopt},
      {"abc.json", std::nullopt},
      {"123.JSON", std::nullopt},
      {".json", std::nullopt},
      {"-5.json", std::nullopt},
      {"++5.json", std::nullopt},
      {"+.json", std::nullopt},
      {"1.2.json", std::nullopt},
      {"12", std::nullopt},
  };
  // The folder is arbitrary: the expected answer depends on the last part of the path.
  for (const auto& [name, time] : cases) EXPECT_EQ(checkpoint_time(fs::path("/x") / name), time) << name;
}

TEST_F(ProjectStoreTest, SaveKilledWhileWritingLeavesThePreviousRecordReadable) {
  auto project = sample_project("before");
  save(project);
  auto next = project;
  // 256 KiB of name pushes the new record well past the child's 64 KiB file size limit. The old
  // record is small, so a copy of it stays under the limit and the signal strikes while the new
  // one is written.
  next.name = std::string(256 * 1024, 'x');

  // The limit stays with the process that sets it, so the save runs in a child and the test itself
  // can go on writing files.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past the file size limit makes the kernel stop the process with
    // SIGXFSZ: a real crash halfway through project.json.partial.
    const rlimit file_size{64 * 1024, 64 * 1024};
    // SIGXFSZ dumps core by default. A core limit of zero keeps the expected crash from leaving a
    // core file behind.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setrlimit(RLIMIT_FSIZE, &file_size);
    (void)save_project_record(projects_, next);
    ::_exit(0);
  }
  // A child that finished its save would exit with 0 and fail the next check, so the test cannot
  // pass without a real crash.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

  const auto partial = record_of(project).parent_path() / "project.json.partial";
  ASSERT_TRUE(fs::exists(partial));
  // The kernel lets the file grow exactly to the limit, so 65,536 bytes show that the process died
  // inside this file and not before or after it.
  EXPECT_EQ(fs::file_size(partial), 64u * 1024);
  // The old record is still in place, and the unfinished file beside it does not disturb the load.
  EXPECT_EQ(load_project(projects_, project.id).value(), project);

  // A leftover partial file must not block the next save, and it must be gone once that save is
  // done.
  project.name = "after";
  save(project);
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(load_project(projects_, project.id).value(), project);
}

TEST_F(ProjectStoreTest, UnreadableRecordFallsBackToTheBackupThenTheNewestCheckpointOnly) {
  const auto backup = sample_project("from the backup");
  auto older = backup;
  older.name = "older checkpoint";
  auto newest = backup;
  newest.name = "newest checkpoint";
  const auto record = record_of(backup);
  // The first 40 characters of the record stop inside the JSON object, so the text cannot be
  // parsed.
  const std::string truncated = pretty(backup).substr(0, 40);
  write_text(record, truncated);
  write_text(record.parent_path() / "project.json.backup", pretty(backup));
  write_text(checkpoints_of(backup) / "100.json", pretty(older));
  write_text(checkpoints_of(backup) / "200.json", pretty(newest));

  ::testing::internal::CaptureStdout();
  // The log lines go to standard output, which is captured around the load alone so that just its
  // messages are searched.
  const auto from_backup = load_project(projects_, backup.id);
  const auto log = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(from_backup.ok()) << from_backup.error().display();
  EXPECT_EQ(from_backup->name, "from the backup");
  EXPECT_NE(log.find("the project record could not be read, so a kept copy was opened instead"), std::string::npos);
  EXPECT_NE(log.find("spare=" + (record.parent_path() / "project.json.backup").string()), std::string::npos) << log;

  // With the record and the backup both broken, the search reaches the checkpoints and takes
  // 200.json, the one with the higher time.
  write_text(record.parent_path() / "project.json.backup", "not json");
  EXPECT_EQ(load_project(projects_, backup.id)->name, "newest checkpoint");

  // 100.json is still good, yet the load must fail: a newest checkpoint that cannot be read ends
  // the search and does not lead on to an older one.
  write_text(checkpoints_of(backup) / "200.json", "");
  const auto none = load_project(projects_, backup.id);
  ASSERT_FALSE(none.ok()) << "older checkpoints are not tried";
  EXPECT_EQ(none.error().kind, ProjectStoreError::Kind::Corrupt);
  // rfind with position 0 matches at the start alone, so this is a prefix check. The parser's own
  // words after the prefix are left open.
  EXPECT_EQ(none.error().display().rfind("the record at " + record.string() + " could not be read: ", 0), 0u)
      << none.error().display();
}

// One arrangement in which project B's record lies in places where A's record or its copies
// belong.
struct ForeignCopyCase {
  std::string name;
  // Puts files into A's folder, given A's and B's records and A's record path.
  std::function<void(const Project& a, const Project& b, const fs::path& record)> place;
  std::optional<std::string> opened;  // the name of A's copy that loads; none when none does
};

class ForeignCopyTest : public ProjectStoreTest, public ::testing::WithParamInterface<ForeignCopyCase> {};

// A copy counts for a project by the id inside it, not by the folder it lies in. Otherwise a
// misplaced file would open B under A's id, and a later save could write to the wrong project.
TEST_P(ForeignCopyTest, ACopyOfAnotherProjectIsNeverReadAsThisOne) {
  const auto& c = GetParam();
  const auto a = sample_project("a");
  const auto b = sample_project("b");
  // B also gets its own proper record, which the last check uses to see that loading A left it
  // alone.
  save(b);
  const auto record = record_of(a);
  c.place(a, b, record);

  ::testing::internal::CaptureStdout();
  const auto loaded = load_project(projects_, a.id);
  const auto log = ::testing::internal::GetCapturedStdout();

  EXPECT_NE(log.find("a copy in a project's folder holds another project and was passed over"), std::string::npos);
  EXPECT_NE(log.find("project=" + b.id.to_string()), std::string::npos) << log;
  if (c.opened) {
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    EXPECT_EQ(loaded->id, a.id);
    EXPECT_EQ(loaded->name, *c.opened);
  } else {
    ASSERT_FALSE(loaded.ok());
    // When no copy is left, the error describes the record itself and names the project found in
    // it, not the last copy tried.
    EXPECT_EQ(loaded.error().display(),
              "the record at " + record.string() + " could not be read: it holds the project " + b.id.to_string());
  }
  EXPECT_EQ(load_project(projects_, b.id).value(), b) << "B's own record is untouched";
}

// Takes the project by value, so the caller's object keeps its name and the id stays the same in
// the copy.
Project named(Project project, std::string name) {
  project.name = std::move(name);
  return project;
}

INSTANTIATE_TEST_SUITE_P(
    Places, ForeignCopyTest,
    ::testing::Values(
        ForeignCopyCase{"RecordThenBackup",
                        [](const Project& a, const Project& b, const fs::path& record) {
                          // The record parses perfectly well here and is turned down for its id
                          // alone, after which the backup with A's id opens.
                          write_text(record, pretty(b));
                          write_text(record.parent_path() / "project.json.backup", pretty(named(a, "backup")));
                        },
                        "backup"},
        ForeignCopyCase{"BackupThenCheckpoint",
                        [](const Project& a, const Project& b, const fs::path& record) {
                          // A lone brace is unreadable, which sends the load to the backup. That
                          // holds B, so the checkpoint is next.
                          write_text(record, "{");
                          write_text(record.parent_path() / "project.json.backup", pretty(b));
                          write_text(record.parent_path() / "checkpoints" / "100.json", pretty(named(a, "checkpoint")));
                        },
                        "checkpoint"},
        ForeignCopyCase{"NewestCheckpointThenTheNewestOfThisProject",
                        [](const Project& a, const Project& b, const fs::path& record) {
                          write_text(record, "{");
                          write_text(record.parent_path() / "checkpoints" / "100.json", pretty(named(a, "oldest")));
                          write_text(record.parent_path() / "checkpoints" / "200.json", pretty(named(a, "older")));
                          // 300.json is newest but belongs to B, so it is passed over and 200.json
                          // opens, not 100.json. A foreign checkpoint differs in this from an
                          // unreadable one, which ends the search.
                          write_text(record.parent_path() / "checkpoints" / "300.json", pretty(b));
                        },
                        "older"},
        ForeignCopyCase{"EveryCopy",
                        [](const Project&, const Project& b, const fs::path& record) {
                          write_text(record, pretty(b));
                          write_text(record.parent_path() / "project.json.backup", pretty(b));
                          write_text(record.parent_path() / "checkpoints" / "100.json", pretty(b));
                        },
                        std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProjectStoreTest, AProjectFolderThatIsALinkIsNeverWrittenThrough) {
  const auto a = sample_project("a");
  const auto b = sample_project("b");
  save(b);
  // The folder name for A now leads into B's folder. Saving B first also created the parent folder
  // that the link needs.
  fs::create_directory_symlink(record_of(b).parent_path(), record_of(a).parent_path());

  EXPECT_FALSE(load_project(projects_, a.id).ok());
  // The save has to stop at the directory step. Following the link would replace B's project.json
  // with A's record.
  const auto saved = save_project_record(projects_, a);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().display(), "could not create the project directory " + record_of(a).parent_path().string() +
                                         ": Not a directory (os error 20)");
  // No backup, checkpoint or partial file may have reached B's folder either.
  EXPECT_EQ(names_in(record_of(b).parent_path()), std::vector<std::string>{"project.json"});
  EXPECT_EQ(load_project(projects_, b.id).value(), b);
}

// Runs `save` in a child process that ends by a signal: its own, or SIGKILL
// after `kill_after` when one is given.
void crash_while(const std::function<void()>& save, std::optional<std::chrono::microseconds> kill_after) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // If this returns, the child leaves with status 0, which the signal check in the parent
    // reports as a failure. _exit also keeps the child from running the rest of the test program
    // or its exit handlers.
    save();
    ::_exit(0);
  }
  // Without a delay the save must bring about its own signal. One that loops forever would leave
  // waitpid waiting forever.
  if (kill_after) {
    std::this_thread::sleep_for(*kill_after);
    ::kill(child, SIGKILL);
  }
  // Waiting collects the child and makes sure it has stopped writing before the caller looks at
  // the files.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
}

TEST_F(ProjectStoreTest, SavesKilledAtAnyMomentLeaveTheRecordAndItsKeptCopyReadable) {
  auto project = sample_project("v");
  // The record has to be larger than the 64 KiB limit set below, because here even the copy of the
  // old record must run into it.
  project.name = std::string(256 * 1024, 'v');
  save(project);
  // The second save creates the backup, so both files exist before the first crash.
  save(project);
  const auto folder = record_of(project).parent_path();
  // Reads the two files directly. load_project would fall back to another copy and so hide a
  // damaged record.
  const auto both_read = [&](const std::string& trial) {
    const auto loaded = read_record_at(record_of(project));
    ASSERT_TRUE(loaded.ok()) << trial << ": " << loaded.error().display();
    const auto kept = read_record_at(folder / "project.json.backup");
    ASSERT_TRUE(kept.ok()) << trial << ": " << kept.error().display();
  };

  // Writing past the file size limit stops the process with SIGXFSZ inside
  // the first write of the save: the copy of the record it replaces.
  crash_while(
      [&] {
        // The record being replaced already exceeds 64 KiB, so the child stops earlier than in the
        // small-record test above: in the backup's partial file, before the new record is begun.
        const rlimit file_size{64 * 1024, 64 * 1024};
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setrlimit(RLIMIT_FSIZE, &file_size);
        (void)save_project_record(projects_, project);
      },
      std::nullopt);
  both_read("cut inside the kept copy");
  EXPECT_TRUE(fs::exists(folder / "project.json.backup.partial"));

  // A fixed seed repeats the same list of delays on each run with the same C library, though the
  // exact point of each kill still depends on scheduling.
  std::srand(12);
  for (int trial = 0; trial < 100; ++trial) {
    crash_while(
        [&] {
          // Synced and passing saves in turn: a process that dies leaves either kind whole.
          for (std::uint64_t round = 0;; ++round) {
            (void)update_project(
                projects_, project.id,
                [&](Project& stored) -> Status {
                  // Gives successive rounds different content, so the child is replacing one
                  // record with another for as long as it lives.
                  stored.job.processing_ms = round;
                  return {};
                },
                round % 2 ? SaveSync::passing : SaveSync::synced);
          }
        },
        std::chrono::microseconds(1'000 + std::rand() % 30'000));
    both_read("trial " + std::to_string(trial));
  }

  // Side files a crash left behind go with the next save.
  write_text(folder / "project.json.backup.partial", "half");
  write_text(folder / "checkpoints" / "1.json.partial", "half");
  save(project);
  // Both folders are looked at, since partial files can be left beside the record and beside the
  // checkpoints.
  for (const auto& place : {folder, folder / "checkpoints"}) {
    for (const auto& name : names_in(place)) EXPECT_FALSE(name.ends_with(".partial")) << name;
  }
}

// Two projects can name the same job folder. Deleting one must then spare the folder, or the other
// would lose its working files.
TEST_F(ProjectStoreTest, AWorkFolderAnotherRecordNamesIsLeftInPlace) {
  const auto jobs = root_ / "jobs";
  auto doomed = sample_project("deleted");
  doomed.job.working_directory = jobs / doomed.job.engine_job_id.to_string();
  auto other = sample_project("other");
  // The job id is shared as well, so the folder passes as either project's own. The other record's
  // claim is what keeps it.
  other.job.engine_job_id = doomed.job.engine_job_id;
  other.job.working_directory = doomed.job.working_directory;
  save(doomed);
  save(other);
  write_text(doomed.job.working_directory / "proxy.mp4", "proxy");

  ASSERT_TRUE(remove_project_folder(projects_, doomed, jobs, root_ / "sources").ok());
  EXPECT_TRUE(fs::exists(doomed.job.working_directory / "proxy.mp4"));
  // Sparing the work folder does not stop the deletion: the project's record folder still goes.
  EXPECT_FALSE(fs::exists(record_of(doomed).parent_path()));
  EXPECT_EQ(load_project(projects_, other.id).value(), other);
}

TEST_F(ProjectStoreTest, AnUnreadableRecordNeverReplacesTheKeptCopies) {
  const auto kept = sample_project("kept");
  const auto record = record_of(kept);
  // The files are written by hand because a normal save would not leave a good backup beside a
  // broken record.
  write_text(record.parent_path() / "project.json.backup", pretty(kept));
  write_text(record, "{\"id\": ");

  auto project = kept;
  project.name = "saved over the broken one";
  // The save replaces the broken record but must not copy it over the backup, which at this moment
  // is the last readable version.
  save(project);
  EXPECT_EQ(read_text(record.parent_path() / "project.json.backup"), pretty(kept));
  // No checkpoint may be made from it either, since it would become the newest one and end a later
  // search.
  EXPECT_FALSE(fs::exists(checkpoints_of(project)));
  EXPECT_EQ(load_project(projects_, project.id).value(), project);
}

TEST_F(ProjectStoreTest, ARecordThatIsAFolderIsNotFoundAndCannotBeReplaced) {
  const auto project = sample_project("folder");
  const auto record = record_of(project);
  // A directory takes the place of project.json itself, which lets the project folder be created
  // but makes the final rename fail.
  fs::create_directories(record);

  const auto loaded = load_project(projects_, project.id);
  ASSERT_FALSE(loaded.ok());
  // A folder in the record's place gives the same answer as an unknown id, not the Corrupt kind
  // given for an unreadable file.
  EXPECT_EQ(loaded.error().display(), "no project with the id " + project.id.to_string());
  EXPECT_EQ(load_project(projects_, core::Uuid::generate_v4()).error().kind, ProjectStoreError::Kind::NotFound);

  const auto saved = save_project_record(projects_, project);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().display(),
            "could not move the record into place " + record.string() + ": Is a directory (os error 21)");
  // The one remaining entry is the directory made above, so the failed save has cleaned up after
  // itself.
  EXPECT_EQ(names_in(record.parent_path()), std::vector<std::string>{"project.json"}) << "the partial file is removed";
}

// An update reads, changes and writes back. If two threads could read the same version, the later
// write would drop the earlier change and the totals below would fall short.
TEST_F(ProjectStoreTest, SixteenThreadsUpdatingOneProjectLoseNoChange) {
  const auto project = sample_project("counter");
  save(project);
  constexpr int threads = 16;
  constexpr int rounds = 4;
  std::vector<std::thread> workers;
  // The workers share this counter, so it is atomic. They count failures, and the assertion is
  // made after the join.
  std::atomic<int> failures = 0;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it. The captures by reference stay
    // valid since the threads are joined before those variables go away.
    workers.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round) {
        const auto updated = update_project(projects_, project.id, [&](Project& p) {
          p.job.processing_ms += 1;
          // Gives each clip a number of its own from 0 to 63; thread 3 in round 2 adds 3 * 4 + 2 =
          // 14.
          p.clips.push_back(sample_clip(static_cast<std::uint64_t>(t * rounds + round)));
          return Status{};
        });
        if (!updated) ++failures;
      }
    });
  }
  for (auto& worker : workers) worker.join();

  EXPECT_EQ(failures, 0);
  const auto final = load_project(projects_, project.id);
  ASSERT_TRUE(final.ok());
  // 16 threads with 4 rounds make 64 updates. The sum shows that no increment was lost and the
  // clip count shows the same for appended items.
  EXPECT_EQ(final->job.processing_ms, static_cast<std::uint64_t>(threads * rounds));
  EXPECT_EQ(final->clips.size(), static_cast<std::size_t>(threads * rounds));
  EXPECT_FALSE(fs::exists(record_of(project).parent_path() / "project.json.partial"));
}

TEST_F(ProjectStoreTest, UpdateAnswersARefusalAndAMissingProjectWithoutWriting) {
  const auto project = sample_project("unchanged");
  save(project);
  const auto before = read_text(record_of(project));

  // The callback changes the project before it refuses, so this also proves that a refused change
  // is dropped and not saved.
  const auto refused = update_project(projects_, project.id, [](Project& p) {
    p.name = "changed";
    return Status(Error{"Not now."});
  });
  EXPECT_EQ(refused.error(), "Not now.");
  EXPECT_EQ(read_text(record_of(project)), before);

  const auto missing = core::Uuid::generate_v4();
  const auto absent = update_project(projects_, missing, [](Project&) { return Status{}; });
  EXPECT_EQ(absent.error(), "no project with the id " + missing.to_string());
  // Asking for an unknown id must not create a folder for it, which would look like a project
  // without a record.
  EXPECT_FALSE(fs::exists(projects_ / missing.to_string()));
}

// One working_directory a record might name, with the decision whether deleting the project may
// remove that folder.
struct WorkFolderCase {
  std::string name;
  // The job's working_directory, given the test folder and the engine job id.
  std::function<fs::path(const fs::path& root, const std::string& job_id)> working_directory;
  bool removed;
  // The default reads removed, which is declared before it and so already set. A case that gives
  // three values expects a warning exactly when the folder stays.
  bool warned = !removed;
};

class RemoveProjectTest : public ProjectStoreTest, public ::testing::WithParamInterface<WorkFolderCase> {};

// The record's path alone is not enough to delete a folder. It has to be the job's own folder
// below the given jobs folder, since a wrong path could otherwise wipe unrelated files.
TEST_P(RemoveProjectTest, RemovesOnlyTheJobsOwnWorkFolder) {
  const auto& c = GetParam();
  auto project = sample_project("to delete");
  const auto job_id = project.job.engine_job_id.to_string();
  // Runs before the files are written, because one case builds real folders and a link here.
  const auto work = c.working_directory(root_, job_id);
  project.job.working_directory = work;
  const auto clip_file = root_ / "exports" / "clip.mp4";
  write_text(clip_file, "video");
  project.clips = {sample_clip(1)};
  project.clips[0].path = clip_file;
  save(project);
  const auto sources = root_ / "sources";
  write_text(sources / project.id.to_string() / "source.mp4", "source");
  // This file lies in jobs/<id> whatever the record names, so its presence afterwards tells
  // whether that folder was removed.
  write_text(root_ / "jobs" / job_id / "proxy.mp4", "proxy");
  // A folder with the right id under the wrong parent. It must survive in each case, including the
  // one whose record names it.
  write_text(root_ / "elsewhere" / job_id / "keep.txt", "keep");

  ::testing::internal::CaptureStdout();
  const auto removed = remove_project_folder(projects_, project, root_ / "jobs", sources);
  const auto log = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(removed.ok()) << removed.error().display();
  EXPECT_FALSE(fs::exists(projects_ / project.id.to_string()));
  EXPECT_FALSE(fs::exists(sources / project.id.to_string()));
  EXPECT_EQ(fs::exists(root_ / "jobs" / job_id / "proxy.mp4"), !c.removed);
  EXPECT_TRUE(fs::exists(root_ / "elsewhere" / job_id / "keep.txt"));
  EXPECT_TRUE(fs::exists(clip_file)) << "clip files are never deleted";
  EXPECT_NE(log.find("a clip outlived the project it belonged to and was left in place"), std::string::npos);
  EXPECT_EQ(log.find("a work folder that is not the job's own was left in place") != std::string::npos, c.warned);
  // Deleting again must succeed, so that a deletion which was cut short can simply be repeated.
  EXPECT_TRUE(remove_project_folder(projects_, project, root_ / "jobs", sources).ok())
      << "a folder already gone counts as removed";
}

// Just the exact path root/jobs/<id> is accepted. The path with ".." and the link both lead to
// that same folder and are still refused, so the spelling of the path counts as well as its
// target. Naming the jobs folder itself would take every other job's files along.
INSTANTIATE_TEST_SUITE_P(
    Decisions, RemoveProjectTest,
    ::testing::Values(
        WorkFolderCase{"OwnJobFolder", [](const auto& root, const auto& id) { return root / "jobs" / id; }, true},
        WorkFolderCase{"ParentNotNamedJobs", [](const auto& root, const auto& id) { return root / "elsewhere" / id; },
                       false},
        WorkFolderCase{"AnotherFolderNamedJobs",
                       [](const auto& root, const auto& id) { return root / "elsewhere" / "jobs" / id; }, false},
        WorkFolderCase{
            "AnotherJobsId",
            [](const auto& root, const auto&) { return root / "jobs" / core::Uuid::generate_v4().to_string(); }, false},
        WorkFolderCase{"ParentOfJobs", [](const auto& root, const auto&) { return root / "jobs"; }, false},
        WorkFolderCase{"Relative", [](const auto&, const auto& id) { return fs::path("jobs") / id; }, false},
        WorkFolderCase{"DotDotInside",
                       [](const auto& root, const auto& id) { return root / "jobs" / ".." / "jobs" / id; }, false},
        WorkFolderCase{"LinkToTheFolder",
                       [](const auto& root, const auto& id) {
                         // jobs/<id> stays a real folder; the record names a link to it.
                         fs::create_directories(root / "links" / "jobs");
                         fs::create_directories(root / "jobs" / id);
                         fs::create_directory_symlink(root / "jobs" / id, root / "links" / "jobs" / id);
                         return root / "links" / "jobs" / id;
                       },
                       false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProjectStoreTest, IdleClipCheck) {
  const fs::path jobs = root_ / "jobs";
  auto project = sample_project("clips");
  project.job.working_directory = jobs / project.job.engine_job_id.to_string();
  const fs::path own = project.job.working_directory / "clips" / "clip-2.json";
  write_text(own, "{}");
  // Number 2 occurs twice. The second entry's document is not on disk, and the answer expected for
  // 2 is the first entry's document.
  project.clips = {sample_clip(1), sample_clip(2), sample_clip(2)};
  project.clips[1].spec_path = own;
  project.clips[2].spec_path = project.job.working_directory / "clips" / "later-2.json";
  const std::string none_ranked_1 = "There is no clip ranked 1 to edit in this project.";
  const std::string none_ranked_7 = "There is no clip ranked 7 to edit in this project.";

  // The last field is a path on success and an error text otherwise. Both running states refuse
  // although clip 2 has a document, while failed and cancelled jobs count as idle. Clip 1 is in
  // the list but has no document of its own set here, and it gets the same kind of answer as 7,
  // which is not in the list at all.
  const std::vector<std::tuple<JobState, std::uint64_t, std::string>> cases = {
      {JobState::rendering, 2, "That project is still running."},
      {JobState::queued, 2, "That project is still running."},
      {JobState::failed, 2, own.string()},
      {JobState::cancelled, 2, own.string()},
      {JobState::completed, 1, none_ranked_1},
      {JobState::completed, 7, none_ranked_7},
  };
  for (const auto& [state, rank, answer] : cases) {
    project.job.state = state;
    // The lookup takes an id and reads the stored record, so the new state has to be saved before
    // it is asked.
    save(project);
    const auto found = find_idle_project_clip(projects_, project.id, rank, jobs);
    EXPECT_EQ(found ? found->string() : found.error(), answer) << records::enum_names(state)[int(state)] << " " << rank;
  }
  const auto missing = core::Uuid::generate_v4();
  EXPECT_EQ(find_idle_project_clip(projects_, missing, 1, jobs).error(),
            "no project with the id " + missing.to_string());
}

// A hand-written record cannot have a document outside the job's own work folder edited.
TEST_F(ProjectStoreTest, OnlyADocumentInsideTheJobsOwnWorkFolderIsTheClips) {
  const fs::path jobs = root_ / "jobs";
  auto project = sample_project("clips");
  const fs::path work = jobs / project.job.engine_job_id.to_string();
  const fs::path outside = root_ / "documents" / "plan.json";
  write_text(work / "clips" / "own.json", "{}");
  write_text(outside, "{}");
  // The link lies inside the work folder but its target does not, so checking the path's text
  // alone would let it through.
  fs::create_symlink(outside, work / "clips" / "link.json");
  write_text(jobs / "other" / "clips" / "c.json", "{}");
  // Opening a pipe for reading can wait forever for a writer, so the check must turn it down
  // without blocking.
  ASSERT_EQ(::mkfifo((work / "clips" / "pipe.json").c_str(), 0600), 0);
  write_text(work / "clips" / "huge.json", "");
  // 2 << 30 bytes are 2 GiB, a size the check has to refuse.
  fs::resize_file(work / "clips" / "huge.json", std::uintmax_t{2} << 30);  // sparse: nothing is written

  // One pair of work folder and document path, with whether the document is accepted as the
  // clip's.
  struct Case {
    const char* name;
    fs::path working_directory;
    fs::path document;
    bool own;
  };
  // The climbing path goes from clips up to the work folder, to jobs and to the root, then down to
  // documents/plan.json. That file exists, so the refusal is not due to a missing file. The last
  // two rows name a document inside the stated work folder, but that folder is not jobs/<engine
  // job id>.
  const Case cases[] = {
      {"its own", work, work / "clips" / "own.json", true},
      {"outside", work, outside, false},
      {"climbing out", work, work / "clips" / ".." / ".." / ".." / "documents" / "plan.json", false},
      {"a link out", work, work / "clips" / "link.json", false},
      {"relative", work, "clips/own.json", false},
      {"not yet written", work, work / "clips" / "gone.json", false},
      {"a pipe", work, work / "clips" / "pipe.json", false},
      {"larger than any document", work, work / "clips" / "huge.json", false},
      {"in a work folder not its own", jobs / "other", jobs / "other" / "clips" / "c.json", false},
      {"in a folder outside the jobs", root_ / "documents", outside, false},
  };
  // The job is passed in directly, so nothing needs saving between the rows.
  for (const auto& c : cases) {
    project.job.working_directory = c.working_directory;
    const auto found = own_clip_document(project.job, c.document, jobs);
    EXPECT_EQ(found.has_value(), c.own) << c.name;
  }
}

}  // namespace
}  // namespace quesk::repository
