/*
 * Saves storage settings against a temporary data folder and reads back what was stored. Each save
 * gets the settings in use, which describe the running application, and the wanted ones, which
 * take effect at the next start. The tests follow a save through its stages: pending work and the
 * profile are checked first, then the folders in a fixed order, then the project records at the
 * destination, and only then is anything stored. The last test plays the following start, which
 * moves the library and clears the mark left by the save.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {
namespace {

// Starts each test with nothing stored and a valid wish, so that a test changes just the value it
// is about.
class SaveSettings : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The last value says whether work is pending; true would make every save be refused.
    in_use_ = {app_, app_ / "library", false};
    fs::create_directories(in_use_.projects);  // made at every start
    // The folders stand in the order in which a save checks them: workspace, projects, cache,
    // temp, exports. All lie under "d", which does not exist yet, so one look at "d" tells whether
    // a save made any folder. The cache folder is the one called "models".
    wanted_ = {std::nullopt,
               app_ / "d" / "work",
               app_ / "d" / "projects",
               app_ / "d" / "models",
               app_ / "d" / "tmp",
               app_ / "d" / "out",
               "custom",
               0};
  }

  // A helper that returns a value cannot use ASSERT, so a failed read is recorded as a failure and
  // empty settings are handed back for the caller's comparison.
  Settings stored() const {
    auto settings = offline_settings(app_);
    EXPECT_TRUE(settings.ok()) << settings.error();
    return settings.ok() ? *settings : Settings{};
  }

  // Without a stored record the defaults for the data folder are answered, so equality with them
  // stands for an absent record.
  void expect_nothing_stored() const { EXPECT_EQ(stored(), default_settings(app_)); }

  SettingsInUse in_use_;
  Settings wanted_;
};

// A default-made iterator is the end, so an empty folder compares equal to it. The folder must
// exist, as opening a missing one throws.
bool holds_anything(const fs::path& folder) { return fs::directory_iterator(folder) != fs::directory_iterator(); }

TEST_F(SaveSettings, ChecksEveryFolderAndStoresACarryOverFromTheFolderInUse) {
  // The caller's value must be ignored: the carry-over is taken from the settings in use, as the
  // comparison below shows.
  wanted_.previous_projects = "/sent/by/the/page";
  ASSERT_TRUE(offline_save_settings(in_use_, wanted_).ok());
  for (const auto* folder : {&wanted_.workspace, &wanted_.projects, &wanted_.cache, &wanted_.temp, &wanted_.exports}) {
    ASSERT_TRUE(fs::is_directory(*folder)) << *folder;
    EXPECT_FALSE(holds_anything(*folder)) << "the write check leaves nothing in " << *folder;
  }

  auto expected = wanted_;
  expected.previous_projects = app_ / "library";
  EXPECT_EQ(stored(), expected);
  std::string answer;
  ASSERT_TRUE(json::write_compact(stored(), answer).ok());
  const std::string d = (app_ / "d").string();
  // Pins the names and the order of the members in the JSON answer.
  EXPECT_EQ(answer, R"({"previous_projects":")" + (app_ / "library").string() + R"(","workspace":")" + d +
                        R"(/work","projects":")" + d + R"(/projects","cache":")" + d + R"(/models","temp":")" + d +
                        R"(/tmp","exports":")" + d + R"(/out","profile":"custom","custom_threads":0})");

  // A second save before the restart keeps the carry-over of the first.
  wanted_.projects = app_ / "elsewhere";
  wanted_.profile = "eco";
  ASSERT_TRUE(offline_save_settings(in_use_, wanted_).ok());
  // After the first save d/projects was the stored folder, but no start had opened it. The records
  // are still in "library", so a carry-over from d/projects would miss them.
  EXPECT_EQ(stored().previous_projects, app_ / "library");
  EXPECT_EQ(stored().profile, "eco");
}

TEST_F(SaveSettings, RefusesBusyWorkAndUnknownProfilesBeforeTouchingAFolder) {
  // The second row is wrong in both ways and shows that pending work is answered first. "Balanced"
  // shows that a profile name must match in case.
  const struct {
    bool work_pending;
    std::string profile;
    std::string answer;
  } cases[] = {
      {true, "balanced", "Finish or cancel queued work before changing directories."},
      {true, "Balanced", "Finish or cancel queued work before changing directories."},
      {false, "Balanced", "Choose a supported performance profile."},
      {false, "turbo", "Choose a supported performance profile."},
      {false, "", "Choose a supported performance profile."},
  };
  for (const auto& c : cases) {
    in_use_.work_pending = c.work_pending;
    wanted_.profile = c.profile;
    const auto saved = offline_save_settings(in_use_, wanted_);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.answer);
    EXPECT_FALSE(fs::exists(app_ / "d")) << c.profile;
  }
  expect_nothing_stored();
}

TEST_F(SaveSettings, EveryFolderMustBeAbsoluteAndThoseBeforeARefusedOneAreMade) {
  // The pointer to a member selects the one folder that a row replaces. Since each folder is made
  // before the next one is checked, made_before lists the folders that come earlier in the order:
  // a bad temp folder leaves work, projects and models behind.
  const struct {
    fs::path Settings::*folder;
    std::string given;
    std::vector<std::string> made_before;
  } cases[] = {
      {&Settings::workspace, "", {}},
      {&Settings::workspace, "work", {}},
      {&Settings::projects, "./projects", {"work"}},
      {&Settings::cache, "models", {"work", "projects"}},
      {&Settings::temp, "~/tmp", {"work", "projects", "models"}},
      {&Settings::exports, "d/out", {"work", "projects", "models", "tmp"}},
      {&Settings::exports,
       (app_ / "out").string() + std::string(1, '\0') + "/x",
       {"work", "projects", "models", "tmp"}},
  };
  for (const auto& c : cases) {
    // Folders made by the row before would otherwise pass for folders made by this one.
    fs::remove_all(app_ / "d");
    auto wanted = wanted_;
    wanted.*c.folder = c.given;
    const auto saved = offline_save_settings(in_use_, wanted);
    ASSERT_FALSE(saved.ok()) << c.given;
    EXPECT_EQ(saved.error(), "Choose absolute directory paths.");
    for (const auto& name : c.made_before) EXPECT_TRUE(fs::is_directory(app_ / "d" / name)) << name;
    EXPECT_EQ(fs::exists(app_ / "d"), !c.made_before.empty()) << c.given;
  }
  // The last row holds a zero byte after "out". A system call would stop reading there and make
  // this folder, so the path has to be refused as a whole.
  EXPECT_FALSE(fs::exists(app_ / "out"));
  expect_nothing_stored();
}

// Points HOME at a folder while it lives.
class HomeFolder {
 public:
  explicit HomeFolder(const fs::path& home) {
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    if (const char* usual = std::getenv("HOME")) usual_ = usual;
    ::setenv("HOME", home.c_str(), 1);
  }
  // Runs on every way out of a test, also when an ASSERT returns early, so later tests see the
  // usual HOME.
  ~HomeFolder() {
    if (usual_) {
      ::setenv("HOME", usual_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set, in which case it is removed again rather than set to an empty
  // text.
  std::optional<std::string> usual_;
};

TEST_F(SaveSettings, AFolderInAPlaceThatIsNotItsOwnIsRefusedWithItsReason) {
  // The data folder lies two levels down so that its parent, "share", can be offered as a folder
  // that holds it.
  const fs::path data = app_ / "share" / "quesk";
  const fs::path home = app_ / "home";
  const fs::path d = app_ / "d";
  fs::create_directories(home);
  // A link is judged by where it leads, while the answer names the path as it was given.
  fs::create_directory_symlink("/", app_ / "root-link");
  in_use_ = {data, data / "library", false};
  fs::create_directories(in_use_.projects);
  const HomeFolder at(home);

  // Folders are compared with those earlier in the order, so the later one is named. With the
  // workspace at d/projects/work, it is the projects folder that is refused, for holding the
  // workspace. Exports at "d" would hold four others; the answer names the first, the workspace.
  // The jobs and sources folders inside the workspace are reserved too.
  const struct {
    fs::path Settings::*folder;
    fs::path given;
    std::string answer;
  } cases[] = {
      {&Settings::cache, "/", "The cache folder cannot be /: that is the root of the file system."},
      {&Settings::cache, app_ / "root-link",
       "The cache folder cannot be " + (app_ / "root-link").string() + ": that is the root of the file system."},
      {&Settings::exports, home,
       "The exports folder cannot be " + home.string() + ": that is your home folder itself."},
      {&Settings::projects, app_ / "share",
       "The projects folder cannot be " + (app_ / "share").string() + ": it holds QueskCut's own data folder " +
           data.string() + "."},
      {&Settings::cache, data, "The cache folder cannot be " + data.string() + ": that is QueskCut's own data folder."},
      {&Settings::temp, data / "local" / "tmp",
       "The temp folder cannot be " + (data / "local" / "tmp").string() + ": it lies inside " +
           (data / "local").string() + ", QueskCut's private store."},
      {&Settings::exports, data / "media",
       "The exports folder cannot be " + (data / "media").string() + ": that is QueskCut's folder of fetched media."},
      {&Settings::exports, data / "brand" / "out",
       "The exports folder cannot be " + (data / "brand" / "out").string() + ": it lies inside " +
           (data / "brand").string() + ", QueskCut's folder of brand files."},
      {&Settings::workspace, d / "projects" / "work",
       "The projects folder cannot be " + (d / "projects").string() + ": it holds " +
           (d / "projects" / "work").string() + ", the workspace folder."},
      {&Settings::projects, d / "work",
       "The projects folder cannot be " + (d / "work").string() + ": that is already the workspace folder."},
      {&Settings::projects, d / "work" / "jobs" / "p",
       "The projects folder cannot be " + (d / "work" / "jobs" / "p").string() + ": it lies inside " +
           (d / "work" / "jobs").string() + ", the jobs folder of the workspace."},
      {&Settings::cache, d / "work" / "sources",
       "The cache folder cannot be " + (d / "work" / "sources").string() +
           ": that is already the sources folder of the workspace."},
      {&Settings::exports, d / "projects" / "out",
       "The exports folder cannot be " + (d / "projects" / "out").string() + ": it lies inside " +
           (d / "projects").string() + ", the projects folder."},
      {&Settings::temp, d / "models",
       "The temp folder cannot be " + (d / "models").string() + ": that is already the cache folder."},
      {&Settings::exports, d,
       "The exports folder cannot be " + d.string() + ": it holds " + (d / "work").string() +
           ", the workspace folder."},
  };
  for (const auto& c : cases) {
    // Each row starts without the folders that earlier rows may have made.
    fs::remove_all(d);
    auto wanted = wanted_;
    wanted.*c.folder = c.given;
    const auto saved = offline_save_settings(in_use_, wanted);
    ASSERT_FALSE(saved.ok()) << c.given;
    EXPECT_EQ(saved.error(), c.answer);
  }
  EXPECT_FALSE(fs::exists(data / "local" / "tmp")) << "a refused folder is not made";
  EXPECT_FALSE(fs::exists(data / "media"));

  // The defaults share the data folder as they were made to: the workspace is it, the rest lie in it.
  EXPECT_TRUE(offline_save_settings(in_use_, default_settings(data)).ok());
}

// Another user's home that lies outside the system folders, if this machine has such a user.
std::optional<fs::path> another_users_home() {
  std::optional<fs::path> found;
  ::setpwent();
  // getpwent may reuse its storage at the next call, so the home is copied out before the loop
  // goes on.
  while (const passwd* user = ::getpwent()) {
    const std::string home = user->pw_dir ? user->pw_dir : "";
    // The prefixes have no closing slash, so "/lib" also skips "/lib64". Skipping too much only
    // passes over a candidate. For an ordinary user root's /root qualifies, while a run as root
    // skips that entry by its user id and goes on to another.
    const bool system = home.empty() || home == "/" || home.starts_with("/usr") || home.starts_with("/var") ||
                        home.starts_with("/bin") || home.starts_with("/sbin") || home.starts_with("/run") ||
                        home.starts_with("/dev") || home.starts_with("/proc") || home.starts_with("/opt") ||
                        home.starts_with("/srv") || home.starts_with("/etc") || home.starts_with("/lib") ||
                        home.starts_with("/boot") || home.starts_with("/sys");
    if (user->pw_uid != ::geteuid() && !system) {
      found = home;
      break;
    }
  }
  ::endpwent();
  return found;
}

TEST_F(SaveSettings, TheSystemsFoldersAndOtherUsersHomesAreRefusedForEveryFolder) {
  const HomeFolder at(app_ / "home");
  fs::create_directory_symlink("/etc", app_ / "etc-link");
  // Some entries need not exist, and two go through a link to /etc: a folder is judged by its
  // place, before anything is made there.
  std::vector<fs::path> system = {"/etc", "/etc/ssh", "/usr",    "/usr/bin", "/bin", "/sbin",           "/lib",
                                  "/boot", "/dev",    "/proc",   "/sys",     "/run", "/var",            "/var/lib",
                                  "/srv",  "/opt",    "/opt/quesk-never-made", app_ / "etc-link", app_ / "etc-link" / "ssh"};
  // Five roles times nineteen folders make 95 saves, so no role is left without the check.
  for (const auto& role : {&Settings::workspace, &Settings::projects, &Settings::cache, &Settings::temp,
                           &Settings::exports}) {
    for (const auto& folder : system) {
      auto wanted = wanted_;
      wanted.*role = folder;
      const auto saved = offline_save_settings(in_use_, wanted);
      ASSERT_FALSE(saved.ok()) << folder;
      EXPECT_TRUE(saved.error().find(" folder cannot be " + folder.string() + ": ") != std::string::npos) << saved.error();
      // A folder may be a system folder itself or lie inside one, and the wording differs. Both
      // are accepted since the machine decides: /bin can be a folder of its own or a link into
      // /usr.
      EXPECT_TRUE(saved.error().find(", a folder of the system. Choose a folder of your own.") != std::string::npos ||
                  saved.error().ends_with(": that is a folder of the system. Choose a folder of your own."))
          << saved.error();
    }
  }
  EXPECT_FALSE(fs::exists("/opt/quesk-never-made"));
  expect_nothing_stored();

  // Debian's "nobody" has one ("/nonexistent"), which no folder may lie in either.
  const auto theirs = another_users_home();
  // Fails rather than skips when there is no such user, so the check cannot drop out unnoticed.
  ASSERT_TRUE(theirs) << "no other user's home outside the system folders on this machine";
  // Both the home itself and a folder below it must be refused; neither has to exist.
  for (const auto& folder : {*theirs, *theirs / "clips"}) {
    auto wanted = wanted_;
    wanted.exports = folder;
    const auto saved = offline_save_settings(in_use_, wanted);
    ASSERT_FALSE(saved.ok()) << folder;
    EXPECT_TRUE(saved.error().starts_with("The exports folder cannot be " + folder.string() + ": ")) << saved.error();
    EXPECT_TRUE(saved.error().find(", another user. Choose a folder of your own.") != std::string::npos)
        << saved.error();
  }
}

TEST_F(SaveSettings, AFolderThatCannotBeMadeOrWrittenAnswersTheSystemText) {
  // A plain file stands where the projects folder should go. Its place is acceptable, so the
  // refusal comes from the system when the folder is to be made.
  write(app_ / "d" / "file", "");
  wanted_.projects = app_ / "d" / "file";
  auto saved = offline_save_settings(in_use_, wanted_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Not a directory (os error 20)");

  // No one, not even the superuser, creates files in /proc, and it is no folder to offer anyway.
  wanted_.projects = "/proc";
  saved = offline_save_settings(in_use_, wanted_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "The projects folder cannot be /proc: that is a folder of the system. Choose a folder of your own.");
  expect_nothing_stored();
}

TEST_F(SaveSettings, ARecordInUseMayNotReplaceADifferentOneAtTheDestination) {
  // The times 100 and 200 fix the order of the checks, which go from the newest record to the
  // oldest.
  const auto older = save_project(in_use_.projects, "Older", 100);
  const auto newer = save_project(in_use_.projects, "Newer", 200);
  const auto destination = [&](const records::Project& p) {
    return repository::project_record_path(wanted_.projects, p.id);
  };

  // The newest record is checked first; the older one finds a stranger in its place.
  write(destination(older), "{}");
  // The record's folder for the newer project is made during its check, which shows that it came
  // first. The conflict at the older one then ends the save before any record is copied.
  auto saved = offline_save_settings(in_use_, wanted_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "The destination already contains a different project record. Choose an empty directory.");
  EXPECT_TRUE(fs::is_directory(destination(newer).parent_path()));
  EXPECT_FALSE(fs::exists(destination(newer))) << "nothing is copied";
  expect_nothing_stored();

  // The same bytes are no conflict.
  write(destination(older), read(repository::project_record_path(in_use_.projects, older.id)));
  // The older record now stands at the destination byte for byte, so the same save goes through.
  ASSERT_TRUE(offline_save_settings(in_use_, wanted_).ok());
  EXPECT_EQ(stored().projects, wanted_.projects);
}

TEST_F(SaveSettings, TheProjectsFolderInUseWrittenOtherwiseIsTheSameFolder) {
  const auto project = save_project(in_use_.projects, "Kept", 1);
  // A trailing slash, a trailing "/./" and a dot in the middle all lead to the folder in use. Its
  // own records must not count as strangers at the destination.
  for (const auto& spelling :
       {in_use_.projects.string() + "/", in_use_.projects.string() + "/./", (app_ / "." / "library").string()}) {
    wanted_.projects = spelling;
    ASSERT_TRUE(offline_save_settings(in_use_, wanted_).ok()) << spelling;
    // The path is stored as it was written, not in a tidied form.
    EXPECT_EQ(stored().projects, spelling);
    EXPECT_EQ(stored().previous_projects, app_ / "library");
  }
  EXPECT_EQ(repository::load_project(in_use_.projects, project.id).value(), project);
}

TEST_F(SaveSettings, AMalformedStoredRecordIsRefusedByBothCommands) {
  // The record lacks every member after the workspace; the answer names the first one missing.
  store_processing(R"({"workspace":"/w"})");
  const auto shown = offline_settings(app_);
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error(), "The stored storage settings could not be read: missing field `projects`.");
  // A save reads the stored record too, so a damaged one stops it instead of being silently
  // replaced.
  const auto saved = offline_save_settings(in_use_, wanted_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), shown.error());
  EXPECT_EQ(offline_settings(app_).error(), shown.error()) << "the record stays as it was";
}

// The whole move: a save marks the carry-over, the next start completes it.
TEST_F(SaveSettings, TheNextStartCarriesTheLibraryOverToTheSavedFolder) {
  const auto project = save_project(in_use_.projects, "Moved", 1);
  wanted_.profile = "performance";
  ASSERT_TRUE(offline_save_settings(in_use_, wanted_).ok());

  // These calls play the next start in its order: the settings are loaded, the library is opened,
  // and then the work folders are prepared.
  auto settings = load_settings(app_);
  ASSERT_TRUE(settings.ok()) << settings.error();
  ASSERT_TRUE(open_library(*settings, app_).ok());
  const auto folders = prepare_work_folders(*settings);
  ASSERT_TRUE(folders.ok()) << folders.error();

  // The record is looked up in the new folder, and it must equal the one saved in the old.
  EXPECT_EQ(repository::load_project(wanted_.projects, project.id).value(), project);
  EXPECT_EQ(folders->models, wanted_.cache);
  EXPECT_EQ(folders->jobs, wanted_.workspace / "jobs");
  // wanted_ has no previous projects folder, so equality shows both that the carry-over mark is
  // gone and that the other settings came through the start unchanged.
  EXPECT_EQ(stored(), wanted_) << "nothing pending any more";
}

}  // namespace
}  // namespace quesk::offline_settings
