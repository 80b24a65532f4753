/*
 * Exercises the scans that list, page, search and digest a folder of projects, along with the run
 * estimate and the folder size. Tests plant records as plain files below projects_, call a scan on
 * that folder and compare names, counts or captured log text. Since records are mostly written
 * without going through the store, the tests also cover damaged, misplaced, linked and changed
 * files. Several tests list once, alter the disk and list again, so there the first listing is a
 * needed step and not just a check.
 */
#include "repository/library_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "fixtures.h"
#include "repository/project_store.h"

namespace quesk::repository {
namespace {

using namespace testing;
using records::JobState;
using records::Project;
using records::ProjectQuery;
using records::ProjectSort;
using records::ProjectTab;

// Shared base for the scan tests. The projects folder does not exist until something is written
// into it, which one test relies on to see the scans fail.
class LibraryScanTest : public TempFolderTest {
 protected:
  // The path depends on the id alone, so planting a changed project again overwrites its earlier
  // record instead of adding a second one. No folder is made here: write_text has to create the
  // missing parents.
  fs::path plant(const Project& project) {
    const auto record = projects_ / project.id.to_string() / "project.json";
    write_text(record, pretty(project));
    return record;
  }

  // Hands back the planted project with its id, so a test can add clips and plant it again over
  // the same record.
  Project planted(std::string name, std::uint64_t created, JobState state = JobState::completed) {
    auto project = sample_project(std::move(name), created);
    project.job.state = state;
    plant(project);
    return project;
  }

  std::vector<std::string> names(const std::vector<records::ProjectRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.name);
    return out;
  }
};

TEST_F(LibraryScanTest, ListsTheReadableOfAThousandRecordsNewestFirstAndLogsTheOthers) {
  std::set<std::string> readable;
  std::vector<fs::path> broken;
  // 7919 and 1000 share no factor, so the remainders for 0 to 999 are all different. For example,
  // i = 1 gives 919 and a time of 1'919'000, while i = 2 gives 838 and 1'838'000. Without ties the
  // expected order is unambiguous.
  for (std::uint64_t i = 0; i < 1000; ++i) {
    // Creation times in a scrambled order, all different.
    const auto project = sample_project("Project " + std::to_string(i), 1'000'000 + (i * 7919) % 1000 * 1000);
    const auto record = plant(project);
    // Hits 7, 107 and so on up to 907, ten records in all. Each is planted whole and then cut to
    // its first 100 characters, which leaves JSON that does not parse.
    if (i % 100 == 7) {
      write_text(record, pretty(project).substr(0, 100));
      broken.push_back(record);
    } else {
      readable.insert(project.id.to_string());
    }
  }
  // A broken record whose kept copy reads is listed with the copy's content.
  auto rescued = sample_project("rescued", 1);
  const auto rescued_record = plant(rescued);
  // The copy must hold the full record before the main one is damaged, because the listing can
  // take the name and creation time only from there.
  write_text(rescued_record.parent_path() / "project.json.backup", pretty(rescued));
  write_text(rescued_record, "{");
  readable.insert(rescued.id.to_string());
  // Passed over without a word.
  fs::create_directories(projects_ / "empty-folder");
  fs::create_directories(projects_ / "record-is-a-folder" / "project.json");
  write_text(projects_ / "stray.txt", "not a project");

  ::testing::internal::CaptureStdout();
  const auto all = list_project_folders(projects_);
  // Ends the capture before any assertion runs, so that failure messages reach the real output and
  // the log text holds only what the scan printed.
  const auto log = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(all.ok()) << all.error().display();
  std::set<std::string> listed;
  for (const auto& project : *all) listed.insert(project.id.to_string());
  EXPECT_EQ(listed, readable);
  EXPECT_TRUE(std::is_sorted(all->begin(), all->end(),
                             [](const Project& a, const Project& b) { return a.created_at_ms > b.created_at_ms; }));
  // The rescued project was created at 1, while the others start at 1'000'000, so newest first
  // puts it last. This also shows that the creation time came from the kept copy.
  EXPECT_EQ(all->back().name, "rescued");
  for (const auto& record : broken)
    EXPECT_NE(log.find("skipping an unreadable record error=\"the record at " + record.string()), std::string::npos)
        << record;
  // Counts each occurrence by searching on from one character past the last hit. Equality with the
  // ten cut records shows that the rescued project, the empty folder, the folder named
  // project.json and the stray file add no such line.
  std::size_t skipped = 0;
  for (auto at = log.find("skipping an unreadable record"); at != std::string::npos;
       at = log.find("skipping an unreadable record", at + 1))
    ++skipped;
  EXPECT_EQ(skipped, broken.size());
}

TEST_F(LibraryScanTest, AProjectIsListedOnlyFromTheFolderOfItsOwnIdAndNeverThroughALink) {
  const auto original = planted("original", 2);
  // A folder copied by hand under a new id, one named otherwise, one in capitals.
  const auto copy = projects_ / core::Uuid::generate_v4().to_string();
  // The copied record still carries the original's id, which differs from the new folder name.
  // Listing it would show the same project twice.
  fs::copy(projects_ / original.id.to_string(), copy, fs::copy_options::recursive);
  const auto stranger = sample_project("stranger", 3);
  write_text(projects_ / "stranger" / "project.json", pretty(stranger));
  auto shouting = sample_project("shouting", 4);
  std::string upper = shouting.id.to_string();
  // Digits and hyphens pass through unchanged, so the folder name is the same id with its letters
  // in capitals. The record inside is intact, which means the scan can object only to the spelling
  // of the name.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
  write_text(projects_ / upper / "project.json", pretty(shouting));
  // Records kept elsewhere, reached through a linked folder and through a linked record.
  const auto elsewhere = root_ / "elsewhere";
  const auto linked_folder = sample_project("linked folder", 5);
  write_text(elsewhere / linked_folder.id.to_string() / "project.json", pretty(linked_folder));
  fs::create_directory_symlink(elsewhere / linked_folder.id.to_string(), projects_ / linked_folder.id.to_string());
  const auto linked_record = sample_project("linked record", 6);
  write_text(elsewhere / "record.json", pretty(linked_record));
  // Here the folder is a real one and only the record inside it is a link, unlike the case above
  // where the folder itself is the link.
  fs::create_directories(projects_ / linked_record.id.to_string());
  fs::create_symlink(elsewhere / "record.json", projects_ / linked_record.id.to_string() / "project.json");

  ::testing::internal::CaptureStdout();
  const auto all = list_project_folders(projects_);
  const auto log = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(all.ok()) << all.error().display();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ(all->front(), original);
  EXPECT_NE(log.find("skipping an unreadable record error=\"the record at " + (copy / "project.json").string() +
                     " could not be read: it holds the project " + original.id.to_string()),
            std::string::npos)
      << log;
  for (const auto& folder : {projects_ / "stranger", projects_ / upper})
    EXPECT_NE(log.find("skipping a folder that is not named by a project id path=" + folder.string()),
              std::string::npos)
        << log;
  // The text looked for stops at the project's folder, so it matches a log line that names the
  // folder as well as one that goes on to the record inside it.
  for (const auto& project : {linked_folder, linked_record})
    EXPECT_NE(log.find("skipping a link in the projects folder path=" + (projects_ / project.id.to_string()).string()),
              std::string::npos)
        << log;
  EXPECT_EQ(list_projects_for_page(projects_, {})->counts.all, 1u);
}

TEST_F(LibraryScanTest, AFolderThatCannotBeListedFailsEveryScanButAnEmptySearch) {
  // Nothing has been planted, so projects_ is missing, and each scan must report the same message
  // with the system's text for that failure.
  const std::string error =
      "could not read the library directory " + projects_.string() + ": No such file or directory (os error 2)";
  EXPECT_EQ(list_project_folders(projects_).error().display(), error);
  EXPECT_EQ(list_projects_for_page(projects_, {}).error().display(), error);
  EXPECT_EQ(list_projects_for_digest(projects_, 5).error().display(), error);
  EXPECT_EQ(search_project_records(projects_, "cat").error().display(), error);
  // The query is empty once its spaces are trimmed. It must be answered without reading the
  // folder, since reading it would give the error above.
  const auto blank = search_project_records(projects_, "   ");
  ASSERT_TRUE(blank.ok());
  EXPECT_TRUE(blank->projects.empty() && blank->clips.empty());
}

// One query and its expected page. The total counts matches over all pages, whereas shown lists
// the rows of the requested page in order. The query's values are tab, search text, sort, page
// counted from zero, rows per page and whether to keep only projects with clips.
struct PageCase {
  std::string name;
  ProjectQuery asked;
  std::uint64_t total;
  std::vector<std::string> shown;  // names; "cat N" stands for "Black cats N"
};

class PageTest : public LibraryScanTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTest, FiltersSortsAndPages) {
  // 30 cats created 1..30 (newest is cat 30), and five others in every state.
  for (std::uint64_t i = 1; i <= 30; ++i) planted("Black cats " + std::to_string(i), i * 1000);
  // Planted twice: first without clips, then again under the same id once the clips are added, so
  // it still counts as one project.
  auto with_clips = planted("b", 100, JobState::failed);
  with_clips.clips = {sample_clip(1), sample_clip(2)};
  plant(with_clips);
  planted("B a", 200, JobState::cancelled);
  planted("ab", 300, JobState::queued);
  auto one_clip = planted("a", 400, JobState::rendering);
  one_clip.clips = {sample_clip(1)};
  plant(one_clip);

  const auto& c = GetParam();
  const auto page = list_projects_for_page(projects_, c.asked);
  ASSERT_TRUE(page.ok()) << page.error().display();
  std::vector<std::string> expected;
  for (const auto& name : c.shown)
    expected.push_back(name.rfind("cat ", 0) == 0 ? "Black cats " + name.substr(4) : name);
  EXPECT_EQ(names(page->projects), expected);
  EXPECT_EQ(page->total, c.total);
  // The counts cover the whole library whatever the query asks for: 34 records, of which 30 are
  // completed, 2 are queued or rendering and 2 are failed or cancelled. Counting after the filter
  // would break this for every case with a search text.
  EXPECT_EQ(page->counts, (ProjectCounts{34, 2, 30, 2}));
}

// Includes both ends and runs either way, so cats(30, 19) gives twelve names going down and
// cats(1, 12) twelve going up. The short names are expanded in the test body.
std::vector<std::string> cats(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
    out.push_back("cat " + std::to_string(i));
  return out;
}

// With 30 matches and 12 per page, page 2 skips 24 and shows the last six, cats 6 to 1; page 9
// falls back to that same last page. Name order ignores case, which is why "b" comes before "B a".
// Sorting by clips puts the project with two first, then the one with one, and the newest of those
// without any, cat 30, comes next.
INSTANTIATE_TEST_SUITE_P(
    Queries, PageTest,
    ::testing::Values(
        PageCase{"FirstPage", {ProjectTab::all, " CAT ", ProjectSort::latest, 0, 12, false}, 30, cats(30, 19)},
        PageCase{"ThirdPage", {ProjectTab::all, "cat", ProjectSort::latest, 2, 12, false}, 30, cats(6, 1)},
        PageCase{"PastTheLastPage", {ProjectTab::all, "cat", ProjectSort::latest, 9, 12, false}, 30, cats(6, 1)},
        PageCase{"PerPageZeroIsTwelve", {ProjectTab::all, "cat", ProjectSort::oldest, 0, 0, false}, 30, cats(1, 12)},
        PageCase{
            "FailedTabHoldsCancelled", {ProjectTab::failed, "", ProjectSort::latest, 0, 12, false}, 2, {"B a", "b"}},
        PageCase{"ProcessingTabHoldsQueued",
                 {ProjectTab::processing, "", ProjectSort::oldest, 0, 12, false},
                 2,
                 {"ab", "a"}},
        PageCase{
            "NameSortPrefixFirst", {ProjectTab::all, "", ProjectSort::name, 0, 4, false}, 34, {"a", "ab", "b", "B a"}},
        PageCase{"ClipsSort", {ProjectTab::all, "", ProjectSort::clips, 0, 3, false}, 34, {"b", "a", "cat 30"}},
        PageCase{"WithClipsOnly", {ProjectTab::all, "", ProjectSort::latest, 0, 12, true}, 2, {"a", "b"}},
        PageCase{"NothingMatches", {ProjectTab::all, "zebra", ProjectSort::latest, 3, 12, false}, 0, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(LibraryScanTest, AnEmptyLibraryShowsPageZeroAndAnEmptyDigest) {
  // The folder has to exist, because a missing one is an error and not an empty library.
  fs::create_directories(projects_);
  const auto page = list_projects_for_page(projects_, {ProjectTab::all, "", ProjectSort::latest, 4, 12, false});
  ASSERT_TRUE(page.ok());
  EXPECT_TRUE(page->projects.empty());
  EXPECT_EQ(page->total, 0u);
  EXPECT_EQ(page->counts, ProjectCounts{});
  const auto digest = list_projects_for_digest(projects_, 5);
  ASSERT_TRUE(digest.ok());
  EXPECT_TRUE(digest->recent.empty() && digest->notices.empty());
  EXPECT_EQ(digest->total + digest->clips_made, 0u);
}

// Recent rows go by creation time and notices by finishing time. The cancelled run finished last,
// at 9500, yet gives no notice, and neither does the completed run that has no finishing time.
TEST_F(LibraryScanTest, DigestListsRecentRowsAndFinishedRuns) {
  auto done = sample_project("done", 100);
  done.job.finished_at_ms = 5000;
  done.clips = {sample_clip(1), sample_clip(2)};
  plant(done);
  auto failed = sample_project("failed", 300);
  failed.job.state = JobState::failed;
  failed.job.finished_at_ms = 9000;
  plant(failed);
  auto cancelled = sample_project("cancelled", 200);
  cancelled.job.state = JobState::cancelled;
  cancelled.job.finished_at_ms = 9500;
  cancelled.clips = {sample_clip(1)};
  plant(cancelled);
  planted("finished without a time", 50);

  // The limit of 3 drops the project created at 50 from the recent rows, but the total still
  // counts all four. The clips made are 2 + 1, so those of the cancelled run count too.
  const auto digest = list_projects_for_digest(projects_, 3);
  ASSERT_TRUE(digest.ok());
  EXPECT_EQ(names(digest->recent), (std::vector<std::string>{"failed", "cancelled", "done"}));
  EXPECT_EQ(names(digest->notices), (std::vector<std::string>{"failed", "done"}));
  EXPECT_EQ(digest->total, 4u);
  EXPECT_EQ(digest->clips_made, 3u);
  EXPECT_EQ(list_projects_for_digest(projects_, 9)->recent.size(), 4u);
}

TEST_F(LibraryScanTest, SearchFindsProjectsByNameAndClipsByTitle) {
  // Seven projects match but the expected list has six, newest first, so "Black cats 1" drops out.
  for (std::uint64_t i = 1; i <= 7; ++i) planted("Black cats " + std::to_string(i), i);
  auto dogs = sample_project("Dogs", 100);
  dogs.clips.push_back(sample_clip(99));  // no title: never a hit
  for (std::uint64_t rank = 1; rank <= 13; ++rank)
    dogs.clips.push_back(sample_clip(rank, "A CAT, take " + std::to_string(rank)));
  plant(dogs);

  const auto found = search_project_records(projects_, "  Cat ");
  ASSERT_TRUE(found.ok()) << found.error().display();
  EXPECT_EQ(names(found->projects), (std::vector<std::string>{"Black cats 7", "Black cats 6", "Black cats 5",
                                                              "Black cats 4", "Black cats 3", "Black cats 2"}));
  // Thirteen clips have a matching title and twelve are returned, so rank 13 is cut. Their project
  // is called "Dogs", which shows that a clip is found by its own title even when the project's
  // name does not match.
  ASSERT_EQ(found->clips.size(), 12u);
  EXPECT_EQ(found->clips.front(), (ClipHit{dogs.id, "Dogs", 1, "A CAT, take 1"}));
  EXPECT_EQ(found->clips.back().rank, 12u);
}

// Lists keep what they read of each record between calls; a change made
// beside the store must still show on the next page.
struct ChangeCase {
  std::string name;
  // Runs between the two listings. It receives the planted project by reference, so a case can
  // edit it and write it back under the same id.
  std::function<void(const fs::path& projects, Project& alpha)> change;
  std::vector<std::string> listed;  // by name
};

fs::path record_of(const fs::path& projects, const Project& project) {
  return projects / project.id.to_string() / "project.json";
}

// A project folder that holds no record when the first page is listed.
constexpr const char* empty_folder_id = "0f8fad5b-d9cb-469f-a165-70867728950e";

class ChangedBesideTheStoreTest : public LibraryScanTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedBesideTheStoreTest, ShowsOnTheNextPage) {
  auto alpha = planted("Alpha", 1);
  const auto bravo = planted("Bravo", 2);
  fs::create_directories(projects_ / empty_folder_id);
  // Written an hour ago, so that the first listing keeps what it read of them and of the folder's entries.
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& project : {alpha, bravo}) fs::last_write_time(record_of(projects_, project), hour_ago);
  // Set after the last folder was created in projects_, because adding an entry moves the folder's
  // own write time forward again.
  fs::last_write_time(projects_, hour_ago);
  const ProjectQuery by_name{ProjectTab::all, "", ProjectSort::name, 0, 12, false};
  // This listing is what gives the scan something to keep. Without it the change would come before
  // the first read and a stale result could never show.
  ASSERT_EQ(names(list_projects_for_page(projects_, by_name)->projects), (std::vector<std::string>{"Alpha", "Bravo"}));

  GetParam().change(projects_, alpha);

  const auto page = list_projects_for_page(projects_, by_name);
  ASSERT_TRUE(page.ok()) << page.error().display();
  EXPECT_EQ(names(page->projects), GetParam().listed);
  EXPECT_EQ(page->counts.all, GetParam().listed.size());
  // Each name used in the cases contains an "a" in some case, so the search must find as many
  // projects as the page lists. That checks that search sees the change too.
  EXPECT_EQ(names(search_project_records(projects_, "a")->projects).size(), GetParam().listed.size());
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBesideTheStoreTest,
                         ::testing::Values(ChangeCase{"RewrittenWithAnotherSize",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        alpha.name = "Alpha, longer";
                                                        write_text(record_of(projects, alpha), pretty(alpha));
                                                      },
                                                      {"Alpha, longer", "Bravo"}},
                                           ChangeCase{"ReplacedByOneOfTheSameSize",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        // "Delta" is as long as "Alpha", so the record keeps
                                                        // its size. The rename then puts a different, newly
                                                        // written file in its place.
                                                        alpha.name = "Delta";
                                                        const auto record = record_of(projects, alpha);
                                                        write_text(record.string() + ".new", pretty(alpha));
                                                        fs::rename(record.string() + ".new", record);
                                                      },
                                                      {"Bravo", "Delta"}},
                                           ChangeCase{"RewrittenInPlaceWithTheSameSizeLater",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        alpha.name = "Delta";
                                                        const auto record = record_of(projects, alpha);
                                                        const auto written = fs::last_write_time(record);
                                                        {
                                                          // Opening for both reading and writing does not
                                                          // truncate, so the same file is overwritten from its
                                                          // start. The inner block closes the stream before
                                                          // the time is set; a flush afterwards would move the
                                                          // write time again.
                                                          std::fstream file(
                                                              record, std::ios::binary | std::ios::in | std::ios::out);
                                                          file << pretty(alpha);
                                                        }
                                                        // Size and file are the same as before, so the write
                                                        // time, two seconds past the old one, is what shows
                                                        // the change.
                                                        fs::last_write_time(record, written + std::chrono::seconds(2));
                                                      },
                                                      {"Bravo", "Delta"}},
                                           ChangeCase{"DamagedWithAKeptCopy",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        const auto record = record_of(projects, alpha);
                                                        alpha.name = "Alpha, as kept";
                                                        write_text(record.parent_path() / "project.json.backup",
                                                                   pretty(alpha));
                                                        // The record no longer parses, so the name must come
                                                        // from the copy, even though the record itself was
                                                        // read without trouble in the first listing.
                                                        write_text(record, "{");
                                                      },
                                                      {"Alpha, as kept", "Bravo"}},
                                           ChangeCase{"FolderRemoved",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        fs::remove_all(projects / alpha.id.to_string());
                                                      },
                                                      {"Bravo"}},
                                           ChangeCase{"FolderAdded",
                                                      [](const fs::path& projects, Project&) {
                                                        const auto added = sample_project("Charlie", 3);
                                                        write_text(record_of(projects, added), pretty(added));
                                                      },
                                                      {"Alpha", "Bravo", "Charlie"}},
                                           ChangeCase{"RecordWrittenIntoAFolderThatHadNone",
                                                      [](const fs::path& projects, Project&) {
                                                        auto delta = sample_project("Delta", 4);
                                                        // Taking the id of the empty folder means that no
                                                        // entry is added to the projects folder itself,
                                                        // whose write time therefore stays old. The scan
                                                        // must not go on treating that folder as having no
                                                        // record.
                                                        delta.id = core::Uuid::parse(empty_folder_id).value();
                                                        write_text(record_of(projects, delta), pretty(delta));
                                                      },
                                                      {"Alpha", "Bravo", "Delta"}},
                                           ChangeCase{"FolderRenamedAway",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        // The record inside is untouched, but "kept aside"
                                                        // is not a project id, so the project must leave the
                                                        // list.
                                                        fs::rename(projects / alpha.id.to_string(),
                                                                   projects / "kept aside");
                                                      },
                                                      {"Bravo"}},
                                           ChangeCase{"SavedByTheStore",
                                                      [](const fs::path& projects, Project& alpha) {
                                                        alpha.name = "Alpha, renamed";
                                                        ASSERT_TRUE(save_project_record(projects, alpha).ok());
                                                      },
                                                      {"Alpha, renamed", "Bravo"}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LibraryScanTest, ARecordChangedAgainWithinItsTimeStampsGranularityIsReadAgain) {
  auto alpha = planted("Alpha", 1);
  const auto record = record_of(projects_, alpha);
  // The record was written a moment ago, unlike the hour-old ones above. This time is put back
  // after the second write, so neither size nor write time tells the two contents apart, and a
  // scan that trusted them would still show "Alpha".
  const auto written = fs::last_write_time(record);
  ASSERT_EQ(names(list_projects_for_page(projects_, {})->projects), std::vector<std::string>{"Alpha"});
  // The same size, in place, and a time stamp that did not move, as a second
  // write within the same clock tick leaves it.
  alpha.name = "Delta";
  {
    std::fstream file(record, std::ios::binary | std::ios::in | std::ios::out);
    file << pretty(alpha);
  }
  fs::last_write_time(record, written);
  EXPECT_EQ(names(list_projects_for_page(projects_, {})->projects), std::vector<std::string>{"Delta"});
}

// The input need not be sorted, and an empty list has no midpoint. A single value serves as both
// quartiles.
TEST(QuartileMidpointTest, TakesTheMiddleOfTheQuartiles) {
  EXPECT_EQ(quartile_midpoint({}), std::nullopt);
  EXPECT_EQ(quartile_midpoint({1, 2, 3, 4}), 2.5);
  EXPECT_EQ(quartile_midpoint({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(quartile_midpoint({0.5}), 0.5);
  // The sum of two DBL_MAX is infinity, so the midpoint cannot be found by adding the quartiles
  // first and halving afterwards.
  EXPECT_EQ(quartile_midpoint({DBL_MAX, DBL_MAX}), DBL_MAX) << "no overflow to infinity";
}

TEST_F(LibraryScanTest, EstimatesTheRunFromEarlierCompletedRuns) {
  auto next = sample_project("next");
  next.job.state = JobState::queued;
  next.job.source_duration_ms = 600'000;
  plant(next);
  // The library already holds the queued project itself, which must not count as an earlier run.
  EXPECT_EQ(estimate_expected_run_ms(projects_, next), std::nullopt) << "no earlier run";

  // Plants one more run under its own id. What matters for the estimate is the ratio of processing
  // time to source duration.
  const auto earlier = [&](std::uint64_t processing, std::uint64_t duration, bool transcribe, JobState state) {
    auto run = sample_project("run");
    run.options.transcribe = transcribe;
    run.job.state = state;
    run.job.processing_ms = processing;
    run.job.source_duration_ms = duration;
    plant(run);
  };
  earlier(30'000, 60'000, true, JobState::completed);
  earlier(99'000, 1'000, true, JobState::failed);
  earlier(0, 1'000, true, JobState::completed);
  // Only the first run counts: 30'000 / 60'000 is 0.5, and 0.5 of 600'000 is 300'000. The failed
  // run, with a ratio of 99, and the completed one with no processing time must both be left out.
  EXPECT_EQ(estimate_expected_run_ms(projects_, next), 300'000u);

  // Two runs of the same transcribe option are too few: all five count.
  earlier(60'000, 60'000, true, JobState::completed);
  for (int i = 0; i < 3; ++i) earlier(180'000, 60'000, false, JobState::completed);
  // The midpoint 2 times the source duration of 600'000 gives 1'200'000.
  EXPECT_EQ(estimate_expected_run_ms(projects_, next), 1'200'000u);  // ratios .5 1 3 3 3: (1 + 3) / 2

  // With a source duration of zero there is nothing to scale the ratio by, so no estimate is given
  // even though earlier runs exist.
  next.job.source_duration_ms = 0;
  EXPECT_EQ(estimate_expected_run_ms(projects_, next), std::nullopt);
}

TEST_F(LibraryScanTest, DirectorySizeCountsFilesAndLinksWithoutFollowingThem) {
  EXPECT_EQ(directory_size(root_ / "missing"), 0u);
  write_text(root_ / "sources" / "a.mp4", std::string(1000, 'a'));
  write_text(root_ / "sources" / "inner" / "b.mp4", std::string(24, 'b'));
  write_text(root_ / "big" / "c.mp4", std::string(5000, 'c'));
  fs::create_directory_symlink(root_ / "big", root_ / "sources" / "link");
  // A symbolic link's own size is the length of the target path stored in it. The 5000 bytes
  // behind the link must not be added, while the file in the inner folder does count.
  const auto link_size = fs::path(root_ / "big").native().size();
  EXPECT_EQ(directory_size(root_ / "sources"), 1000u + 24u + link_size);
}

}  // namespace
}  // namespace quesk::repository
