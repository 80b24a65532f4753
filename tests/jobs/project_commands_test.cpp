// The project commands on real records: creation rules, retry, verdicts,
// uploads, the source on disk, media removal, queued rows and transcripts.

#include "jobs/project_commands.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/clock.h"
#include "core/files.h"
#include "engine/probe.h"
#include "job_fixture.h"
#include "jobs/run_options.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"

namespace quesk::jobs::test {
namespace {

namespace fs = std::filesystem;
using records::JobState;

// Calls the commands directly on a real library folder. No test here starts the worker, so what is
// queued stays queued and a record changes only through the commands or the helpers below.
class ProjectCommands : public JobsTest {
 protected:
  // A record saved straight to the store, in the given state.
  records::Project plant(JobState state) {
    auto project = new_project_record("planted", engine_test::media().talk, quick_options(1),
                                      context->paths.engine.tools.jobs_dir);
    // The state is set by hand and the record goes straight to the store, so planting a project
    // puts nothing in the queue, not even when the state is queued.
    project.job.state = state;
    EXPECT_TRUE(repository::save_project_record(context->paths.library_root, project).ok());
    return project;
  }
  // A failed save ends this helper but not the test that called it, because ASSERT_TRUE returns
  // only from the function it stands in.
  void save(const records::Project& project) {
    ASSERT_TRUE(repository::save_project_record(context->paths.library_root, project).ok());
  }
};

TEST_F(ProjectCommands, CreatingNamesTheProjectAndQueuesIt) {
  const fs::path folder = root / "sources";
  fs::create_directories(folder);
  fs::copy_file(engine_test::media().talk, folder / "talk.final.mp4");
  fs::copy_file(engine_test::media().talk, folder / ".hidden");  // a name whose only dot comes first
  struct Case {
    std::string name;
    fs::path file;
    std::string expected;
  };
  // A name of blanks counts as none, and the file name without its last extension is used:
  // "talk.final.mp4" gives "talk.final". Blanks and tabs around a given name are cut off. For
  // ".hidden" the leading dot starts no extension, so the name stays whole instead of becoming
  // empty.
  const Case cases[] = {
      {"   ", folder / "talk.final.mp4", "talk.final"},
      {"  My talk \t", folder / "talk.final.mp4", "My talk"},
      {"", folder / ".hidden", ".hidden"},
  };
  for (const auto& c : cases) {
    auto project = create_project(*context, c.name, c.file.string(), std::nullopt);
    ASSERT_TRUE(project.ok()) << project.error();
    EXPECT_EQ(project->name, c.expected);
    EXPECT_EQ(project->source_filename, c.file.filename().string());
    // No options were passed, so these are the defaults that creation fills in.
    EXPECT_EQ(project->options.preset, "podcast");
    EXPECT_FALSE(project->options.describe_clips);
    // The project and its engine job have separate ids. The work folder is named after the job's
    // id, so code that looks for it must not use the project's.
    EXPECT_NE(project->id, project->job.engine_job_id);
    EXPECT_EQ(project->job.working_directory,
              context->paths.engine.tools.jobs_dir / project->job.engine_job_id.to_string());
    // What the command returns has to equal what it stored, field for field.
    EXPECT_EQ(load(project->id), *project);
  }
  // Two of the three projects use the same video. Creation does not merge them, and each gets its
  // own place in the queue.
  EXPECT_EQ(queue.waiting().size(), 3u);
}

TEST_F(ProjectCommands, CreatingRefusesWithoutMakingAnything) {
  auto cloud = quick_options(1);
  cloud.prompt = "";
  auto no_clip = quick_options(0);
  struct Case {
    std::string path;
    std::optional<records::JobOptions> options;
    std::string error;
  };
  // The table only holds paths. The text file and the link to it are made below, before the loop
  // reads them. A folder gets the same sentence as a missing file, while a device such as
  // /dev/null gets the one for things that are not files.
  const Case cases[] = {
      {(root / "missing.mp4").string(), std::nullopt, "There is no file at " + (root / "missing.mp4").string() + "."},
      {root.string(), std::nullopt, "There is no file at " + root.string() + "."},
      {engine_test::media().talk.string(), cloud, "Cloud options are unavailable in Offline Edition."},
      {engine_test::media().talk.string(), no_clip, "Choose at least one clip."},
      // What the imports refuse, with their sentences, whatever its name says.
      {(root / "notes.txt").string(), std::nullopt, engine::not_a_video_text},
      {(root / "notes.mp4").string(), std::nullopt, engine::not_a_video_text},
      {"/dev/null", std::nullopt, engine::unfit_file_sentence(core::UnfitFile::not_a_file)},
  };
  std::ofstream(root / "notes.txt") << "words";
  // The link has a video's extension but leads to plain text, so a check of the name alone would
  // let it through.
  fs::create_symlink(root / "notes.txt", root / "notes.mp4");
  for (const auto& c : cases) {
    auto refused = create_project(*context, "name", c.path, c.options);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), c.error);
  }
  EXPECT_TRUE(queue.waiting().empty());
  // An empty library shows that each refusal came before a record or a project folder was written.
  EXPECT_TRUE(fs::is_empty(context->paths.library_root));
}

TEST_F(ProjectCommands, RunOptionsCheck) {
  // Starts from options that pass and changes one thing at a time, so an error can be traced to
  // that change.
  auto options = [&](auto change) {
    auto o = quick_options(5);
    change(o);
    return o;
  };
  struct Case {
    records::JobOptions options;
    std::string error;  // empty: accepted
  };
  // Zero clips is accepted when something else says what to make: the length "full" or at least
  // one range, such as 1000 to 5000. The length is compared exactly, so "Full" does not count and
  // the missing clips are reported.
  const Case cases[] = {
      {options([](auto& o) { o.clip_count = 50; }), ""},
      {options([](auto& o) { o.describe_clips = true; }), cloud_options_text},
      {options([](auto& o) { o.translate = {"de"}; }), cloud_options_text},
      {options([](auto& o) { o.clip_count = 0; }), no_clip_text},
      {options([](auto& o) { o.clip_count = 0, o.clip_length = "full"; }), ""},
      {options([](auto& o) { o.clip_count = 0, o.clip_length = "Full"; }), no_clip_text},
      {options([](auto& o) {
         o.clip_count = 0, o.clip_ranges = {{1000, 5000}};
       }),
       ""},
  };
  for (const auto& c : cases) {
    const auto checked = check_run_options(c.options);
    // An accepted check is turned into an empty string, so one comparison covers both outcomes and
    // a failure prints the unexpected sentence.
    EXPECT_EQ(checked.ok() ? std::string() : checked.error(), c.error);
  }
}

TEST_F(ProjectCommands, RetryQueuesOnlyEndedProjectsAndKeepsTheirPast) {
  // A waiting project counts as running just like one in the middle of a stage. Queuing it again
  // would give it two places in the queue.
  for (const auto state : {JobState::queued, JobState::transcribing}) {
    const auto project = plant(state);
    auto refused = retry_project(*context, project.id);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "That project is already running.");
  }
  auto failed = plant(JobState::failed);
  failed.job.failure_reason = "the engine refused: no";
  // The start time and progress are set so that their clearing can be seen after the retry.
  failed.job.started_at_ms = 5;
  failed.job.progress = 0.5;
  save(failed);
  ASSERT_TRUE(retry_project(*context, failed.id).ok());
  const auto queued = load(failed.id);
  EXPECT_EQ(queued.job.state, JobState::queued);
  // The old reason outlives the retry, so the user can still read why the last run failed while
  // the new one waits.
  EXPECT_EQ(queued.job.failure_reason, "the engine refused: no");
  // Passes only when both fields are cleared; otherwise a waiting project would show the progress
  // of its last run.
  EXPECT_FALSE(queued.job.started_at_ms || queued.job.progress);
  // The comparison with a list of one also shows that the two refused retries above added nothing.
  EXPECT_EQ(queue.waiting(), (std::vector<core::Uuid>{failed.id}));
  EXPECT_EQ(queued_projects(*context).front().id, failed.id);

  const auto missing = core::Uuid::generate_v4();
  auto absent = retry_project(*context, missing);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error(), "no project with the id " + missing.to_string());
}

TEST_F(ProjectCommands, VerdictsStampEveryClipOfTheRankButNotOneFromTheFuture) {
  auto project = plant(JobState::completed);
  // One rank can belong to several clips. A verdict is given by rank, so both clips of rank 1 must
  // receive it, while rank 2 is kept for the refusal below.
  project.clips.resize(3);
  project.clips[0].rank = 1;
  project.clips[1].rank = 1;  // another shape of the same moment
  project.clips[2].rank = 2;
  // 3'600'000 ms puts this verdict one hour ahead of the clock, as can happen when a record comes
  // from a machine whose clock is fast.
  project.clips[2].verdict_at_ms = core::now_ms() + 3'600'000;
  project.sync.state = records::SyncState::synced;
  save(project);

  auto approved = set_clip_verdict(*context, project.id, 1, records::ClipVerdict::approved);
  ASSERT_TRUE(approved.ok()) << approved.error();
  EXPECT_EQ(approved->clips[0].verdict, records::ClipVerdict::approved);
  EXPECT_EQ(approved->clips[1].verdict, records::ClipVerdict::approved);
  // The record was synced before, so a new verdict has to mark it as pending or the change would
  // not be sent on.
  EXPECT_EQ(approved->sync.state, records::SyncState::pending);

  auto cleared = set_clip_verdict(*context, project.id, 1, std::nullopt);
  ASSERT_TRUE(cleared.ok());
  EXPECT_FALSE(cleared->clips[0].verdict.has_value());
  // Clearing removes the verdict but keeps a time, so the clearing itself remains a dated change
  // that can be compared with other verdicts.
  EXPECT_TRUE(cleared->clips[0].verdict_at_ms.has_value());

  // Rank 2 exists, but its only clip has a verdict from the future, so there is nothing to stamp.
  // It is refused with the same sentence as rank 9, which no clip has.
  for (const std::uint64_t rank : {2u, 9u}) {
    auto refused = set_clip_verdict(*context, project.id, rank, records::ClipVerdict::rejected);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "There is no clip ranked " + std::to_string(rank) + " in this project.");
  }
}

TEST_F(ProjectCommands, UploadsCanOnlyBeSwitchedOff) {
  auto project = plant(JobState::completed);
  project.uploads_clips = true;
  save(project);
  // The id belongs to no project, yet the answer is about uploads, so switching on is refused
  // before any record is looked up.
  auto refused = set_uploads_clips(*context, core::Uuid::generate_v4(), true);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Media uploads are unavailable in Offline Edition.");
  auto off = set_uploads_clips(*context, project.id, false);
  ASSERT_TRUE(off.ok());
  EXPECT_FALSE(load(project.id).uploads_clips);
}

TEST_F(ProjectCommands, TheSourceOnDiskIsOpenedToThePageWithItsProxy) {
  std::vector<fs::path> granted;
  // Notes each file that the command opens to the page and reports success, so the tests can check
  // exactly what was granted.
  const GrantFile grant = [&](const fs::path& file) {
    granted.push_back(file);
    return Status{};
  };
  auto project = plant(JobState::completed);
  const fs::path source = root / "source.mp4";
  fs::copy_file(engine_test::media().talk, source);
  project.source_path = source;
  save(project);

  auto without_proxy = project_source(*context, project.id, grant);
  ASSERT_TRUE(without_proxy.ok()) << without_proxy.error();
  EXPECT_EQ(without_proxy->path, source.string());
  EXPECT_TRUE(without_proxy->on_disk);
  EXPECT_FALSE(without_proxy->proxy.has_value());

  fs::create_directories(project.job.working_directory);
  // The proxy is found by its fixed name in the job's work folder; the record itself is not
  // changed between the two calls.
  std::ofstream(project.job.working_directory / "proxy.mp4") << "proxy";
  auto with_proxy = project_source(*context, project.id, grant);
  ASSERT_TRUE(with_proxy.ok());
  EXPECT_EQ(with_proxy->proxy, (project.job.working_directory / "proxy.mp4").string());
  // Three grants in two calls: the source in the first, then the source again and the proxy in the
  // second.
  EXPECT_EQ(granted.size(), 3u);
  // There is no sound analysis on disk yet, and its absence counts as speech on the first track.
  EXPECT_FALSE(with_proxy->speech_off_first_track);

  // The engine heard the second of two tracks: players play the first, the proxy carries the second.
  for (const auto& [analysis, off_first] : {std::pair{R"({"sound_track": 2, "sound_tracks": 2})", true},
                                           std::pair{R"({"sound_track": 1, "sound_tracks": 2})", false},
                                           std::pair{"not json", false}}) {
    // Opening the stream empties the file, so each round replaces the analysis of the one before.
    // Track numbers count from 1: track 2 of 2 is off the first, track 1 is not. Text that is not
    // JSON gives false and does not fail the call.
    std::ofstream(project.job.working_directory / "audio.json") << analysis;
    auto heard = project_source(*context, project.id, grant);
    ASSERT_TRUE(heard.ok());
    EXPECT_EQ(heard->speech_off_first_track, off_first) << analysis;
  }

  fs::remove(source);
  // Emptied so that the check below covers this call alone.
  granted.clear();
  auto gone = project_source(*context, project.id, grant);
  ASSERT_TRUE(gone.ok());
  EXPECT_FALSE(gone->on_disk);
  // The proxy is still on disk, but it is not offered or granted once the source is gone.
  EXPECT_FALSE(gone->proxy.has_value());
  EXPECT_TRUE(granted.empty());

  // A source recorded as removed is an error, unlike one that is merely absent, which still gets
  // an answer with on_disk set to false.
  project.source_removed_at_ms = 1;
  save(project);
  auto removed = project_source(*context, project.id, grant);
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error(), "The video this project was made from is not on this machine.");
}

TEST_F(ProjectCommands, ARecordNamingAFolderAsItsSourceOpensNothing) {
  std::vector<fs::path> granted;
  const GrantFile grant = [&](const fs::path& file) {
    granted.push_back(file);
    return Status{};
  };
  auto project = plant(JobState::completed);
  fs::create_directories(root / "folder");
  const fs::path pipe = root / "pipe";
  // Opening a pipe for reading blocks until something writes to it, so the type must be checked
  // before the file is opened. Otherwise the test would hang here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& source : {root / "folder", fs::path("/etc"), pipe}) {
    project.source_path = source;
    save(project);
    const auto answer = project_source(*context, project.id, grant);
    ASSERT_TRUE(answer.ok()) << answer.error();
    // The call itself succeeds for a folder or a pipe; the answer just says that no source is
    // there.
    EXPECT_FALSE(answer->on_disk) << source;
  }
  // A proxy is opened only from the job's own work folder, not from one the record names elsewhere.
  project.source_path = root / "source.mp4";
  fs::copy_file(engine_test::media().talk, project.source_path);
  // The work folder now lies outside the jobs folder. Its proxy exists, but the record's word
  // alone must not be enough to open it.
  project.job.working_directory = root / "elsewhere";
  fs::create_directories(project.job.working_directory);
  std::ofstream(project.job.working_directory / "proxy.mp4") << "proxy";
  save(project);
  const auto answer = project_source(*context, project.id, grant);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_FALSE(answer->proxy.has_value());
  // The list has not been cleared since the start, so this also shows that the two folders and the
  // pipe were not granted.
  EXPECT_EQ(granted, std::vector<fs::path>{project.source_path});
}

TEST_F(ProjectCommands, ARecordNamingAFileThatIsNoMediaAsItsSourceOpensNothing) {
  std::vector<fs::path> granted;
  const GrantFile grant = [&](const fs::path& file) {
    granted.push_back(file);
    return Status{};
  };
  auto project = plant(JobState::completed);
  // Records written by another hand, naming a file of secrets, readable here or not, and one dressed as a video.
  const fs::path dressed = root / "secrets.mp4";
  // A line of text under a video's name, so the extension cannot be what decides.
  std::ofstream(dressed) << "root:$6$salt$hash:19000:0:99999:7:::\n";
  for (const auto& source : {fs::path("/etc/shadow"), fs::path("/etc/passwd"), dressed}) {
    project.source_path = source;
    save(project);
    const auto answer = project_source(*context, project.id, grant);
    // Both an error and an answer without a source will do, because a file the test's user may not
    // read can end differently from one that is readable but not media.
    EXPECT_TRUE(!answer.ok() || !answer->on_disk) << source;
    EXPECT_TRUE(granted.empty()) << source;
  }
}

// Project A's folder holds a copy of project B's record: get_project, a save,
// the list and delete_project on A must never touch B's files.
struct ForeignCopyCase {
  // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
  std::string name;
  // Damages A's folder, given both records and the projects folder.
  std::function<void(const records::Project& a, const records::Project& b, const fs::path& projects)> damage;
  bool a_reads;  // A's own record can still be found among its copies
};

// Runs the same test once for each kind of damage. Its helpers give each project a full set of
// folders and can take a snapshot of them, so that any change to the other project's files is
// noticed.
class ForeignCopy : public ProjectCommands, public ::testing::WithParamInterface<ForeignCopyCase> {
 protected:
  // A finished project with one clip, its work folder and its sources folder.
  records::Project make(std::string name) {
    auto project =
        new_project_record(std::move(name), root / "talk.mp4", quick_options(1), context->paths.engine.tools.jobs_dir);
    project.job.state = JobState::completed;
    project.clips.resize(1);
    project.clips[0].rank = 1;
    save(project);
    // The project's own name is the content, so the bytes tell whose file it is even if one were
    // copied over another.
    std::ofstream(write_place(project.job.working_directory) / "proxy.mp4") << project.name;
    std::ofstream(write_place(sources(project)) / "source.mp4") << project.name;
    return project;
  }
  // Returns the folder it has made, because an output stream does not create missing folders and
  // would fail without a word.
  static fs::path write_place(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
  }
  fs::path sources(const records::Project& project) const {
    return context->paths.engine.tools.sources_dir / project.id.to_string();
  }
  // Every file of a project's record, work and sources folders with its bytes.
  std::map<fs::path, std::string> files_of(const records::Project& project) const {
    std::map<fs::path, std::string> files;
    for (const auto& folder :
         {context->paths.library_root / project.id.to_string(), project.job.working_directory, sources(project)}) {
      // Iterating over a missing folder throws, so the loss of a whole folder fails the test as
      // surely as the loss of one file.
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path()] = core::read_file(entry.path()).value();
      }
    }
    return files;
  }
};

TEST_P(ForeignCopy, OneProjectNeverActsOnAnothersFiles) {
  const auto& c = GetParam();
  const auto& projects = context->paths.library_root;
  auto a = make("A");
  // The second save leaves two versions: "A again" as the current record and "A" as the
  // checkpoint. The name found later tells which of them was read.
  a.name = "A again";
  save(a);  // A's first record is now its checkpoint
  const auto b = make("B");
  c.damage(a, b, projects);
  // Taken after the damage and before the commands, so any difference later comes from the
  // commands.
  const auto b_files = files_of(b);
  const fs::path a_media = context->paths.engine.tools.media_dir / a.id.to_string();
  std::ofstream(write_place(a_media / "fetched") / "sound.mp3") << "A's sound";

  // The commands run in a row and are judged afterwards. Deleting goes last, since the others need
  // A's folder to be there.
  const auto got = repository::load_project(projects, a.id);
  const auto verdict = set_clip_verdict(*context, a.id, 1, records::ClipVerdict::approved);
  const auto page = repository::list_projects_for_page(projects, {});
  const auto deleted = delete_project(*context, a.id);

  ASSERT_TRUE(page.ok());
  std::vector<std::string> listed;
  for (const auto& row : page->projects) listed.push_back(row.id.to_string() + " " + row.name);
  EXPECT_EQ(files_of(b), b_files) << "every one of B's files is still there, unchanged";
  EXPECT_EQ(repository::load_project(projects, b.id).value(), b);
  if (c.a_reads) {
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_EQ(got->id, a.id);
    ASSERT_TRUE(verdict.ok()) << verdict.error();
    EXPECT_EQ(verdict->id, a.id);
    // A is listed under the name from its checkpoint, "A" and not "A again", which shows that the
    // older copy was used. The sets leave the order of the rows open.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{a.id.to_string() + " A", b.id.to_string() + " B"}));
  } else {
    // The message names the project that was found in the record, and loading and saving must both
    // stop with it. Saving a verdict here would otherwise change a record that carries B's id.
    const std::string unreadable = "the record at " + repository::project_record_path(projects, a.id).string() +
                                   " could not be read: it holds the project " + b.id.to_string();
    EXPECT_EQ(got.error().display(), unreadable);
    EXPECT_EQ(verdict.error(), unreadable);
    // B appears once, although two folders now hold its record.
    EXPECT_EQ(listed, std::vector<std::string>{b.id.to_string() + " B"});
  }
  // A copy holds no work folder of A's own: what is gone is all that A's id names.
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  for (const auto& gone : {projects / a.id.to_string(), sources(a), a_media}) EXPECT_FALSE(fs::exists(gone)) << gone;
  // The work folder is named after the engine job's id, which only A's own record tells. When that
  // record is lost, the folder cannot be found from A's id, so nothing is checked about it.
  if (c.a_reads) {
    EXPECT_FALSE(fs::exists(a.job.working_directory));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ForeignCopy,
    ::testing::Values(
        ForeignCopyCase{"DamagedRecordAndAnotherProjectsNewestCheckpoint",
                        [](const records::Project& a, const records::Project& b, const fs::path& projects) {
                          const fs::path folder = projects / a.id.to_string();
                          // The record breaks off in the middle of its JSON, and with the backup
                          // gone only the checkpoints are left to read.
                          std::ofstream(folder / "project.json") << "{\"id\": \"";
                          fs::remove(folder / "project.json.backup");
                          // Checkpoints are named by their time in milliseconds, so 1000 ms ahead
                          // makes B's record the newest. Reading has to pass over it because of
                          // its id and go on to A's older one.
                          fs::copy_file(projects / b.id.to_string() / "project.json",
                                        folder / "checkpoints" / (std::to_string(core::now_ms() + 1000) + ".json"));
                        },
                        true},
        ForeignCopyCase{"FolderCopiedByHandUnderAnotherId",
                        [](const records::Project& a, const records::Project& b, const fs::path& projects) {
                          // Here nothing of A's record remains: the record and whatever else is in
                          // the folder come from B, so no copy can bring A back.
                          fs::remove_all(projects / a.id.to_string());
                          fs::copy(projects / b.id.to_string(), projects / a.id.to_string(),
                                   fs::copy_options::recursive);
                        },
                        false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProjectCommands, RemovingMediaDeletesOnlyWhatTheProgramMadeForIt) {
  auto project = plant(JobState::completed);
  const fs::path project_media = context->paths.engine.tools.media_dir / project.id.to_string();
  const fs::path users_file = root / "mine.mp4";
  std::ofstream(users_file) << "the user's own file";

  // Three kinds of item: an import without a link, a fetched item whose file lies in the project's
  // media folder, and a linked item whose file lies outside it.
  records::ProjectMedia imported, fetched, stray;
  imported.id = core::Uuid::generate_v4();
  imported.path = users_file.string();
  fetched.id = core::Uuid::generate_v4();
  fetched.source_url = "https://example.org/v";
  fetched.path = (project_media / "download-1" / "source.mp4").string();
  stray.id = core::Uuid::generate_v4();
  stray.source_url = "https://example.org/w";
  stray.path = users_file.string();  // a link item whose file lies elsewhere
  project.media = {imported, fetched, stray};
  save(project);
  // Each item also gets a folder under its own id for prepared files, separate from the place its
  // path names.
  for (const auto& item : project.media) fs::create_directories(project_media / item.id.to_string() / "prepared");
  fs::create_directories(project_media / "download-1");

  auto left = remove_project_media(*context, project.id, imported.id);
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_EQ(left->size(), 2u);
  // The imported item only points at the user's file. Removing the item deletes what was prepared
  // from it and leaves the file itself.
  EXPECT_TRUE(fs::exists(users_file));
  EXPECT_FALSE(fs::exists(project_media / imported.id.to_string() / "prepared"));

  ASSERT_TRUE(remove_project_media(*context, project.id, fetched.id).ok());
  // The item's path names a file inside download-1, and the whole download folder goes with it.
  EXPECT_FALSE(fs::exists(project_media / "download-1"));
  EXPECT_TRUE(fs::exists(project_media / fetched.id.to_string() / "prepared"));

  ASSERT_TRUE(remove_project_media(*context, project.id, stray.id).ok());
  // A link alone does not make the file the program's own. The path lies outside the project's
  // media folder, so the file stays.
  EXPECT_TRUE(fs::exists(users_file));
  EXPECT_FALSE(fs::exists(project_media / stray.id.to_string() / "prepared"));

  // An id that matches no item is not an error. The call returns the list as it stands, which is
  // empty after the three removals.
  auto unknown = remove_project_media(*context, project.id, core::Uuid::generate_v4());
  ASSERT_TRUE(unknown.ok());
  EXPECT_TRUE(unknown->empty());
  EXPECT_TRUE(load(project.id).media.empty());
}

TEST_F(ProjectCommands, TranscriptWordsComeFromTheJobFolder) {
  const auto project = plant(JobState::completed);
  // The project is finished but has no work folder yet, so the transcript is reported as gone and
  // the user is told how to get it back.
  auto missing = transcript_words(*context, project.id);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "This project's transcript is no longer on disk. Run it again.");

  fs::create_directories(project.job.working_directory);
  std::ofstream(project.job.working_directory / "transcript.json")
      << R"({"segments":[{"text":" hello there ","range":{"start":0,"end":900}},{"text":"[Music]","range":{"start":900,"end":2000}}]})";
  auto words = transcript_words(*context, project.id);
  ASSERT_TRUE(words.ok()) << words.error();
  // Of the two segments, "[Music]" is dropped as it holds no speech. The other loses the blanks
  // around it and stays one entry, "hello there", ending at 900 ms.
  ASSERT_EQ(words->size(), 1u);
  EXPECT_EQ(words->front().text, "hello there");
  EXPECT_EQ(words->front().end_ms, 900u);
}

}  // namespace
}  // namespace quesk::jobs::test
