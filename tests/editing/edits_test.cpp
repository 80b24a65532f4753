// edit_clip and apply_to_project_clips with the real engine on small spec
// documents: what reaches the project record, and what is refused.

#include "editing/edits.h"

#include <gtest/gtest.h>

#include "repository/project_store.h"
#include "clip_document.h"
#include "engine_context.h"

namespace quesk::editing {
namespace {

namespace fs = std::filesystem;

// Drives edit_clip and apply_to_project_clips against a stored project of three clips, two of
// which have a spec document on disk. SetUp writes the documents and then the record, and the edit
// and apply helpers parse a change and hand it to the engine. Results are read back with load(),
// since project_ holds what the test last saved and serves as the baseline when an edit must leave
// the record alone. A test that alters project_ therefore has to call save() before its next edit.
class Edits : public EngineContextTest {
 protected:
  void SetUp() override {
    EngineContextTest::SetUp();
    project_.id = core::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e").value();
    project_.job.state = records::JobState::completed;
    // Set before the loop below, because spec() builds its paths on this folder.
    project_.job.working_directory = root_ / "jobs" / project_.job.engine_job_id.to_string();
    for (std::uint64_t rank : {1, 2, 3}) {
      records::Clip clip;
      clip.rank = rank;
      clip.title = "Old";
      clip.description = "D";
      clip.hashtags = {"x"};
      clip.start_ms = 20000;
      clip.end_ms = 30000;
      // Clip 3 stays in the record without a spec document, so the tests have a rank that exists
      // but cannot be edited.
      if (rank != 3) {
        clip.spec_path = spec(rank);
        testing::write_text(*clip.spec_path, testing::small_clip_document);
      }
      project_.clips.push_back(clip);
    }
    // Saved last, so that the stored record already names the documents written above.
    save();
  }

  // The 0 in the name is fixed, so this fits ranks of one digit: rank 2 gives
  // clip-02-9x16.spec.json.
  fs::path spec(std::uint64_t rank) const {
    return project_.job.working_directory / "clips" / ("clip-0" + std::to_string(rank) + "-9x16.spec.json");
  }
  void save() { ASSERT_TRUE(repository::save_project_record(root_ / "library", project_)); }
  records::Project load() const { return repository::load_project(root_ / "library", project_.id).value(); }
  Result<engine::Edited> edit(std::uint64_t rank, const char* change) {
    return edit_clip(*context_, project_.id, rank, json::parse_value(change).value());
  }
  // The rank in `except` is the clip left out. Tests pass 9, which no clip has, to reach every
  // clip with a document.
  Result<std::uint64_t> apply(std::uint64_t except, const char* change, bool dry_run = false) {
    return apply_to_project_clips(*context_, project_.id, except, json::parse_value(change).value(), dry_run);
  }

  records::Project project_;
};

TEST_F(Edits, TheRecordFollowsTheEditedDocument) {
  auto edited = edit(1, R"({"title":"New","start_ms":21000,"cuts":[{"start_ms":24000,"end_ms":25000}],)"
                        R"("layout":"split_screen","edited_at_ms":77,"base_revision":0})");
  ASSERT_TRUE(edited) << edited.error();
  EXPECT_EQ(edited->spec_path, spec(1));
  // The clip now runs from 21000 to 30000, which is 9000 ms, and the cut from 24000 to 25000 takes
  // 1000 of them.
  EXPECT_EQ(edited->duration_ms, 8000u);
  EXPECT_EQ(edited->removed_ms, 1000u);
  EXPECT_EQ(edited->caption_phrases, 1u) << "the words of the kept recording";
  EXPECT_TRUE(edited->needs_render);
  EXPECT_EQ(edited->path, std::nullopt);

  const auto project = load();
  const auto& clip = project.clips[0];
  EXPECT_EQ(clip.title, "New");
  EXPECT_EQ(clip.description, "D") << "not named by the change";
  EXPECT_EQ(clip.hashtags, std::vector<std::string>{"x"});
  EXPECT_EQ(clip.layout, "split_screen");
  EXPECT_EQ(clip.layout_fallback, std::nullopt);
  EXPECT_EQ(clip.start_ms, 21000u);
  EXPECT_EQ(clip.end_ms, 30000u);
  EXPECT_EQ(clip.removed_ms, 1000u);
  EXPECT_EQ(clip.excerpt, "three") << "the words before the new start are gone";
  // The document's stamp was sent as 77, but here the test asks just that the record has some edit
  // time.
  EXPECT_TRUE(clip.edited_at_ms.has_value());
  EXPECT_EQ(project.sync.state, records::SyncState::pending);
  // The edit of clip 1 must not mark its neighbour as edited.
  EXPECT_EQ(project.clips[1].edited_at_ms, std::nullopt);

  // An empty list clears the hashtags, while the first edit, which did not name them, left "x" in
  // place.
  edited = edit(1, R"({"hashtags":[]})");
  ASSERT_TRUE(edited);
  EXPECT_TRUE(load().clips[0].hashtags.empty());

  // A corrected word reaches the card and Details as the clip now says it.
  ASSERT_TRUE(edit(1, R"({"word_text":[{"phrase":0,"word":0,"text":"Three!"}]})"));
  // Phrase 0, word 0 is "three", because the words before 21000 went with the first edit and the
  // indexes count what is left.
  EXPECT_EQ(load().clips[0].excerpt, "Three!");
}

TEST_F(Edits, TheRecordKeepsWhatTheClipPlaysForAfterASpeedChangeAndACut) {
  EXPECT_EQ(load().clips[0].played_ms, std::nullopt) << "a clip not yet edited plays for its span less its cuts";

  // The word "two" (20.5-20.9 s) cut, and what follows it played at 1.5 times.
  auto edited = edit(1, R"({"sequence":[{"source_start_ms":20000,"source_end_ms":20500},)"
                        R"({"source_start_ms":20900,"source_end_ms":30000,"speed":1.5}]})");
  ASSERT_TRUE(edited) << edited.error();
  // The first piece plays 500 ms. The second spans 9100 ms, and at 1.5 times that is 6066.67,
  // rounded to 6067.
  EXPECT_EQ(edited->duration_ms, 500u + 6067u);
  const auto project = load();
  // No cuts were sent: the 400 ms are the gap between the pieces, from 20500 to 20900.
  EXPECT_EQ(project.clips[0].removed_ms, 400u);
  EXPECT_EQ(project.clips[0].played_ms, 6567u) << "not the 9.6 s of the span less the cut";
  EXPECT_EQ(project.clips[0].excerpt, "one three") << "the cut word is gone";
  EXPECT_EQ(project.clips[1].played_ms, std::nullopt);
}

TEST_F(Edits, RefusalsReachTheUserAsSentences) {
  // Read before the first refusal, so the comparison further down covers the four edits between
  // them.
  const auto bytes = testing::read_text(spec(1));
  EXPECT_EQ(edit(9, "{}").error(), "There is no clip ranked 9 to edit in this project.");
  // Clip 3 is in the record but has no document, and it gets the same sentence as a rank that does
  // not exist.
  EXPECT_EQ(edit(3, "{}").error(), "There is no clip ranked 3 to edit in this project.");
  // The document has not been edited yet, so a change based on revision 4 cannot match it. The
  // first test sends 0 for such a document.
  EXPECT_TRUE(edit(1, R"({"base_revision":4})").error().starts_with("edit conflict:"));
  EXPECT_EQ(edit(1, R"({"start_ms":31000})").error(), "The clip's new start must come before its end.");
  EXPECT_EQ(testing::read_text(spec(1)), bytes);
  EXPECT_EQ(load(), project_) << "a refused edit leaves the record";

  // This comes after the other refusals, since from here on even an empty change is turned away.
  auto update = context_->gate->refuse_update_while_busy();
  ASSERT_TRUE(update);
  EXPECT_EQ(edit(1, "{}").error(), "An update is being installed. Try again after it finishes.");
  EXPECT_EQ(apply(1, "{}").error(), "An update is being installed. Try again after it finishes.");
}

TEST_F(Edits, WordingOfTheWrongTypeIsRefusedByNameAndNothingChanges) {
  const auto bytes = testing::read_text(spec(1));
  const struct {
    const char* change;
    const char* answer;
  } cases[] = {
      {R"({"title":{"x":1}})", "The change's “title” must be text or null."},
      {R"({"title":42})", "The change's “title” must be text or null."},
      {R"({"description":["a"]})", "The change's “description” must be text or null."},
      {R"({"description":true})", "The change's “description” must be text or null."},
      {R"({"hashtags":"notalist"})", "The change's “hashtags” must be a list of texts."},
      {R"({"hashtags":["ok",7]})", "The change's “hashtags” must be a list of texts."},
      {R"({"hashtags":null})", "The change's “hashtags” must be a list of texts."},
      {R"({"title":"Fine","hashtags":{"x":1}})", "The change's “hashtags” must be a list of texts."},
      // The engine's own check of the other members, in the same words.
      {R"({"cover_ms":"x"})", "The change's “cover_ms” must be a number of milliseconds."},
  };
  // Leaving out clip 2 makes apply() aim at clip 1, as clip 3 has no document. Both ways in must
  // give the same sentence for the same document.
  for (const auto& c : cases) {
    EXPECT_EQ(edit(1, c.change).error(), c.answer) << c.change;
    EXPECT_EQ(apply(2, c.change).error(), c.answer) << c.change;
  }
  // Compared after the whole table, so a write by any case would show. The case with the title
  // "Fine" beside bad hashtags proves that the good half of a change is not kept on its own.
  EXPECT_EQ(testing::read_text(spec(1)), bytes);
  EXPECT_EQ(load(), project_) << "the stored wording is kept";
  // Null still empties a title, as the page sends for an empty one.
  ASSERT_TRUE(edit(1, R"({"title":null})"));
  EXPECT_EQ(load().clips[0].title, "");
}

TEST_F(Edits, AChangeForEveryOtherClip) {
  EXPECT_EQ(*apply(1, "{}", true), 1u) << "clip 3 has no document";
  // No clip has rank 9, so nothing is left out, and clips 1 and 2 are counted.
  EXPECT_EQ(*apply(9, "{}", true), 2u);
  EXPECT_EQ(testing::read_text(spec(2)).find("\"revision\": 1"), std::string::npos) << "a dry run changes nothing";

  // The change keeps the stamp it was given; clip 1 then fails, clip 2 takes it.
  testing::write_text(spec(1), "{");
  // The lone brace leaves clip 1 with a document that cannot be parsed. One failing clip does not
  // fail the call: the answer counts the clips that took the change.
  const auto taken = apply(9, R"({"caption_style":"boxed","edited_at_ms":1234})");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(*taken, 1u);
  const auto document = json::parse_value(testing::read_text(spec(2))).value();
  EXPECT_EQ(document["edited_at_ms"], 1234);
  EXPECT_EQ(document["captions"]["track"]["style"]["name"], "boxed");
  const auto project = load();
  EXPECT_EQ(project.clips[0].edited_at_ms, std::nullopt);
  EXPECT_TRUE(project.clips[1].edited_at_ms.has_value());
  EXPECT_EQ(project.sync.state, records::SyncState::pending);

  // Now neither document can be read, and when no clip takes the change the answer is an error
  // rather than a count of 0.
  testing::write_text(spec(2), "{");
  EXPECT_EQ(apply(9, "{}").error(), "The clip's document is damaged, so it cannot be changed.");

  // Both documents are still damaged here, so these answers also show that a running job is
  // refused ahead of a damaged document.
  project_.job.state = records::JobState::rendering;
  save();
  EXPECT_EQ(apply(9, "{}").error(), "That project is still running.");
  EXPECT_EQ(edit(1, "{}").error(), "That project is still running.");
}

TEST_F(Edits, ASoleClipGetsNothingFromEveryOtherClip) {
  project_.clips.resize(1);
  save();
  const auto before = testing::read_text(repository::project_record_path(root_ / "library", project_.id));
  // With clip 1 left out there is nothing to change, which is a success with a count of 0 and not
  // an error.
  EXPECT_EQ(*apply(1, "{}"), 0u);
  // The record must stay the same byte for byte, so the call may not even mark the project as
  // waiting to sync.
  EXPECT_EQ(testing::read_text(repository::project_record_path(root_ / "library", project_.id)), before);
}

}  // namespace
}  // namespace quesk::editing
