#include "app/setup.h"
#include "shell/events.h"

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "project_fixture.h"
#include "repository/project_store.h"
#include "temp_folder.h"

namespace quesk::app {
namespace {

namespace fs = std::filesystem;
using records::JobState;

// Stops short of calling setup_app, so that a test can first arrange what start-up will find on
// disk.
class AppFolder : public quesk::testing::TempFolderTest {
 protected:
  // The base set-up comes first because root_ is read right after it.
  void SetUp() override {
    quesk::testing::TempFolderTest::SetUp();
    root = root_;
    // The path is only named here, not created. A test that writes straight into it has to make
    // the folder itself.
    app_data = root / "app.quesk.desktop.offline";
  }

  // A project saved where the default settings keep the library.
  records::Project plant(JobState state, std::uint64_t created_at_ms) {
    // The creation time doubles as the name, so plant(state, 2000) gives "Project 2000" and a
    // failure shows which record it concerns.
    records::Project project = testing::named_project("Project " + std::to_string(created_at_ms));
    project.created_at_ms = created_at_ms;
    project.job.state = state;
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
    // Project cannot do.
    EXPECT_TRUE(repository::save_project_record(app_data / "library", project).ok());
    return project;
  }

  // Reads the record from disk again, so a test sees what was saved and not what is held in
  // memory. The result is dereferenced unchecked, so the id must belong to a saved project.
  records::Project load(const core::Uuid& id) { return *repository::load_project(app_data / "library", id); }

  fs::path root, app_data;
  jobs::WakeChannel job_wake;
  shell::EventHub events;
  // The sink holds a pointer to this fixture and forwards to its event hub, so it can be used only
  // while the fixture lives.
  core::EventSink sink = [this](std::string_view name, std::string_view payload) { return events.emit(name, payload); };
};

// The queued projects are planted as 2000, 1000, 3000 and expected back as 1000, 2000, 3000, so
// the order has to come from the creation time and not from the order of saving.
TEST_F(AppFolder, StartUpRequeuesWaitingProjectsOldestFirstAndSettlesInterruptedOnes) {
  const auto second = plant(JobState::queued, 2000);
  const auto first = plant(JobState::queued, 1000);
  const auto third = plant(JobState::queued, 3000);
  // Its time lies between two queued projects, so if start-up re-queued it, it would show up in
  // the middle of the waiting list.
  const auto interrupted = plant(JobState::transcribing, 1500);
  const auto finished = plant(JobState::completed, 500);

  auto setup = setup_app(app_data, root / "local", root / "program", job_wake, sink);
  ASSERT_TRUE(setup.ok()) << setup.error();
  // Comparing the whole list also proves that neither the interrupted nor the finished project was
  // queued.
  EXPECT_EQ(setup->state->queue().waiting(), (std::vector<core::Uuid>{first.id, second.id, third.id}));
  for (const char* folder : {"models", "media", "jobs", "sources", "library"})
    EXPECT_TRUE(fs::is_directory(app_data / folder)) << folder;

  // Loaded afresh, which shows that start-up wrote the cancellation into the record.
  const auto settled = load(interrupted.id);
  EXPECT_EQ(settled.job.state, JobState::cancelled);
  EXPECT_TRUE(settled.job.finished_at_ms.has_value());
  EXPECT_EQ(settled.job.failure_reason,
            "Interrupted when the app closed. Running it again resumes from the last finished stage.");
  // The whole record is compared: start-up must not touch a project that had already finished.
  EXPECT_EQ(load(finished.id), finished);
}

TEST_F(AppFolder, ALibraryFolderThatCannotBeCreatedStopsStartUp) {
  // The parent has to exist first, because an ofstream does not create folders and the blocking
  // file would silently not be written.
  fs::create_directories(app_data);
  std::ofstream(app_data / "library") << "a file where the folder should be";
  auto setup = setup_app(app_data, root / "local", root / "program", job_wake, sink);
  ASSERT_FALSE(setup.ok());
  // Only the system's own wording is looked for, so the text around it may change.
  EXPECT_NE(setup.error().find("Not a directory"), std::string::npos) << setup.error();
}

TEST_F(AppFolder, ToolsAreTakenFromBesideTheProgramElseFromTheSearchPath) {
  const fs::path program = root / "program";
  // The cases depend on what stands at the tool's name. A regular file or a link leading to one
  // counts as bundled; a folder, a dangling link or nothing at all falls back to the search path.
  const struct {
    const char* name;
    // A plain function pointer is enough because the arranging lambdas capture nothing; the
    // program folder is passed in.
    void (*arrange)(const fs::path& program);
    const char* tool;
    bool beside;  // else the bare name, with one warning
  } cases[] = {
      {"a file beside", [](const fs::path& p) { std::ofstream(p / "ffmpeg") << "tool"; }, "ffmpeg", true},
      {"a folder beside", [](const fs::path& p) { fs::create_directory(p / "ffmpeg"); }, "ffmpeg", false},
      {"nothing beside", [](const fs::path&) {}, "ffprobe", false},
      {"a link to a file",
       [](const fs::path& p) {
         // The real file has another name, so the link is the only thing found under "deno".
         std::ofstream(p / "real-deno") << "tool";
         fs::create_symlink(p / "real-deno", p / "deno");
       },
       "deno", true},
      {"a link to nothing", [](const fs::path& p) { fs::create_symlink(p / "gone", p / "deno"); }, "deno", false},
      {"the name as given", [](const fs::path& p) { std::ofstream(p / "yt-dlp") << "tool"; }, "yt-dlp", true},
  };
  for (const auto& c : cases) {
    // Starts each case from an empty folder. Otherwise the "ffmpeg" file of the first case would
    // make create_directory fail in the second, and the first "deno" link would block the later
    // one.
    fs::remove_all(program);
    fs::create_directories(program);
    c.arrange(program);
    ::testing::internal::CaptureStdout();
    // The warning is printed to standard output, so the call has to sit between starting and
    // ending the capture.
    const fs::path found = locate_tool(program, c.tool);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // A bundled tool comes back as the full path, and for a link that is the link's own path and
    // not its target. Otherwise the bare name comes back, such as "ffprobe".
    EXPECT_EQ(found, c.beside ? program / c.tool : fs::path(c.tool)) << c.name;
    const std::string warning = std::string("no bundled binary; falling back to PATH tool=") + c.tool + "\n";
    const auto at = log.find(warning);
    EXPECT_EQ(at != std::string::npos, !c.beside) << c.name << ": " << log;
    // Searching again from one character further on proves that the warning was printed once and
    // not repeated.
    if (at != std::string::npos) {
      EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << c.name << ": " << log;
    }
  }
}

// The application's commands over real project records.
class ApplicationCommands : public AppFolder {
 protected:
  // Start-up runs here with no projects planted, so the queue is empty when a test begins. A test
  // that needs a waiting project enqueues it by hand.
  void SetUp() override {
    AppFolder::SetUp();
    auto made = setup_app(app_data, root / "local", root / "program", job_wake, sink);
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
    // empty setup.
    ASSERT_TRUE(made.ok()) << made.error();
    // Has to happen before the contexts are built, since they are given the state that setup owns.
    setup = std::move(*made);
    contexts.emplace(command_contexts(*setup.state,
                                      [this](jobs::WorkGuard update_mark) -> Status {
                                        // A refused restart drops the update mark on return, which
                                        // frees the gate again. An accepted one keeps the mark in
                                        // restart_marks, so the gate stays closed to new work.
                                        if (!restart_answer) return restart_answer;
                                        restart_marks.push_back(std::move(update_mark));
                                        return {};
                                      },
                                      {.grant = [](const fs::path&) { return Status{}; },
                                       .reveal = [this](const fs::path& path) -> Status {
                                         // Recorded before answering, so refused paths are listed
                                         // as well.
                                         revealed.push_back(path);
                                         return reveal_answer;
                                       }}));
    // The dispatcher was constructed with this member while it was still empty. It is filled in
    // place here, before the first command is sent.
    surface = command_surface(&*contexts);
  }

  // Sends one command and waits for its answer, giving "ok:" or "error:" followed by the body. A
  // command that answers null therefore reads "ok:null".
  std::string call(const std::string& name, const json::Value& args) {
    std::promise<std::string> answer;
    // The reply refers to the local promise, which stays alive because this function blocks on the
    // future below. A second answer would throw, since a promise takes one value.
    shell::Reply reply([&](shell::Answer a) { answer.set_value((a.ok ? "ok:" : "error:") + a.body); });
    EXPECT_TRUE(dispatcher.dispatch_command(name, args, reply));
    return answer.get_future().get();
  }
  json::Value id_arg(const core::Uuid& id) { return json::Value{{"id", id.to_string()}}; }

  StartUp setup;
  Status restart_answer;                       // what asking for a restart answers
  Status reveal_answer;                        // what the file manager's reveal answers
  std::vector<fs::path> revealed;              // the paths handed to it
  // Declared after setup, so the marks are released before the state whose gate they hold.
  std::vector<jobs::WorkGuard> restart_marks;  // the update marks handed over with each restart asked for
  // Optional because it can be built only once start-up has produced a state.
  std::optional<CommandContexts> contexts;
  command::Surface surface;
  // Members are destroyed in reverse order, so the dispatcher and this pool go before the surface,
  // contexts and state that running commands use.
  core::TaskPool pool{1};
  Dispatcher dispatcher{surface, pool};
};

TEST_F(ApplicationCommands, CancelTakesAWaitingProjectOffTheQueue) {
  const auto waiting = plant(JobState::queued, 1000);
  const auto elsewhere = plant(JobState::completed, 2000);
  // Start-up has already run, so planting the record as queued does not put it on the queue.
  setup.state->queue().enqueue_project(waiting.id);

  EXPECT_EQ(call("cancel_job", id_arg(waiting.id)), "ok:null");
  EXPECT_TRUE(setup.state->queue().waiting().empty());
  const auto cancelled = load(waiting.id);
  EXPECT_EQ(cancelled.job.state, JobState::cancelled);
  EXPECT_EQ(cancelled.job.failure_reason, "Taken off the queue before it started. Running it again puts it back.");

  // A project that is neither waiting nor running is refused, and its record stays exactly as it
  // was.
  EXPECT_EQ(call("cancel_job", id_arg(elsewhere.id)), "error:That job is not running.");
  EXPECT_EQ(load(elsewhere.id), elsewhere);
}

TEST_F(ApplicationCommands, RemovingADownloadedSource) {
  // It has no source link and is also marked as running. The expected answer is about ownership,
  // so that check comes before the one for running work.
  auto own = plant(JobState::transcribing, 1000);
  auto linked = plant(JobState::completed, 2000);
  linked.source_url = "https://example.org/watch?v=1";
  linked.poster_path = "/poster.jpg";
  ASSERT_TRUE(repository::save_project_record(app_data / "library", linked).ok());
  auto running_link = plant(JobState::rendering, 3000);
  running_link.source_url = "https://example.org/watch?v=2";
  ASSERT_TRUE(repository::save_project_record(app_data / "library", running_link).ok());
  // It has a link but its file lies outside the application's folder. It is completed, so only the
  // location of the file can be the reason for refusing.
  auto foreign = plant(JobState::completed, 4000);
  foreign.source_url = "https://example.org/watch?v=3";
  foreign.source_path = "/home/user/Videos/mine.mp4";
  ASSERT_TRUE(repository::save_project_record(app_data / "library", foreign).ok());

  // Downloads are kept in a folder named after the project's id.
  const fs::path download = app_data / "sources" / linked.id.to_string();
  fs::create_directories(download);
  std::ofstream(download / "talk.mp4") << "video";

  const struct {
    core::Uuid id;
    const char* answer_starts;
  } cases[] = {
      {own.id, "error:That recording is your own file. QueskCut will not delete it."},
      {running_link.id, "error:That project is still running."},
      {foreign.id, "error:That file is not one QueskCut downloaded."},
      {linked.id, "ok:{"},
  };
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  for (const auto& c : cases) EXPECT_EQ(call("remove_downloaded_source", id_arg(c.id)).rfind(c.answer_starts, 0), 0u);
  // The project's whole download folder goes, not just the video in it.
  EXPECT_FALSE(fs::exists(download));
  const auto removed = load(linked.id);
  // The project itself stays. Its record gains the time of removal and loses the poster path.
  EXPECT_TRUE(removed.source_removed_at_ms.has_value());
  EXPECT_FALSE(removed.poster_path.has_value());
}

// The full JSON text is compared, so the order of members and the explicit nulls are part of what
// the page receives. Nobody has signed in or paired here.
TEST_F(ApplicationCommands, SessionAndQueueAnswers) {
  EXPECT_EQ(call("session", json::Value::object()),
            R"(ok:{"host":"","account":null,"entitlement":null,"signed_in":false})");
  EXPECT_EQ(call("job_queue", json::Value::object()), R"(ok:{"running":null,"waiting":[]})");
  EXPECT_EQ(call("sync_settings", json::Value::object()),
            R"(ok:{"host":"","paired":false,"last_synced_at_ms":null,"last_error":null})");
  // A newly generated id belongs to no saved project.
  EXPECT_EQ(call("get_project", id_arg(core::Uuid::generate_v4())).rfind("error:", 0), 0u);
}

TEST_F(ApplicationCommands, TheOpeningMarkNamesTheProjectThatDidNotOpen) {
  const auto first = core::Uuid::generate_v4();
  const auto second = core::Uuid::generate_v4();
  const auto none = json::Value::object();
  EXPECT_EQ(call("trouble_opening", none), "ok:null");
  EXPECT_EQ(call("project_opened", none), "ok:null");
  EXPECT_EQ(call("opening_project", id_arg(first)), "ok:null");
  // A second opening replaces the first: there is one mark, and it names the latest project.
  EXPECT_EQ(call("opening_project", id_arg(second)), "ok:null");
  EXPECT_EQ(call("trouble_opening", none), "ok:\"" + second.to_string() + "\"");
  EXPECT_EQ(call("project_opened", none), "ok:null");
  EXPECT_EQ(call("trouble_opening", none), "ok:null");

  std::string upper = second.to_string();
  // The cast to unsigned char is required because toupper is undefined for negative char values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The mark is written straight to its file here. Surrounding white space is ignored and an
  // upper-case id is answered in lower case, while empty text, other text or a stray byte before a
  // good id counts as no mark.
  const struct {
    std::string content;
    std::string answer;
  } marks[] = {
      {"  " + second.to_string() + "\n", "ok:\"" + second.to_string() + "\""},
      {upper, "ok:\"" + second.to_string() + "\""},
      {"", "ok:null"},
      {"not an id", "ok:null"},
      {std::string("\xff") + second.to_string(), "ok:null"},
  };
  for (const auto& m : marks) {
    // Truncating matters, because the marks differ in length and remains of a longer one would
    // spoil the next.
    std::ofstream(app_data / "opening.lock", std::ios::binary | std::ios::trunc) << m.content;
    EXPECT_EQ(call("trouble_opening", none), m.answer) << m.content;
    // Asking does not clear the mark, not even an unreadable one.
    EXPECT_TRUE(fs::exists(app_data / "opening.lock"));
  }
}

TEST_F(ApplicationCommands, CarefulModeIsOffAtStartAndTurningItOffWakesTheWorker) {
  const auto none = json::Value::object();
  // Start-up re-queued nothing here, so every wake-up below comes from the commands.
  EXPECT_EQ(call("safe_mode", none), "ok:false");
  // Turning the mode on must not wake the worker, so this call adds nothing to the count below.
  EXPECT_EQ(call("set_safe_mode", json::Value{{"on", true}}), "ok:true");
  EXPECT_EQ(call("safe_mode", none), "ok:true");
  EXPECT_EQ(call("set_safe_mode", json::Value{{"on", false}}), "ok:false");
  // The mode is already off, yet this call wakes the worker too.
  EXPECT_EQ(call("set_safe_mode", json::Value{{"on", false}}), "ok:false");
  // Closing first lets receive hand out the wake-ups already sent and then report the end. On an
  // open, empty channel the loop would wait forever.
  job_wake.close();
  int wakes = 0;
  while (job_wake.receive()) ++wakes;
  // One for each of the two calls that turned the mode off.
  EXPECT_EQ(wakes, 2);
}

TEST_F(ApplicationCommands, RestartingAfterAnUpdateWaitsForIdleWork) {
  const auto none = json::Value::object();
  const std::string refused = "error:Finish or cancel active work before restarting QueskCut.";
  // This is the gate the commands themselves consult, so a guard taken from it here counts as real
  // work to them.
  jobs::WorkGate& gate = *setup.state->jobs().gate;
  const struct {
    const char* name;
    std::function<std::optional<jobs::WorkGuard>()> busy;  // what runs during the call
    const char* restart_answer;                            // nullptr: the restart can be carried out
    std::string answer;
  } cases[] = {
      {"a registered job", [&] { return std::optional(gate.refuse_while_updating().value()); }, nullptr, refused},
      {"an edit, a render or a following", [&] { return std::optional(gate.hold_active_work().value()); }, nullptr,
       refused},
      {"a job marked running",
       [&] {
         // The queue itself remembers the running job, so there is no guard to return.
         setup.state->queue().set_running(core::Uuid::generate_v4());
         return std::optional<jobs::WorkGuard>();
       },
       nullptr, refused},
      {"a job's engine still registered",
       [&] {
         // The process pointer may be null, because the registration alone counts as active work.
         setup.state->queue().register_process(core::Uuid::generate_v4(), nullptr);
         return std::optional<jobs::WorkGuard>();
       },
       nullptr, refused},
      {"a restart that cannot be carried out", [] { return std::optional<jobs::WorkGuard>(); },
       "QueskCut cannot start again because its program file is missing.",
       "error:QueskCut cannot start again because its program file is missing."},
  };
  for (const auto& c : cases) {
    restart_answer = c.restart_answer ? Status(Error{c.restart_answer}) : Status{};
    {
      // The guard lives to the end of this inner block, so it covers the call and is gone before
      // the gate is checked again.
      auto busy = c.busy();
      EXPECT_EQ(call("restart_after_update", none), c.answer) << c.name;
    }
    // Undoes what the queue cases left behind. Otherwise the last case would be refused for active
    // work and never reach the failing restart.
    setup.state->queue().set_running(std::nullopt);
    setup.state->queue().take_all_processes();
    EXPECT_TRUE(restart_marks.empty()) << c.name;
    // Refused, the gate is as it was: new work is taken.
    EXPECT_TRUE(gate.refuse_while_updating().ok()) << c.name;
  }

  // The last case left an error here, which would make this restart fail too.
  restart_answer = {};
  EXPECT_EQ(call("restart_after_update", none), "ok:null");
  // The accepted restart handed over one mark, and the fixture still holds it while the gate is
  // tried below.
  ASSERT_EQ(restart_marks.size(), 1u);
  // Until the process ends, nothing new starts.
  const auto refused_work = gate.refuse_while_updating();
  ASSERT_FALSE(refused_work.ok());
  EXPECT_EQ(refused_work.error(), jobs::updating_text);
}

TEST_F(ApplicationCommands, UpdatesNeedTheirFlagAndABuildWithAnUpdateService) {
  // This test program is built without the release settings.
  EXPECT_EQ(call("offline_update", json::Value{{"install", false}}), "ok:{\"available\":false,\"set_up\":false}");
  // Merely asking is answered with a plain "not available", but asking to install is an error.
  EXPECT_EQ(call("offline_update", json::Value{{"install", true}}),
            "error:Updates are not set up in this build of QueskCut.");
  // A missing flag and a flag that is text are both refused; neither is quietly read as false.
  EXPECT_TRUE(call("offline_update", json::Value::object()).starts_with("error:"));
  EXPECT_TRUE(call("offline_update", json::Value{{"install", "yes"}}).starts_with("error:"));
}

// The project commands' arguments as the page sends them; the engine is not
// beside this test program, so creation ends at the probe-free refusals.
TEST_F(ApplicationCommands, ProjectCommandsReadTheirArgumentsAsThePageSendsThem) {
  const auto none = json::Value::object();
  // Nothing is created at this path, and the expected refusal repeats it in full.
  const std::string missing = (root / "missing.mp4").string();
  struct Case {
    std::string command;
    json::Value args;
    std::string answer;
  };
  // Leaving options out and sending null for them give the same answer. With complete options the
  // offline refusal comes even though the file is missing too, so options are judged before the
  // file is looked for.
  const Case cases[] = {
      {"create_project", {{"name", ""}, {"sourcePath", missing}}, "error:There is no file at " + missing + "."},
      {"create_project",
       {{"name", ""}, {"sourcePath", missing}, {"options", nullptr}},
       "error:There is no file at " + missing + "."},
      {"create_project",
       {{"name", ""},
        {"sourcePath", missing},
        {"options",
         {{"preset", "podcast"},
          {"caption_style", "clean"},
          {"pace", "natural"},
          {"clip_count", 3},
          {"preview", false}}}},
       "error:Cloud options are unavailable in Offline Edition."},
      {"disk_space", none, R"(ok:{"free_bytes":null,"total_bytes":null})"},
      {"sources_usage", none, "ok:0"},
      {"queued_projects", none, "ok:[]"},
      {"reorder_queue", {{"ids", json::Value::array()}}, R"(ok:{"running":null,"waiting":[]})"},
      {"set_uploads_clips",
       {{"id", core::Uuid::generate_v4().to_string()}, {"uploads", true}},
       "error:Media uploads are unavailable in Offline Edition."},
      {"pull_model", {{"name", "../escape"}}, "error:That is not the name of a model."},
      {"engine_doctor", none,
       "error:the engine could not be found: there is no program at " + (root / "program" / "quesk").string()},
  };
  // The arguments are printed on failure because several cases share a command name.
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
  // Here the options hold a preset and nothing else, so reading them fails and the error names the
  // argument. The complete options above could be read and were refused for another reason.
  const std::string refused =
      call("create_project", {{"name", ""}, {"sourcePath", missing}, {"options", {{"preset", "podcast"}}}});
  EXPECT_TRUE(refused.starts_with("error:invalid args `options` for command `create_project`")) << refused;
}

// The video is never created and is still accepted, so the command leaves judging the path to the
// file manager and passes its refusal on word for word.
TEST_F(ApplicationCommands, RevealHandsThePathToTheFileManagerAndAnswersItsRefusal) {
  const fs::path video = root / "talk.mp4";
  EXPECT_EQ(call("reveal_path", {{"path", video.string()}}), "ok:null");
  reveal_answer = Error{"path doesn't exist"};
  EXPECT_EQ(call("reveal_path", {{"path", "/nowhere"}}), "error:path doesn't exist");
  EXPECT_EQ(revealed, (std::vector<fs::path>{video, "/nowhere"}));
}

}  // namespace
}  // namespace quesk::app
