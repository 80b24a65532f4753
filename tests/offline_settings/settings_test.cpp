/*
 * Follows the storage settings from the stored record to the folders on disk: reading the
 * processing member of the preferences document, turning a profile into a thread count, creating
 * the work folders and opening the project library. Tests place a record with store_processing and
 * read it back with load_settings, while stored_preferences looks at the row through SQLite, so
 * what was written is checked without load_settings. open_library takes its settings by reference:
 * a set previous_projects makes it carry records into the projects folder, then clear that member
 * both in memory and in the store.
 */
#include <string>
#include <vector>

#include "fixture.h"
#include "library/sqlite.h"
#include "offline_settings/offline_settings.h"
#include "repository/library_scan.h"

namespace quesk::offline_settings {
namespace {

using LoadSettings = TempFolderTest;
using WorkFolderSetup = TempFolderTest;
using OpenLibrary = TempFolderTest;

// The preferences document exactly as the store keeps it.
std::string stored_preferences(const fs::path& app) {
  auto db = library::sqlite::Connection::open(app / "local" / "library.sqlite3", SQLITE_OPEN_READONLY);
  EXPECT_TRUE(db.ok()) << db.error();
  if (!db) return {};
  auto row = db->prepare("SELECT body FROM documents WHERE collection='preferences'");
  EXPECT_TRUE(row.ok()) << row.error();
  auto body = row->first_text(0);
  EXPECT_TRUE(body.ok()) << body.error();
  return body.ok() && *body ? **body : std::string("<none>");
}

TEST_F(LoadSettings, DefaultsLieInTheAppDataFolderUntilARecordIsStored) {
  // The members in order are previous_projects, workspace, projects, cache, temp, exports, profile
  // and custom_threads. The workspace is app_ itself, and the cache is the folder called models.
  const Settings defaults{std::nullopt, app_, app_ / "library", app_ / "models", app_ / "temporary", app_ / "exports",
                          "balanced",   1};
  EXPECT_EQ(default_settings(app_), defaults);

  auto first_start = load_settings(app_);
  ASSERT_TRUE(first_start.ok()) << first_start.error();
  EXPECT_EQ(*first_start, defaults);
  // The helper expects the database to open, so load_settings has to leave a readable store behind
  // even though it adds no preferences row.
  EXPECT_EQ(stored_preferences(app_), "<none>") << "a read writes nothing";

  const auto store = library::open_document_store(app_ / "local");
  ASSERT_TRUE(store.ok());
  ASSERT_TRUE(library::repository_write(*store, "preferences", json::parse_value(R"({"theme":"dark"})").value()).ok());
  // The empty string stores nothing, so the first round reads a preferences document that holds
  // only a theme. The second round stores an explicit null. Both count as having no record and
  // give the defaults.
  for (const auto* processing : {"", "null"}) {
    if (*processing) store_processing(processing);
    auto settings = load_settings(app_);
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, defaults) << "processing: " << processing;
  }
}

TEST_F(LoadSettings, ReadsTheObjectAndTheArrayForm) {
  // "Eco" and 0 come back exactly as stored. Loading neither corrects the case of a profile nor
  // raises a thread count; thread_count deals with such values later.
  const Settings expected{std::nullopt, "/w", "/p", "/c", "/t", "/e", "Eco", 0};
  // The first form leaves previous_projects out and carries an unknown member, which is ignored.
  // The second names previous_projects as null. The third gives the values by position, so its
  // order must be that of the struct.
  for (const auto* processing : {
           R"({"workspace":"/w","projects":"/p","cache":"/c","temp":"/t","exports":"/e","profile":"Eco",)"
           R"("custom_threads":0,"extra":{"kept":false}})",
           R"({"previous_projects":null,"workspace":"/w","projects":"/p","cache":"/c","temp":"/t","exports":"/e",)"
           R"("profile":"Eco","custom_threads":0})",
           R"([null,"/w","/p","/c","/t","/e","Eco",0])",
       }) {
    store_processing(processing);
    auto settings = load_settings(app_);
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, expected) << processing;
  }
}

TEST_F(LoadSettings, AMalformedRecordFailsNamingTheMember) {
  // Ends in a comma and lacks the profile and the thread count, so a case appends those and the
  // closing brace. What a case appends is then the only reason for its failure.
  const std::string complete = R"("workspace":"/w","projects":"/p","cache":"/c","temp":"/t","exports":"/e",)";
  // A thread count must be a whole number without a sign: -1, 2.0 and "4" are refused alike. Null
  // is refused for workspace, although previous_projects accepts it. The array form needs exactly
  // eight values, so seven and nine both fail with the length they had.
  const struct {
    std::string processing;
    std::string named;
  } cases[] = {
      {R"("/w")", "expected struct Settings"},
      {"true", "expected struct Settings"},
      {"{" + complete + R"("profile":"eco"})", "`custom_threads`"},
      {"{" + complete + R"("profile":"eco","custom_threads":-1})", "`custom_threads`"},
      {"{" + complete + R"("profile":"eco","custom_threads":2.0})", "`custom_threads`"},
      {"{" + complete + R"("profile":"eco","custom_threads":"4"})", "`custom_threads`"},
      {R"({"workspace":null,"projects":"/p","cache":"/c","temp":"/t","exports":"/e","profile":"eco",)"
       R"("custom_threads":1})",
       "`workspace`"},
      {"{" + complete + R"("profile":7,"custom_threads":1})", "`profile`"},
      {"{" + complete + R"("profile":"eco","custom_threads":1,"previous_projects":5})", "`previous_projects`"},
      {R"([null,"/w","/p","/c","/t","/e","eco"])", "invalid length 7"},
      {R"([null,"/w","/p","/c","/t","/e","eco",1,2])", "invalid length 9"},
  };
  for (const auto& c : cases) {
    store_processing(c.processing);
    const auto settings = load_settings(app_);
    ASSERT_FALSE(settings.ok()) << c.processing;
    EXPECT_TRUE(settings.error().starts_with("The stored storage settings could not be read: ")) << settings.error();
    EXPECT_NE(settings.error().find(c.named), std::string::npos) << settings.error();
  }
}

TEST(ThreadCount, FollowsTheProfileAndTheProcessorCount) {
  // On 8 processors eco gives 2, balanced 4 and performance 8. Fractions are dropped but the
  // result stays at least 1: eco on 3 would be 0 and becomes 1, as does performance on 0. A custom
  // count is held between 1 and the processor count, so 0 becomes 1 and 12 becomes 8. Unknown
  // names, "Eco" among them, count as balanced.
  const struct {
    std::string profile;
    std::uint64_t custom_threads;
    std::uint64_t processors;
    std::uint64_t threads;
  } cases[] = {
      {"eco", 1, 8, 2},    {"balanced", 1, 8, 4}, {"performance", 1, 8, 8}, {"custom", 0, 8, 1},
      {"custom", 3, 8, 3}, {"custom", 12, 8, 8},  {"Eco", 1, 8, 4},         {"turbo", 1, 8, 4},
      {"eco", 1, 1, 1},    {"balanced", 1, 1, 1}, {"performance", 1, 1, 1}, {"custom", 5, 1, 1},
      {"eco", 1, 3, 1},    {"balanced", 1, 3, 1}, {"performance", 1, 0, 1},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.profile = c.profile;
    settings.custom_threads = c.custom_threads;
    EXPECT_EQ(thread_count(settings, c.processors), c.threads) << c.profile << " on " << c.processors;
  }
  Settings performance;
  performance.profile = "performance";
  // This asks the running machine, whose processor count is not known here, so only the lower
  // bound can be checked.
  EXPECT_GE(logical_cpu_count(performance), 1u);
}

TEST_F(WorkFolderSetup, CreatesEveryFolderAndPointsTheWorkFoldersAtTheSettings) {
  auto settings = default_settings(app_);
  // By default the workspace is app_, where jobs and sources would land beside the other folders.
  // Moving it shows that these two follow the workspace while models follows the cache setting.
  settings.workspace = app_ / "work";
  const auto folders = prepare_work_folders(settings);
  ASSERT_TRUE(folders.ok()) << folders.error();
  EXPECT_EQ(folders->models, app_ / "models");
  EXPECT_EQ(folders->jobs, app_ / "work" / "jobs");
  EXPECT_EQ(folders->sources, app_ / "work" / "sources");
  for (const auto* name : {"library", "models", "temporary", "exports", "work/jobs", "work/sources"})
    EXPECT_TRUE(fs::is_directory(app_ / name)) << name;
}

TEST_F(WorkFolderSetup, FailsWithTheSystemTextAndKeepsTheFoldersMadeBefore) {
  auto settings = default_settings(app_);
  // A plain file in the way fails with error 20 on Linux whatever rights the user has, whereas a
  // folder without write permission would not stop root.
  write(app_ / "temporary", "a file where the temporary folder should be");
  const auto folders = prepare_work_folders(settings);
  ASSERT_FALSE(folders.ok());
  EXPECT_EQ(folders.error(), "Not a directory (os error 20)");
  // The folders are made in a fixed order, models before temporary and exports after it. The
  // failure stops there and removes nothing already made.
  EXPECT_TRUE(fs::is_directory(app_ / "models"));
  EXPECT_FALSE(fs::exists(app_ / "exports"));
}

TEST_F(OpenLibrary, NothingPendingTouchesNothing) {
  // The defaults have no previous_projects, so open_library has nothing to carry and returns
  // before creating the projects folder or the store.
  auto settings = default_settings(app_);
  ASSERT_TRUE(open_library(settings, app_).ok());
  EXPECT_FALSE(fs::exists(settings.projects));
  EXPECT_FALSE(fs::exists(app_ / "local")) << "the store is not even opened";
}

TEST_F(OpenLibrary, CarriesRecordsOverAndStoresTheRecordWithNothingPending) {
  auto settings = default_settings(app_);
  settings.previous_projects = app_ / "old";
  settings.projects = app_ / "new" / "library";
  const auto first = save_project(app_ / "old", "First", 100);
  const auto second = save_project(app_ / "old", "Second", 200);
  // A third folder with a valid id but an unreadable record. It must neither fail the opening nor
  // be carried over, which is why two project folders are counted below, not three.
  write(app_ / "old" / core::Uuid::generate_v4().to_string() / "project.json", "{broken");

  ASSERT_TRUE(open_library(settings, app_).ok());
  EXPECT_EQ(settings.previous_projects, std::nullopt);
  for (const auto& project : {first, second}) {
    const auto carried = repository::load_project(settings.projects, project.id);
    ASSERT_TRUE(carried.ok()) << carried.error().display();
    EXPECT_EQ(*carried, project);
    EXPECT_TRUE(fs::exists(repository::project_record_path(app_ / "old", project.id))) << "copied, not moved";
  }
  EXPECT_EQ(repository::list_project_folders(settings.projects)->size(), 2u);

  // The stored member lists its keys in byte order, the cleared carry-over as null.
  const auto text = [](const fs::path& p) { return json::write_value(json::Value(p.string())); };
  // Searches for the member instead of comparing the whole body, so other members of the document
  // do not matter.
  EXPECT_NE(stored_preferences(app_).find(R"("processing":{"cache":)" + text(settings.cache) +
                                          R"(,"custom_threads":1,"exports":)" + text(settings.exports) +
                                          R"(,"previous_projects":null,"profile":"balanced","projects":)" +
                                          text(settings.projects) + R"(,"temp":)" + text(settings.temp) +
                                          R"(,"workspace":)" + text(settings.workspace) + "}"),
            std::string::npos)
      << stored_preferences(app_);
  // Reading the record back must give the settings held in memory, or the next start would carry
  // the records again.
  EXPECT_EQ(load_settings(app_).value(), settings);
}

TEST_F(OpenLibrary, AFolderThatCannotBeMadeLeavesTheCarryOverPending) {
  auto settings = default_settings(app_);
  // A file used as a parent folder makes it impossible to create blocker/old.
  write(app_ / "blocker", "");
  settings.previous_projects = app_ / "blocker" / "old";
  // The pending record is stored first, because the last check reads it back from the store and
  // not from the settings in memory.
  store_processing(json::write_value(json::to_json_value(settings).value()));

  const auto opened = open_library(settings, app_);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "could not create the library directory " + (app_ / "blocker" / "old").string() +
                                ": Not a directory (os error 20)");
  // The failure comes before the record is rewritten, so a later opening still finds the folder to
  // carry from.
  EXPECT_EQ(load_settings(app_)->previous_projects, app_ / "blocker" / "old");
}

TEST_F(OpenLibrary, APendingFolderEqualToTheProjectsFolderSavesEachRecordOntoItself) {
  auto settings = default_settings(app_);
  settings.previous_projects = settings.projects;
  const auto project = save_project(settings.projects, "Only", 1);
  const auto record = repository::project_record_path(settings.projects, project.id);
  // The first save of a project leaves no backup, so a backup found after the opening proves that
  // open_library saved the record again.
  ASSERT_FALSE(fs::exists(fs::path(record).replace_extension("json.backup")));

  ASSERT_TRUE(open_library(settings, app_).ok());
  // The backup holds the replaced text. It equals the record because the same project was written
  // over itself, so nothing is lost when source and target are one folder.
  EXPECT_EQ(read(fs::path(record).replace_extension("json.backup")), read(record));
  EXPECT_EQ(repository::load_project(settings.projects, project.id).value(), project);
}

}  // namespace
}  // namespace quesk::offline_settings
