// The engine kept running for the clip editor's changes, against one engine
// started per change: the same answers, documents and sentences; an engine
// that dies between changes is started again; none is left behind.

#include "engine/edit_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "clip_document.h"
#include "temp_folder.h"
#include "waiting.h"

namespace quesk::engine {
namespace {

namespace fs = std::filesystem;

// The engines this process started that still run.
std::vector<pid_t> running_engines() {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    // Processes are the entries of /proc named by digits alone. The check also makes sure that
    // std::stoi below gets a number.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read. The line then stays empty, no ')' is
    // found in it and the entry is skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold spaces, so read after its last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos || line.find("(quesk)") == std::string::npos) continue;
    // Two characters on from the ')' lies the state: "812 (quesk) S 790 ..." leaves "S 790 ...",
    // read as state S and parent 790.
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // A killed child stays in /proc as a zombie, state Z, until its parent collects it. Counting
    // it would keep the waits for an empty list from ending while the session has not yet done so.
    if (parent == ::getpid() && state != 'Z') found.push_back(std::stoi(name));
  }
  return found;
}

class EditSessionTest : public testing::TempFolderTest {
 protected:
  fs::path spec(const std::string& job) const { return root_ / job / "clips" / "clip-01-9x16.spec.json"; }
  // The document as read back, without the moment of the change.
  json::Value document(const fs::path& path) const {
    auto value = json::parse_value(testing::read_text(path)).value();
    // The two copies of a document are edited one after the other, so this member could differ
    // between them even when the edits agree.
    value.erase("edited_at_ms");
    return value;
  }

  const EngineSetup setup_{QUESK_ENGINE_PATH, {}};
};

TEST_F(EditSessionTest, ChangesAnswerAsAnEngineStartedForEachOne) {
  // Two files start out equal; one is changed through the session, the other by an engine started
  // for each change.
  const auto kept = spec("kept"), alone = spec("alone");
  testing::write_text(kept, testing::small_clip_document);
  testing::write_text(alone, testing::small_clip_document);
  EditSession session;
  // Accepted changes build on one another, so both files must go through the same list in the same
  // order. The table does not say which changes are refused: the loop only asks that both ways
  // agree on it.
  const char* changes[] = {
      R"({"title":"Renamed","hashtags":["a","b"]})",
      R"({"start_ms":21000,"cuts":[{"start_ms":24000,"end_ms":24500}]})",
      R"({"no_such_member":1})",
      R"({"title":null})",
      R"({"base_revision":0,"description":"late"})",
      "5",
      R"({"caption_style":"no such style"})",
  };
  for (const char* text : changes) {
    const auto change = json::parse_value(text).value();
    const auto through_session = session.edit(setup_, kept, change);
    const auto one_off = edit_with_engine(setup_, alone, change);
    ASSERT_EQ(through_session.ok(), one_off.ok()) << text;
    // A refused change has no Edited to read, so only the sentences are compared before going on.
    if (!one_off) {
      EXPECT_EQ(through_session.error(), one_off.error()) << text;
      continue;
    }
    EXPECT_EQ(through_session->duration_ms, one_off->duration_ms) << text;
    EXPECT_EQ(through_session->removed_ms, one_off->removed_ms) << text;
    EXPECT_EQ(through_session->caption_phrases, one_off->caption_phrases) << text;
    EXPECT_EQ(through_session->needs_render, one_off->needs_render) << text;
    // The two ways edit different files, so the path is held against the session's own file and
    // not against the other answer.
    EXPECT_EQ(through_session->spec_path, kept) << text;
    EXPECT_EQ(document(kept), document(alone)) << text;
  }
  // Neither file exists: the first also lacks the .spec.json ending, and the second lies in a job
  // folder that is never made.
  const struct {
    fs::path path;
  } refused_documents[] = {{root_ / "kept" / "clips" / "clip.json"}, {root_ / "gone" / "clips" / "x.spec.json"}};
  for (const auto& c : refused_documents) {
    const auto through_session = session.edit(setup_, c.path, json::parse_value("{}").value());
    const auto one_off = edit_with_engine(setup_, c.path, json::parse_value("{}").value());
    ASSERT_FALSE(one_off) << c.path;
    EXPECT_EQ(through_session.error(), one_off.error()) << c.path;
  }
}

TEST_F(EditSessionTest, AnEngineThatDiedIsStartedAgainAndNoneOutlivesTheSession) {
  const auto path = spec("job");
  testing::write_text(path, testing::small_clip_document);
  {
    // The block ends the session before the last check, which then looks for engines that outlived
    // it.
    EditSession session;
    ASSERT_TRUE(session.edit(setup_, path, json::parse_value(R"({"title":"First"})").value()));
    const auto engines = running_engines();
    ASSERT_EQ(engines.size(), 1u);
    ASSERT_EQ(::kill(engines[0], SIGKILL), 0);
    // Waiting here makes sure that the second change meets a dead engine, and that the count after
    // it does not include the killed one.
    ASSERT_TRUE(testing::wait_until([&] { return running_engines().empty(); }));
    const auto second = session.edit(setup_, path, json::parse_value(R"({"title":"Second"})").value());
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(document(path)["metadata"]["title"], "Second");
    EXPECT_EQ(running_engines().size(), 1u);
  }
  // The engine's exit may show in /proc a little after the session is gone, hence a wait and not a
  // single look.
  EXPECT_TRUE(testing::wait_until([] { return running_engines().empty(); }));
}

TEST_F(EditSessionTest, AnEngineStartedAheadTakesTheFirstChange) {
  const auto path = spec("job");
  testing::write_text(path, testing::small_clip_document);
  {
    EditSession session;
    session.start_ahead(setup_);
    // A repeated call, here or once the engine is seen running, must not add a second engine.
    session.start_ahead(setup_);
    ASSERT_TRUE(testing::wait_until([] { return running_engines().size() == 1; }));
    const auto started = running_engines();
    session.start_ahead(setup_);
    const auto edited = session.edit(setup_, path, json::parse_value(R"({"title":"First"})").value());
    ASSERT_TRUE(edited) << edited.error();
    EXPECT_EQ(document(path)["metadata"]["title"], "First");
    // Comparing process ids, not just their number, shows that the engine started ahead served the
    // change and was not replaced.
    EXPECT_EQ(running_engines(), started);
  }
  EXPECT_TRUE(testing::wait_until([] { return running_engines().empty(); }));
}

TEST_F(EditSessionTest, AnEngineThatCannotServeChangesIsStartedForEachOne) {
  // An engine that refuses the pipe, or says something else first, answers one change per start.
  const struct {
    const char* name;
    // Shell text run only when the script is started with --requests; without that option the
    // script reads its input to the end and prints one fixed answer.
    const char* serving;
  } engines[] = {{"refuses", "echo 'not an option' >&2; exit 1"}, {"answers oddly", "echo '{}'; sleep 1"}};
  for (const auto& c : engines) {
    const auto script = root_ / "quesk";
    // The stream is a temporary, closed at the end of the statement. The script is therefore
    // complete, and no longer open for writing, when it is made executable and run.
    std::ofstream(script)
        << "#!/bin/sh\nif [ \"$2\" = --requests ]; then " << c.serving << "; fi\ncat >/dev/null\n"
        << R"(echo '{"spec_path":"/s","duration_ms":1,"removed_ms":0,"caption_phrases":0,"needs_render":false}')"
        << "\n";
    ::chmod(script.c_str(), 0755);
    EditSession session;
    // The second change shows that the session still gets an answer after it has already met an
    // engine that cannot serve.
    for (int change = 0; change < 2; ++change) {
      const auto edited = session.edit({script, {}}, root_ / "c.spec.json", json::parse_value("{}").value());
      ASSERT_TRUE(edited) << c.name << ": " << edited.error();
      EXPECT_EQ(edited->spec_path, "/s") << c.name;
    }
  }
}

}  // namespace
}  // namespace quesk::engine
