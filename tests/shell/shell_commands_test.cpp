/*
 * Exercises the shell's commands mostly from the outside: a test builds PreparedDialogs, an Opener
 * and a ShellCommands, puts handle behind a RunningServer, posts JSON to /ipc/ targets and
 * compares status and body word for word. Where the web layer adds nothing, the Opener is called
 * directly and its error text compared. Instead of real desktop programs, small shell scripts
 * written into the temporary folder are started. Environment variables have to be set before the
 * object that reads them is made, and the order of calls matters wherever an answer or a drop is
 * used up.
 */
#include "shell/shell_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "support.h"

namespace quesk::shell {
namespace {

namespace fs = std::filesystem;
using testing::RunningServer;
using testing::ScopedVariable;
using testing::TempFolder;

// One request and the exact reply it must get. The name goes into the target unchanged, so it has
// to be encoded already: %3A is a colon and %7C a bar, which makes plugin%3Adialog%7Copen the
// command plugin:dialog|open.
struct Call {
  std::string name;  // as the bridge sends it, percent-encoded
  std::string args;
  unsigned status;
  // Compared as raw text: a JSON string keeps its quotes here, while an error is plain text
  // without them.
  std::string answer;
};

// A server whose only commands are the shell's own.
class ShellCommandsTest : public ::testing::Test {
 protected:
  // Starts a server for this list alone and sends the calls one after another, each waiting for
  // its answer, so commands that use up state see them in list order. EXPECT lets the remaining
  // calls run after a mismatch; the streamed name and arguments tell which one failed. The shell
  // is held by reference and must outlive this call, at whose end the server is stopped.
  void expect_calls(ShellCommands& shell, const std::vector<Call>& calls) {
    RunningServer running([&shell](const std::string& name, json::Value args, const Reply& reply) {
      return shell.handle(name, args, reply);
    });
    for (const auto& call : calls) {
      const auto answer = running.page_call("POST", "/ipc/" + call.name, call.args);
      EXPECT_EQ(answer.status, call.status) << call.name << " " << call.args;
      EXPECT_EQ(answer.body, call.answer) << call.name << " " << call.args;
    }
  }

  // GoogleTest makes a new fixture object for each test, so both the folder and the set of own
  // folders start out empty every time.
  TempFolder temp_;
  FolderSet own_folders_;
};

// Answers are taken from the front of the list for their kind of dialog. The four open calls get a
// path, a list, null and then 7, which is reported as unusable but is still used up, since the
// fifth call finds nothing left.
TEST_F(ShellCommandsTest, DialogsAnswerFromThePreparedFileInTurn) {
  const auto answers = temp_.path() / "answers.json";
  // The unnamed stream is closed at the end of this statement, so the whole text is on disk before
  // from_environment can look for it.
  std::ofstream(answers) << R"({"open": ["/media/a.mp4", ["/media/b.mp4", "/media/c.mp4"], null, 7],
                              "save": ["/media/d.srt", null], "message": [true, false]})";
  // Has to come before from_environment, and stays set for the whole test because of its scope.
  ScopedVariable named("QUESK_DIALOG_ANSWERS", answers.string());
  const auto dialogs = PreparedDialogs::from_environment();
  Opener opener(own_folders_);
  ShellCommands shell(*dialogs, opener, "1.2.3");
  const std::string open = "plugin%3Adialog%7Copen";
  const std::string save = "plugin%3Adialog%7Csave";
  const std::string message = "plugin%3Adialog%7Cmessage";
  // The two open calls with malformed options come when no open answer is left, yet they expect
  // the complaint about the options: arguments are checked before an answer is taken. The same
  // holds for the message calls at the end, made after true and false are gone. An unknown dialog
  // command such as confirm is refused by name.
  expect_calls(
      shell,
      {
          {open, R"({"options":{"title":"Choose a video","filters":[{"name":"Video","extensions":["mp4"]}]}})", 200,
           R"("/media/a.mp4")"},
          {open, R"({"options":{"multiple":true}})", 200, R"(["/media/b.mp4","/media/c.mp4"])"},
          {open, "{}", 200, "null"},
          {open, "{}", 400, "The prepared answer for the open dialog is not a path, a list of paths or null."},
          {open, "{}", 400, "No prepared answer is left for the open dialog."},
          {open, R"({"options":{"multiple":"yes"}})", 400,
           "invalid args `options` for command `plugin:dialog|open`: invalid type: string \"yes\", expected a boolean"},
          {open, R"({"options":{"filters":[{"name":"Video"}]}})", 400,
           "invalid args `options` for command `plugin:dialog|open`: missing field `extensions`"},
          {save, R"({"options":{"defaultPath":"clip.srt"}})", 200, R"("/media/d.srt")"},
          {save, "{}", 200, "null"},
          {message,
           R"({"message":"Delete it?","title":"Delete","kind":"warning","okLabel":"Delete","cancelLabel":"Keep"})", 200,
           "true"},
          {message, R"({"message":"Delete it?"})", 200, "false"},
          {message, R"({"message":"Again?"})", 400, "No prepared answer is left for the message dialog."},
          {message, "{}", 400,
           "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing required "
           "key message"},
          {message, R"({"message":"Hi","okLabel":5})", 400,
           "invalid args `okLabel` for command `plugin:dialog|message`: invalid type: integer `5`, expected a string"},
          {"plugin%3Adialog%7Cconfirm", "{}", 400, "Command plugin:dialog|confirm not found"},
      });
  // What is taken is gone from the file.
  EXPECT_EQ(json::parse_value(core::read_file(answers).value()).value(),
            json::parse_value(R"({"open":[],"save":[],"message":[]})").value());
}

// Unsetting the variable keeps a value from the surrounding environment out of the test. The
// version command still answers, which shows that only the dialogs depend on prepared answers.
TEST_F(ShellCommandsTest, WithoutAnswersNoDialogCanBeShown) {
  ScopedVariable unnamed("QUESK_DIALOG_ANSWERS", std::nullopt);
  const auto dialogs = PreparedDialogs::from_environment();
  Opener opener(own_folders_);
  ShellCommands shell(*dialogs, opener, "1.2.3");
  const std::string none(no_dialog_text);
  expect_calls(shell, {
                          {"plugin%3Adialog%7Copen", "{}", 400, none},
                          {"plugin%3Adialog%7Csave", "{}", 400, none},
                          {"plugin%3Adialog%7Cmessage", R"({"message":"Hi"})", 400, none},
                          {"plugin%3Aapp%7Cversion", "{}", 200, R"("1.2.3")"},
                      });
}

TEST_F(ShellCommandsTest, TheOpenerStartsItsProgramWithOneArgumentForOurOwnThingsOnly) {
  // Stands in for xdg-open: writes the arguments it got into a pipe the test reads.
  const auto pipe = temp_.path() / "arguments";
  // A named pipe rather than a file, because opening it to read waits until the program opens it
  // to write. The test needs no sleeping or polling to know when the arguments are there.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto program = temp_.path() / "fake-xdg-open";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << pipe.string() << "'\n";
  // A file made by a stream has no execute permission; without this the program could not be
  // started.
  fs::permissions(program, fs::perms::owner_all);
  const auto own = temp_.path() / "own";
  fs::create_directories(own / "clips");
  std::ofstream(own / "clips" / "my clip; rm -rf ~.mp4") << "clip";
  // Lies inside the own folder but points outside it. It is refused further down, so the check has
  // to go by where a link leads and not by where it lies.
  fs::create_symlink("/etc/hostname", own / "leads-out");
  own_folders_.add(own);
  PreparedDialogs dialogs(std::nullopt);
  Opener opener(own_folders_, program.string());
  ShellCommands shell(dialogs, opener, "1.2.3");

  const std::string clip = (own / "clips" / "my clip; rm -rf ~.mp4").string();
  // Spaces, an ampersand, $(id) and backticks would all change or cut this address if a shell ever
  // read it.
  const std::string url = "https://example.com/a b?c=$(id)&d=`id`";
  struct Case {
    std::string name;
    std::string args;
    std::string argument;  // the one argument the program gets
  };
  // A web address is passed on as written, even with its scheme in capitals. A path is tidied
  // first, so clips/../clips arrives as clips, and revealing a file hands over the folder that
  // holds it rather than the file.
  const std::vector<Case> started = {
      {"open_url", json::write_value(json::Value{{"url", url}}), url},
      {"open_url", R"({"url":"HTTP://example.com"})", "HTTP://example.com"},
      {"open_path", json::write_value(json::Value{{"path", clip}}), clip},
      {"open_path", json::write_value(json::Value{{"path", (own / "clips" / ".." / "clips").string()}}),
       (own / "clips").string()},
      {"reveal_item_in_dir", json::write_value(json::Value{{"path", clip}}), (own / "clips").string()},
  };
  // Serves both the accepted and the refused calls below, which is why expect_calls, with a server
  // of its own, is not used here.
  RunningServer running([&shell](const std::string& name, json::Value args, const Reply& reply) {
    return shell.handle(name, args, reply);
  });
  for (const auto& c : started) {
    const auto answer = running.page_call("POST", "/ipc/plugin%3Aopener%7C" + c.name, c.args);
    // ASSERT, because if no program was started the opening of the pipe below would wait forever.
    // The script in turn blocks on the pipe until the test reads it, so this answer has to arrive
    // while the program is still running.
    ASSERT_EQ(answer.status, 200u) << c.args << ": " << answer.body;
    EXPECT_EQ(answer.body, "null");
    std::ifstream arguments(pipe);  // waits for the program to open the pipe
    std::string count, argument;
    std::getline(arguments, count);
    std::getline(arguments, argument);
    EXPECT_EQ(count, "1") << c.args;
    EXPECT_EQ(argument, c.argument) << c.args;
    // Up to the program's end: a writer still open would meet the next case's reader.
    std::string more;
    // A failed read is the wanted result: it means that the program wrote exactly two lines and
    // closed its end.
    EXPECT_FALSE(std::getline(arguments, more)) << more;
  }

  const std::string only_web = "Only web links that start with http:// or https:// can be opened.";
  const std::string only_own = "Only files in QueskCut's own folders can be opened from here.";
  // Covers other schemes, text that a program could take for an option (-h), a missing key, a path
  // outside, a link leading outside and a relative path. A file missing inside the own folder gets
  // a different text, which names the path.
  std::vector<Call> refused = {
      {"plugin%3Aopener%7Copen_url", R"({"url":"file:///etc/passwd"})", 400, only_web},
      {"plugin%3Aopener%7Copen_url", R"j({"url":"javascript:alert(1)"})j", 400, only_web},
      {"plugin%3Aopener%7Copen_url", R"({"url":"-h"})", 400, only_web},
      {"plugin%3Aopener%7Copen_url", "{}", 400,
       "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing required key "
       "url"},
      {"plugin%3Aopener%7Copen_path", R"({"path":"/etc/hostname"})", 400, only_own},
      {"plugin%3Aopener%7Copen_path", json::write_value(json::Value{{"path", (own / "leads-out").string()}}), 400,
       only_own},
      {"plugin%3Aopener%7Copen_path", R"({"path":"clips"})", 400, only_own},
      {"plugin%3Aopener%7Creveal_item_in_dir", R"({"path":"/etc/hostname"})", 400, only_own},
      {"plugin%3Aopener%7Copen_path", json::write_value(json::Value{{"path", (own / "gone.mp4").string()}}), 400,
       "Nothing was found at " + (own / "gone.mp4").string() + "."},
  };
  // The files the asset route never serves are not opened either, nor a path a NUL would cut short.
  for (const auto* name : {"session.json", "cookies.txt", "local/library.sqlite3", "clips/clip.mp4.partial"}) {
    // For session.json the parent is the own folder itself; create_directories accepts one that
    // exists already.
    fs::create_directories((own / name).parent_path());
    // The files are really there, so the refusal comes from their names and not from a missing
    // file. Both opening and revealing have to refuse them.
    std::ofstream(own / name) << "private";
    for (const auto* command : {"open_path", "reveal_item_in_dir"}) {
      refused.push_back({std::string("plugin%3Aopener%7C") + command,
                         json::write_value(json::Value{{"path", (own / name).string()}}), 400, only_own});
    }
  }
  // The NUL is added as a one-character string because a literal would end at it. A C function
  // given this path would stop there and see the existing clip, so the whole text has to be
  // judged.
  refused.push_back({"plugin%3Aopener%7Copen_path",
                     json::write_value(json::Value{{"path", clip + std::string(1, '\0') + ".html"}}), 400, only_own});
  for (const auto& call : refused) {
    const auto answer = running.page_call("POST", "/ipc/" + call.name, call.args);
    EXPECT_EQ(answer.status, call.status) << call.args;
    EXPECT_EQ(answer.body, call.answer) << call.args;
  }

  // With a program that does not exist, a permitted link gets as far as the start and fails there.
  // The error has to carry both the program's path and the system's reason.
  Opener missing(own_folders_, (temp_.path() / "no-such-program").string());
  const auto failed = missing.open_url("https://example.com");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The program that opens links and files (" + (temp_.path() / "no-such-program").string() +
                                ") could not be started: No such file or directory.");

  // Without a display a file manager cannot show anything; the answer says where the file is instead.
  const Opener headless(own_folders_, (temp_.path() / "no-such-program").string(), Desktop::absent);
  const auto where = "QueskCut is running without a display, so no file manager can show it. It is at " + clip + ".";
  // This opener also has a program that does not exist. Had it tried to start it, the error would
  // be the one about starting, so the text expected here shows that nothing was launched.
  const auto shown = headless.reveal(clip);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), where);
  const auto opened = headless.open_path(clip);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), where);
  // The folder check comes before the display check: a path outside gets the ordinary refusal and
  // not the sentence that tells where the file is.
  EXPECT_EQ(headless.reveal("/etc/hostname").error(), only_own);
}

// No folder is added to own_folders_ here, so whatever is allowed is allowed through the chosen
// folders alone.
TEST_F(ShellCommandsTest, TheOpenerShowsTheFoldersChosenNowAndSaysWhereAFileIsWhenNothingCanShowIt) {
  const auto exports = temp_.path() / "my exports";
  fs::create_directories(exports / "talk");
  const std::string clip = (exports / "talk" / "clip 1.mp4").string();
  std::ofstream(clip) << "clip";
  // Stand-ins for xdg-open: one that shows things, and one on a system with nothing to show them with.
  const auto program = [this](const std::string& name, int code) {
    // Writes a script that ignores its arguments and ends with the given code, which is all the
    // opener has to go by.
    const auto path = temp_.path() / name;
    std::ofstream(path) << "#!/bin/sh\nexit " << code << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  };
  const auto shows = program("shows", 0);
  const auto gives_up = program("gives-up", 3);
  // The settings name other folders while the program runs.
  std::vector<fs::path> chosen;
  // Captures the list by reference and returns a copy of its present state. Assigning to chosen
  // later therefore changes what an existing, even const, opener allows.
  const auto chosen_now = [&chosen] { return chosen; };
  const std::string only_own = "Only files in QueskCut's own folders can be opened from here.";

  const Opener opener(own_folders_, shows, Desktop::shown, chosen_now);
  // Nothing is chosen yet, so the clip is refused although it exists.
  EXPECT_EQ(opener.reveal(clip).error(), only_own);
  // The first folder does not exist; it must not keep the second, which holds the clip, from being
  // found.
  chosen = {temp_.path() / "elsewhere", exports};
  EXPECT_TRUE(opener.reveal(clip));
  EXPECT_TRUE(opener.open_path(clip));
  EXPECT_EQ(opener.reveal("/etc/hostname").error(), only_own);
  // A private name stays refused inside a chosen folder too, just as in the own folders.
  std::ofstream(exports / "session.json") << "private";
  EXPECT_EQ(opener.open_path(exports / "session.json").error(), only_own);

  const Opener nothing(own_folders_, gives_up, Desktop::shown, chosen_now);
  // Builds the shared part of the message: for "open it" the text is "No program on this computer
  // could open it", then the program's path and code 3 in brackets. Calls about a file add where
  // it lies, while the one about a link has no place to name.
  const auto gave_up = [&gives_up](const std::string& doing) {
    return "No program on this computer could " + doing + " (" + gives_up + " ended with code 3).";
  };
  EXPECT_EQ(nothing.reveal(clip).error(), gave_up("show it in its folder") + " It is at " + clip + ".");
  EXPECT_EQ(nothing.open_path(clip).error(), gave_up("open it") + " It is at " + clip + ".");
  EXPECT_EQ(nothing.open_url("https://example.com").error(), gave_up("open the link"));
}

// Neither the name nor the permissions decide alone. A picture marked runnable is opened, a script
// named .mp4 is refused even without execute permission, and plain text is refused because it is
// not among the kinds offered.
TEST_F(ShellCommandsTest, TheOpenerHandsOverMediaAndFoldersButNothingTheDesktopWouldRun) {
  const auto own = temp_.path() / "own";
  fs::create_directories(own / "clips");
  own_folders_.add(own);
  // Creates the file and returns its path, so it can be called right inside the table below; the
  // files exist once the table is built. Permissions are set after the stream has closed.
  const auto place = [&](const std::string& name, const std::string& bytes, fs::perms mode) {
    std::ofstream(own / name, std::ios::binary) << bytes;
    fs::permissions(own / name, mode);
    return own / name;
  };
  // Mode 0600; adding the three execute bits below makes it 0711.
  const auto plain = fs::perms::owner_read | fs::perms::owner_write;
  const auto runnable = plain | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // Ends with code 0, so a path that passes the checks counts as opened and any failure below
  // comes from the checks.
  const auto shows = place("shows", "#!/bin/sh\nexit 0\n", runnable);
  const Opener opener(own_folders_, shows.string());
  // The first bytes of a real program: this test's own.
  std::string program_head(64, '\0');
  std::ifstream("/proc/self/exe", std::ios::binary).read(program_head.data(), 64);

  const struct {
    fs::path path;
    bool opened;
  } cases[] = {
      {place("clip.mp4", "clip", plain), true},
      {place("cover.jpg", "\xFF\xD8\xFF\xE0 picture", plain), true},
      // Copied from a drive that marks every file as runnable: its bytes still say picture.
      {place("from a stick.png", "\x89PNG\r\n\x1A\n picture", runnable), true},
      {place("clip.srt", "1\n00:00:00,000 --> 00:00:01,000\nHi\n", plain), true},
      {own / "clips", true},
      {place("launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", runnable), false},
      {place("launcher-plain.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", plain), false},
      {place("run.sh", "#!/bin/sh\nid\n", runnable), false},
      {place("looks like a clip.mp4", "#!/bin/sh\nid\n", runnable), false},
      {place("still a script.mp4", "#!/bin/sh\nid\n", plain), false},
      {place("a program.mp4", program_head, runnable), false},
      {place("notes.txt", "notes", plain), false},
  };
  // Both links have a media name but lead to something refused, so the target has to be judged and
  // not the name of the link.
  fs::create_symlink(own / "launcher.desktop", own / "linked clip.mp4");
  fs::create_symlink(own / "run.sh", own / "linked cover.jpg");
  for (const auto& c : cases) {
    const auto opened = opener.open_path(c.path);
    EXPECT_EQ(opened.ok(), c.opened) << c.path << (opened ? "" : ": " + opened.error());
    // The text is compared only when a refusal was both expected and received; an unexpected
    // success is already reported above and has no error to read.
    if (!c.opened && !opened.ok())
      EXPECT_EQ(opened.error(), "Only videos, pictures, sounds, subtitles and folders can be opened from here, and " +
                                    c.path.string() + " is none of them.");
  }
  for (const auto* link : {"linked clip.mp4", "linked cover.jpg"}) {
    EXPECT_FALSE(opener.open_path(own / link).ok()) << link;
  }
}

// The folder holds one example for each rule: an extension in capitals, a name with a space,
// hidden entries, a pipe named like a video, a link to a file and a link to nothing. Listing
// leaves the last two kinds of trap out, and checking refuses them with a reason, since a page can
// send a path it was never offered.
TEST_F(ShellCommandsTest, ThePagesChooserListsWhatADialogWouldOfferAndChecksWhatIsChosen) {
  const fs::path home = temp_.path() / "home";
  fs::create_directories(home / "Videos" / "talks");
  fs::create_directories(home / "archive");
  fs::create_directories(home / ".cache");
  std::ofstream(home / "Videos" / "talk.MP4") << "video";
  std::ofstream(home / "Videos" / "b roll.mov") << "video";
  std::ofstream(home / "Videos" / "notes.txt") << "text";
  std::ofstream(home / "Videos" / ".secret.mp4") << "hidden";
  // Opening a pipe to read could wait forever, so its video name must not be enough to have it
  // offered or accepted.
  ASSERT_EQ(::mkfifo((home / "Videos" / "pipe.mp4").c_str(), 0600), 0);
  fs::create_symlink(home / "Videos" / "talk.MP4", home / "Videos" / "linked.mp4");
  fs::create_symlink(home / "gone.mp4", home / "Videos" / "dangling.mp4");
  // A list call without a path starts at this folder, and every listing names it as home.
  ScopedVariable at_home("HOME", home.string());
  PreparedDialogs dialogs(std::nullopt);
  Opener opener(own_folders_);
  // The facilities command returns these three flags, which tell the page what it has to do
  // itself.
  ShellCommands shell(dialogs, opener, "1.2.3", {.window = false, .page_chooses = true, .page_asks = true});
  const auto quoted = [](const fs::path& path) { return json::write_value(json::Value(path.string())); };
  const std::string videos = (home / "Videos").string();
  // Only the inside of an options object, without its outer braces, so that the calls below can
  // place it in their own.
  const std::string video_filter = R"("filters":[{"name":"Video","extensions":["mp4","mov"]}])";
  const std::string list = "plugin%3Adialog%7Clist";
  const std::string check = "plugin%3Adialog%7Ccheck";
  // Answers come as JSON values, their members in name order.
  const auto listed = [&](const fs::path& path, const fs::path& parent, const std::string& entries) {
    // Bodies are compared as text, so the order here has to be entries, home, parent, path.
    return R"({"entries":[)" + entries + R"(],"home":)" + quoted(home) + R"(,"parent":)" + quoted(parent) +
           R"(,"path":)" + quoted(path) + "}";
  };
  const auto entry = [](const std::string& name, bool folder) {
    // The name is inserted without escaping; names used with this helper must not contain quotes
    // or backslashes.
    return std::string(R"({"folder":)") + (folder ? "true" : "false") + R"(,"name":")" + name + R"("})";
  };
  // Sorting ignores case: archive comes before Videos, though by byte value the capital V would
  // come first. With the filter mp4 and mov, Videos shows talks, b roll.mov, linked.mp4 and
  // talk.MP4; without it notes.txt appears as well, and with directory only talks remains. Paths
  // come back tidied, so Videos/talks/../ is answered as Videos and a final slash is dropped.
  expect_calls(
      shell,
      {
          {"plugin%3Aapp%7Cfacilities", "{}", 200, R"({"page_asks":true,"page_chooses":true,"window":false})"},
          // The home folder first; folders before files, names in any case.
          {list, "{}", 200, listed(home, temp_.path(), entry("archive", true) + "," + entry("Videos", true))},
          {list, R"({"path":")" + videos + R"(/talks/../","options":{)" + video_filter + "}}", 200,
           listed(home / "Videos", home,
                  entry("talks", true) + "," + entry("b roll.mov", false) + "," + entry("linked.mp4", false) + "," +
                      entry("talk.MP4", false))},
          {list, R"({"path":")" + videos + R"("})", 200,
           listed(home / "Videos", home,
                  entry("talks", true) + "," + entry("b roll.mov", false) + "," + entry("linked.mp4", false) + "," +
                      entry("notes.txt", false) + "," + entry("talk.MP4", false))},
          {list, R"({"path":")" + videos + R"(","options":{"directory":true}})", 200,
           listed(home / "Videos", home, entry("talks", true))},
          {list, R"({"path":"Videos"})", 400, "Type a full path, starting with /."},
          {list, R"({"path":")" + videos + R"(/talk.MP4"})", 400, videos + "/talk.MP4 is not a folder."},
          {list, R"({"path":")" + videos + R"(/none"})", 400, "Nothing was found at " + videos + "/none."},
          // What is chosen passes the dialog's checks.
          {check, R"({"paths":[")" + videos + R"(/./talk.MP4"],"options":{)" + video_filter + "}}", 200,
           "[" + quoted(home / "Videos" / "talk.MP4") + "]"},
          {check, R"({"paths":[")" + videos + R"(/talks/"],"options":{"directory":true}})", 200,
           "[" + quoted(home / "Videos" / "talks") + "]"},
          {check,
           R"({"paths":[")" + videos + R"(/talk.MP4",")" + videos + R"(/b roll.mov"],"options":{"multiple":true}})",
           200, "[" + quoted(home / "Videos" / "talk.MP4") + "," + quoted(home / "Videos" / "b roll.mov") + "]"},
          {check, R"({"paths":[")" + videos + R"(/talk.MP4",")" + videos + R"(/b roll.mov"]})", 400,
           "Choose one file only."},
          {check, R"({"paths":[]})", 400, "Choose a file first."},
          {check, R"({"paths":[")" + videos + R"(/notes.txt"],"options":{)" + video_filter + "}}", 400,
           "notes.txt is not one of the kinds asked for here (Video: .mp4 .mov)."},
          {check, R"({"paths":[")" + videos + R"("]})", 400, videos + " is a folder. Choose a file inside it."},
          {check, R"({"paths":[")" + videos + R"(/talk.MP4"],"options":{"directory":true}})", 400,
           videos + "/talk.MP4 is not a folder."},
          {check, R"({"paths":[")" + videos + R"(/pipe.mp4"]})", 400, videos + "/pipe.mp4 is not a regular file."},
          {check, R"({"paths":[")" + videos + R"(/dangling.mp4"]})", 400,
           "Nothing was found at " + videos + "/dangling.mp4."},
          {check, R"({"paths":["talk.mp4"]})", 400, "Type a full path, starting with /."},
          {check, "{}", 400,
           "invalid args `paths` for command `plugin:dialog|check`: command plugin:dialog|check missing required key "
           "paths"},
      });
  // Nothing lies above the root.
  EXPECT_EQ(list_folder("/", {}).value().parent, std::nullopt);
}

// Dropped files pass the same checks as chosen ones, with the same texts. The options come from
// the page with the request and say whether several files or only certain kinds are wanted.
TEST_F(ShellCommandsTest, FilesDroppedOnTheWindowAreCheckedAsADialogsAnswerAndAnsweredOnce) {
  const fs::path talk = temp_.path() / "talk.mp4";
  const fs::path notes = temp_.path() / "notes.txt";
  std::ofstream(talk) << "video";
  std::ofstream(notes) << "text";
  std::vector<fs::path> dragged;
  PreparedDialogs dialogs(std::nullopt);
  Opener opener(own_folders_);
  // The exchange hands over the pending files and leaves the list empty, which is what makes a
  // second request find nothing.
  ShellCommands shell(dialogs, opener, "1.2.3", {.window = true}, [&dragged] { return std::exchange(dragged, {}); });
  const std::string dropped = "plugin%3Awindow%7Cdropped";
  const std::string videos = R"({"options":{"multiple":true,"filters":[{"name":"Video","extensions":["mp4"]}]}})";
  const auto quoted = [](const fs::path& path) { return json::write_value(json::Value(path.string())); };
  struct Drop {
    std::vector<fs::path> files;
    std::string args;
    unsigned status;
    std::string answer;
  };
  // The same file dropped twice still counts as two when multiple is not set. One file of the
  // wrong kind refuses the whole drop, and the good one is not returned alone.
  const std::vector<Drop> cases = {
      {{talk}, videos, 200, "[" + quoted(talk) + "]"},
      {{talk, notes}, videos, 400, "notes.txt is not one of the kinds asked for here (Video: .mp4)."},
      {{talk, talk}, "{}", 400, "Choose one file only."},
      {{temp_.path()}, "{}", 400, temp_.path().string() + " is a folder. Choose a file inside it."},
      {{}, videos, 400, std::string(nothing_dropped_text)},
  };
  RunningServer running([&shell](const std::string& name, json::Value args, const Reply& reply) {
    return shell.handle(name, args, reply);
  });
  for (const auto& drop : cases) {
    // Set before the request is sent and not touched until it is answered, so the test and the
    // handler never use the list at the same time. A refused drop is used up as well: the second
    // request below expects the empty answer in every case.
    dragged = drop.files;
    const auto answer = running.page_call("POST", "/ipc/" + dropped, drop.args);
    EXPECT_EQ(answer.status, drop.status) << drop.args;
    EXPECT_EQ(answer.body, drop.answer) << drop.args;
    // A drop is answered once: asking again finds nothing.
    EXPECT_EQ(running.page_call("POST", "/ipc/" + dropped, drop.args).body, nothing_dropped_text);
  }
  // Outside the window nothing is ever dropped.
  ShellCommands in_browser(dialogs, opener, "1.2.3", {.page_chooses = true, .page_asks = true});
  // This shell was given no source of dropped files, so the command has to answer without one
  // instead of calling it.
  RunningServer browser([&in_browser](const std::string& name, json::Value args, const Reply& reply) {
    return in_browser.handle(name, args, reply);
  });
  EXPECT_EQ(browser.page_call("POST", "/ipc/" + dropped, videos).body, nothing_dropped_text);
}

}  // namespace
}  // namespace quesk::shell
