// The engine's `edit` on a clip the pipeline made, driven through the
// application's own door to it: each change as it reads back, and the
// changes it refuses with the document left byte for byte as it was.

#include <gtest/gtest.h>

#include <cmath>

#include "core/files.h"
#include "editing/clip_spec.h"
#include "editing/edits.h"
#include "engine/edit.h"
#include "engine/results_intake.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "repository/project_store.h"

namespace quesk::engine_test {
namespace {

namespace fs = std::filesystem;

// Changes a finished clip's spec document through the engine and checks what lands on disk. Each
// test gets its own copy of one shared pipeline run; edit() sends a JSON change for a 9:16 clip in
// that copy and returns the engine's summary or its error, and spec() reads the document from disk
// again. Within a test each edit starts from what the last one wrote, so tests that need a fixed
// start write the file themselves. The last test goes through the editing layer and a saved
// project instead of edit().
class Edit : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running. The outcome lists paths inside the
  // shared run, so just the file name is taken and put under the copy; editing clip.spec_path
  // itself would change what other tests copy from. With several 9:16 clips, the last one listed
  // is used.
  void SetUp() override {
    ASSERT_EQ(talk_first_run().run.exit_code, 0) << talk_first_run().run.err;
    work_ = copy_of(talk_first_run().work, "edit");
    for (const auto& clip : outcome_in(talk_first_run().work).clips)
      if (clip.aspect_ratio == "9:16") spec_ = work_ / "clips" / clip.spec_path->filename();
    ASSERT_FALSE(spec_.empty());
  }

  Result<engine::Edited> edit(const std::string& change) {
    return engine::edit_with_engine({QUESK_ENGINE_PATH, {}}, spec_, json::parse_value(change).value());
  }
  // Returns a fresh value each time, so one taken before an edit keeps the old state to compare
  // with.
  json::Value spec() const { return read_json(spec_); }

  fs::path work_;
  fs::path spec_;
};

std::vector<std::string> caption_words(const json::Value& spec) {
  std::vector<std::string> words;
  for (const auto& phrase : spec["captions"]["track"]["phrases"])
    for (const auto& word : phrase["words"]) words.push_back(word["text"]);
  return words;
}

TEST_F(Edit, ATrimAndANewStyleReadBack) {
  const auto before = spec();
  // Even an empty change makes a new revision: the clip starts at 0, this call makes it 1, and the
  // change below names base_revision 1 and ends at 2. Without this line that change would be an
  // edit conflict.
  EXPECT_FALSE(edit("{}")->needs_render) << "an empty change draws nothing new";
  const auto start = before["source"]["span"]["start"].get<std::uint64_t>();
  const auto end = before["source"]["span"]["end"].get<std::uint64_t>();
  ASSERT_GT(end - start, 3000u);

  // start + 1000.4 is a double, so to_string writes decimals: a start of 5000 gives 6000.400000,
  // and the document must then hold the whole number 6000.
  const auto edited =
      edit(R"({"start_ms":)" + std::to_string(start + 1000.4) + R"(,"end_ms":)" + std::to_string(end - 500) +
           R"(,"caption_style":"boxed","edited_at_ms":1700000000123,"base_revision":1})");
  ASSERT_TRUE(edited) << edited.error();
  const auto after = spec();
  EXPECT_EQ(after["revision"], 2);
  EXPECT_EQ(after["edited_at_ms"], 1700000000123u);
  EXPECT_EQ(after["source"]["span"]["start"], start + 1000);
  EXPECT_EQ(after["source"]["span"]["end"], end - 500);
  EXPECT_EQ(after["captions"]["track"]["style"]["name"], "boxed");
  EXPECT_TRUE(edited->needs_render);
  EXPECT_EQ(edited->spec_path, spec_);
  // Playing time and removed time together fill the new span. If 5000 to 15000 is trimmed to 6000
  // to 14500, they sum to 8500 however much is taken out inside it.
  EXPECT_EQ(edited->duration_ms + edited->removed_ms, end - 500 - (start + 1000));
  EXPECT_EQ(edited->caption_phrases, after["captions"]["track"]["phrases"].size());
  EXPECT_EQ(edited->duration_ms, after["source"]["edit"]["segments"].back()["output"]["end"].get<std::uint64_t>());
  for (const auto& phrase : after["captions"]["track"]["phrases"])
    for (const auto& word : phrase["words"]) {
      // A word is timed twice: source counts in the recording and is held to the new start, range
      // counts in the finished clip and is held to its duration. Each check allows 1 ms of slack.
      EXPECT_GE(word["source"]["start"].get<double>(), static_cast<double>(start + 1000) - 1);
      EXPECT_LE(word["range"]["end"].get<double>(), static_cast<double>(edited->duration_ms) + 1);
    }
  EXPECT_NE(after["render_digest"], before["render_digest"]);
  for (const auto& key : after["frame"]["reframe"]["keyframes"])
    EXPECT_LE(key["time"].get<double>(), static_cast<double>(end - 500 - (start + 1000)));
}

TEST_F(Edit, WordEditsSurviveATrimAndWordingDrawsNothing) {
  const auto before = spec();
  const auto words = caption_words(before);
  ASSERT_GE(words.size(), 3u);
  ASSERT_TRUE(edit(
      R"({"word_colors":[{"phrase":0,"word":1,"color":"#ff0000"}],"word_text":[{"phrase":0,"word":1,"text":"Changed"}]})"));
  const auto start = before["source"]["span"]["start"].get<std::uint64_t>();
  const auto& first = before["captions"]["track"]["phrases"][0]["words"][0];
  // Trim away only the first word.
  const auto cut_to = first["source"]["end"].get<std::uint64_t>() + 1;
  ASSERT_GT(cut_to, start);
  ASSERT_TRUE(edit(R"({"start_ms":)" + std::to_string(cut_to) + "}"));
  const auto after = spec();
  // The new start lies 1 ms past the end of word 0, so that word drops out and the former word 1
  // becomes word 0. The edits were addressed to word 1; finding them at index 0 shows that they
  // travel with the word and do not stay at its index.
  const auto& kept = after["captions"]["track"]["phrases"][0]["words"][0];
  EXPECT_EQ(kept["text"], "Changed");
  EXPECT_EQ(kept["color"], "#ff0000");

  // The edits above may already call for a render, so a plain false cannot be expected. The empty
  // change reads the present answer, and the title edit must leave it as it is.
  const bool needed = edit("{}")->needs_render;
  const auto titled = edit(R"({"title":"A new name","hashtags":["a"]})");
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->needs_render, needed);
  EXPECT_EQ(spec()["metadata"]["title"], "A new name");
  // Equal digests before and after mean that title, cover and markers do not count towards the
  // picture to be drawn. A null title becomes an empty string.
  const auto unchanged_digest = spec()["render_digest"];
  ASSERT_TRUE(edit(R"({"title":null,"cover_ms":500,"markers":[{"at_ms":10,"name":"here"}]})"));
  EXPECT_EQ(spec()["metadata"]["title"], "");
  EXPECT_EQ(spec()["render_digest"], unchanged_digest);
}

TEST_F(Edit, RefusalsLeaveTheDocumentAsItWas) {
  // The whole text is compared, so a refusal that raised the revision or merely rewrote the file
  // in another form would show. As nothing may change, the cases can share one copy in any order.
  const auto bytes = read_text(spec_);
  const auto start = spec()["source"]["span"]["start"].get<std::uint64_t>();
  const auto end = spec()["source"]["span"]["end"].get<std::uint64_t>();
  // The limits come from the clip's own span: a start equal to the end is refused, and so is a cut
  // that begins at the end or one that covers the whole span. The escaped zero character in one
  // path stays JSON text, because the literal is raw, and becomes a real character when the change
  // is parsed.
  const struct {
    std::string change;
    std::string sentence;  // what the failure begins with
  } cases[] = {
      {"[1]", "The change must be a JSON object."},
      {R"({"colour":1})", "The change holds \u201ccolour\u201d, which is not something a clip has."},
      {R"({"base_revision":7})",
       "edit conflict: this clip was changed somewhere else before the change reached it (the change was made on "
       "revision 7, the clip is now at revision 0)"},
      {R"({"start_ms":)" + std::to_string(end) + "}", "The clip's new start must come before its end."},
      {R"({"end_ms":99000000})", "The clip's new end lies past the end of the recording."},
      {R"({"cuts":[{"start_ms":)" + std::to_string(end) + R"(,"end_ms":)" + std::to_string(end + 10) + "}]}",
       "A cut of the change lies outside the clip."},
      {R"({"cuts":[{"start_ms":)" + std::to_string(start) + R"(,"end_ms":)" + std::to_string(end) + "}]}",
       "The change would take out the whole clip."},
      {R"({"sequence":[{"source_start_ms":100,"source_end_ms":50}]})",
       "A sequence entry of the change ends before it starts."},
      {R"({"sequence":[{"source_start_ms":0,"source_end_ms":500,"speed":8}]})",
       "A sequence entry's \u201cspeed\u201d must be from 0.25 to 4."},
      {R"({"sequence":[{"source_start_ms":0,"source_end_ms":500,"media":0}]})",
       "A sequence entry names media 0, which the clip does not have."},
      {R"({"caption_placement":1.5})", "The change's \u201ccaption_placement\u201d must be from 0 to 1."},
      {R"({"layout":"../../etc"})", "The layout \"../../etc\" is not one QueskCut has."},
      {R"({"music":{"path":"/nowhere/song.mp3"}})", "The file \u201c/nowhere/song.mp3\u201d given as"},
      {R"({"music":"/nowhere/song.mp3"})",
       "The change's \u201cmusic\u201d must be a record that names its file as \u201cpath\u201d"},
      {R"({"filler":7})", "The change's \u201cfiller\u201d must be a record that names its file as \u201cpath\u201d"},
      {R"({"overlays":[{"kind":"image","path":")" + work_.string() + R"("}]})",
       "What is given as \u201coverlays\u201d, \u201c" + work_.string() + "\u201d, is a device, a pipe or a folder"},
      {R"({"music":{"path":"/dev/zero"}})", "What is given as \u201cmusic\u201d, \u201c/dev/zero\u201d, is a device"},
      {R"({"music":{"path":"/dev/zero\u0000/../song.mp3"}})",
       "The path given as \u201cmusic\u201d holds a character no file name may hold."},
      {R"({"word_text":[{"phrase":99,"word":0,"text":"x"}]})", "The change's \u201cword_text\u201d names a word"},
  };
  for (const auto& c : cases) {
    const auto edited = edit(c.change);
    ASSERT_FALSE(edited) << c.change;
    // Matched as a beginning, because some of the sentences given here stop before the message
    // does.
    EXPECT_TRUE(edited.error().starts_with(c.sentence)) << c.change << "\n" << edited.error();
    EXPECT_EQ(read_text(spec_), bytes) << c.change;
  }
}

TEST_F(Edit, CutsAndSequencesGiveTheirSegments) {
  const auto start = spec()["source"]["span"]["start"].get<std::uint64_t>();
  const auto end = spec()["source"]["span"]["end"].get<std::uint64_t>();
  const auto cut = R"({"cuts":[{"start_ms":)" + std::to_string(start + 1000) + R"(,"end_ms":)" +
                   std::to_string(start + 2000) + "}]}";
  auto edited = edit(cut);
  ASSERT_TRUE(edited) << edited.error();
  // At least 1000, not exactly: ranges the engine took out on its own may count too.
  EXPECT_GE(edited->removed_ms, 1000u);
  const auto removals = spec()["source"]["edit"]["removals"];
  EXPECT_TRUE(
      std::any_of(removals.begin(), removals.end(), [](const json::Value& r) { return r["reason"] == "by_hand"; }));
  edited = edit(R"({"restore_cuts":true})");
  ASSERT_TRUE(edited);
  EXPECT_LT(edited->removed_ms, 1000u + 1);

  // Played backwards in two pieces, the second twice as fast, joined by a 200 ms crossfade.
  edited =
      edit(R"({"sequence":[{"source_start_ms":)" + std::to_string(start + 2000) + R"(,"source_end_ms":)" +
           std::to_string(start + 3000) + R"(},{"source_start_ms":)" + std::to_string(start) + R"(,"source_end_ms":)" +
           std::to_string(start + 1000) + R"(,"speed":2,"transition":{"kind":"crossfade","ms":200}}]})");
  ASSERT_TRUE(edited) << edited.error();
  // The first piece gives 1000 ms, the second 1000 / 2 = 500, and the crossfade overlaps them by
  // 200, which makes 1300. For the same reason the second segment starts at 800 in the output, not
  // at 1000.
  EXPECT_EQ(edited->duration_ms, 1000u + 500u - 200u);
  const auto segments = spec()["source"]["edit"]["segments"];
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[1]["output"]["start"], 800);
  EXPECT_EQ(segments[1]["speed"], 2.0);
  // With a sequence, the removals are the parts of the span that no piece plays. Counted from the
  // start, the pieces cover 2000 to 3000 and 0 to 1000, which leaves 1000 to 2000 and 3000 to the
  // end, listed in the recording's order, not the order of play.
  const auto uncovered = spec()["source"]["edit"]["removals"];
  ASSERT_EQ(uncovered.size(), 2u);
  EXPECT_EQ(uncovered[0]["range"], json::Value({{"start", start + 1000}, {"end", start + 2000}}));
  EXPECT_EQ(uncovered[1]["range"], json::Value({{"start", start + 3000}, {"end", end}}));

  // Another file (the clip as rendered) joins the media list and plays after the recording, in one change.
  const auto other = spec_.parent_path() / (spec_.stem().stem().string() + ".mp4");
  ASSERT_TRUE(fs::is_regular_file(other));
  // The media number is an index into the list given beside it, so 0 is this file, and an entry
  // without one plays the recording. Source times count within the file played: 1000 ms of one and
  // 2000 of the other make 3000.
  const json::Value placed = {
      {"media", json::Value::array({other.string()})},
      {"sequence", json::Value::array({{{"source_start_ms", start}, {"source_end_ms", start + 1000}},
                                       {{"media", 0}, {"source_start_ms", 0}, {"source_end_ms", 2000}}})}};
  edited = edit(json::write_value(placed));
  ASSERT_TRUE(edited) << edited.error();
  EXPECT_EQ(edited->duration_ms, 3000u);
  EXPECT_EQ(spec()["source"]["media"], json::Value::array({other.string()}));
  EXPECT_EQ(spec()["source"]["edit"]["segments"][1]["media"], 0);
}

// What the run would have found with two people in the talk: one face on the
// left and one on the right, seen every 200 ms of the recording.
json::Value two_people_seen() {
  // The boxes are 0.1 wide, so the faces centre on 0.3 + 0.05 = 0.35 and on 0.65, the numbers the
  // layout cases expect; moving or widening a box means changing those too. Times from 0 to 12000
  // in steps of 200 give 61 points each.
  json::Value subjects = json::Value::array();
  for (const double left : {0.3, 0.6}) {
    json::Value points = json::Value::array();
    for (std::uint64_t t = 0; t <= 12000; t += 200)
      points.push_back(
          {{"time", t}, {"bounds", {{"x", left}, {"y", 0.2}, {"width", 0.1}, {"height", 0.18}}}, {"confidence", 0.9}});
    subjects.push_back({{"id", subjects.size() + 1}, {"kind", "face"}, {"points", points}});
  }
  return {{"subjects", subjects}, {"sample_every_ms", 200}, {"detector", "by hand"}};
}

// A new layout or shape plans the frame again on the people the run saw, as the run plans it.
// What the editor's undo sends takes the document back to the one rendered,
// and the clip on disk is then up to date again.
TEST_F(Edit, TheCutListGivenIsTheWholeListAndPutsBackTheEnginesOwn) {
  // The editor sends every range taken out, the engine's own among them, and undoes a cut by
  // sending the list from before it.
  auto document = spec();
  const auto start = document["source"]["span"]["start"].get<std::uint64_t>();
  // Replaces whatever the run took out with one known range, so the lists expected below do not
  // depend on the recording.
  document["source"]["edit"]["removals"] = json::parse_value(R"([{"range":{"start":)" + std::to_string(start + 400) +
                                                             R"(,"end":)" + std::to_string(start + 600) +
                                                             R"(},"reason":"pace"}])")
                                               .value();
  ASSERT_TRUE(core::write_file_atomically(spec_, json::write_value(document)));
  const auto range = [&](std::uint64_t from, std::uint64_t to) {
    return R"({"start_ms":)" + std::to_string(start + from) + R"(,"end_ms":)" + std::to_string(start + to) + "}";
  };
  const auto removals = [&] {
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> list;
    // Named before the loop because the loop holds a reference into it; the temporary from a bare
    // spec() call could be gone by then.
    const auto now = spec();
    for (const auto& r : now["source"]["edit"]["removals"])
      list.emplace_back(r["range"]["start"].get<std::uint64_t>() - start, r["range"]["end"].get<std::uint64_t>() - start,
                        r["reason"].get<std::string>());
    return list;
  };
  using List = decltype(removals());
  // The steps build on each other. A range already in the list keeps its reason, so 400 to 600
  // stays "pace"; a new one becomes "by_hand"; one that is not sent is put back. Reordering the
  // steps would change what each starts from.
  const struct {
    std::string name, change;
    List after;
  } steps[] = {
      {"a cut beside the engine's own", R"({"cuts":[)" + range(400, 600) + "," + range(1000, 2000) + "]}",
       {{400, 600, "pace"}, {1000, 2000, "by_hand"}}},
      {"that cut undone", R"({"cuts":[)" + range(400, 600) + "]}", {{400, 600, "pace"}}},
      {"the engine's own taken out of the list", R"({"cuts":[)" + range(1000, 2000) + "]}", {{1000, 2000, "by_hand"}}},
      {"every cut put back", R"({"restore_cuts":true})", {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const auto edited = edit(step.change);
    ASSERT_TRUE(edited) << edited.error();
    EXPECT_EQ(removals(), step.after);
  }
}

TEST_F(Edit, ChangesTakenBackLeaveTheRenderedClipUpToDate) {
  const auto before = spec();
  const auto ms = [](const json::Value& value) { return std::to_string(value.get<std::uint64_t>()); };
  const std::string start = ms(before["source"]["span"]["start"]), end = ms(before["source"]["span"]["end"]);
  // The two pieces run up to this word's start and on from its end. With a span of 0 to 9000 and a
  // word at 400 to 700 they are 0 to 400 and 700 to 9000, so they skip the same range that the
  // first case cuts.
  const auto& word = before["captions"]["track"]["phrases"][0]["words"][1]["source"];
  const std::string piece_before = R"({"source_start_ms":)" + start + R"(,"source_end_ms":)" + ms(word["start"]) + "}";
  const std::string piece_after = R"({"source_start_ms":)" + ms(word["end"]) + R"(,"source_end_ms":)" + end + "}";
  const std::string whole = R"({"sequence":[{"source_start_ms":)" + start + R"(,"source_end_ms":)" + end + "}]}";
  const struct {
    std::string name, forward, backward;
  } cases[] = {
      {"a word cut out and put back",
       R"({"cuts":[{"start_ms":)" + ms(word["start"]) + R"(,"end_ms":)" + ms(word["end"]) + "}]}",
       R"({"restore_cuts":true})"},
      {"a word cut out of the pieces and put back", R"({"sequence":[)" + piece_before + "," + piece_after + "]}",
       whole},
      {"the clip played faster and back",
       R"({"sequence":[{"source_start_ms":)" + start + R"(,"source_end_ms":)" + end + R"(,"speed":2}]})", whole},
      {"another caption style and back", R"({"caption_style":"boxed"})",
       R"({"caption_style":")" + before["captions"]["track"]["style"]["name"].get<std::string>() + R"("})"},
  };
  const auto original = read_text(spec_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the rendered document again, so one that did not come back fully
    // cannot spoil the answer of the next.
    ASSERT_TRUE(core::write_file_atomically(spec_, original));
    const auto changed = edit(c.forward);
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_TRUE(changed->needs_render);
    const auto back = edit(c.backward);
    ASSERT_TRUE(back) << back.error();
    // Two edits have been made by now, so the answer cannot rest on whether the document was
    // touched, but on whether it again describes the clip as rendered.
    EXPECT_FALSE(back->needs_render);
  }
}

TEST_F(Edit, ALayoutOrShapeIsPlannedAgainOnThePeopleSeen) {
  ASSERT_TRUE(core::write_file_atomically(work_ / "visual.json", json::write_value(two_people_seen())));
  // A null fallback means the layout asked for was given; otherwise the fallback holds what was
  // asked and why it was not given.
  const json::Value none = nullptr;
  const auto fell_back = [](const char* asked, const char* reason) {
    return json::Value{{"asked", asked}, {"reason", reason}};
  };
  // The cases run in order on one document, and the layout asked for carries over. The shape
  // changes name none: they rely on the split_screen asked before them, which is why 16:9 reports
  // it as asked and 9:16 gets it back. Moving a case changes what the later ones mean.
  const struct {
    json::Value change;
    std::string layout;
    json::Value fallback;
    std::vector<double> faces;  // per pane, the centre across of the face it holds; none: one window
    bool nobody_seen = false;
    std::string run_preset{};  // the preset the run kept, when not its own
  } cases[] = {
      {{{"layout", "split_screen"}}, "split_screen", none, {0.35, 0.65}},
      {{{"layout", "grid"}}, "split_screen", fell_back("grid", "fewer_than_three_people"), {0.35, 0.65}},
      {{{"layout", "split_screen"}}, "split_screen", none, {0.35, 0.65}},
      {{{"aspect_ratio", "1:1"}}, "split_screen", none, {0.35, 0.65}},
      // Rows of 16:9 are too wide for a face; the layout asked stays asked.
      {{{"aspect_ratio", "16:9"}}, "active_speaker", fell_back("split_screen", "frame_too_square"), {}},
      {{{"aspect_ratio", "9:16"}}, "split_screen", none, {0.35, 0.65}},
      {{{"layout", "active_speaker"}}, "active_speaker", none, {}},
      {{{"layout", "active_speaker"}}, "blurred_background", fell_back("active_speaker", "no_face_found"), {}, true},
      // A run that scores the picture crops into the action before showing it whole.
      {{{"layout", "active_speaker"}}, "action_crop", fell_back("active_speaker", "no_face_found"), {}, true, "gaming"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::write_value(c.change));
    if (c.nobody_seen) fs::remove(work_ / "visual.json");
    // The case before makes the same change without this file and gets blurred_background, so the
    // preset is what turns the result into action_crop.
    if (!c.run_preset.empty()) {
      ASSERT_TRUE(core::write_file_atomically(
          work_ / "framing.json",
          json::write_value(
              {{"preset", c.run_preset}, {"pin_first_speaker", false}, {"allowed_layouts", json::Value::array()}})));
    }
    const auto edited = edit(json::write_value(c.change));
    ASSERT_TRUE(edited) << edited.error();
    const auto after = spec();
    const auto& frame = after["frame"];
    const auto& reframe = frame["reframe"];
    EXPECT_EQ(reframe["layout"], c.layout);
    EXPECT_EQ(reframe["fallback"], c.fallback);
    EXPECT_EQ(frame["shots"][0]["reframe"], reframe) << "the clip's shot is the same plan";
    for (const auto& segment : after["source"]["edit"]["segments"]) EXPECT_EQ(segment["framing"]["layout"], c.layout);
    ASSERT_EQ(reframe["panes"].size(), c.faces.size());
    if (c.faces.empty()) {
      EXPECT_EQ(reframe["frame_strip"], 0.0);
      continue;
    }
    // Rows splitting the height, each crop of its cell's shape in pixels and centred across on its face.
    const double source_w = 640, source_h = 360;
    const double frame_w = frame["width"].get<double>(), frame_h = frame["height"].get<double>();
    for (std::size_t p = 0; p < c.faces.size(); ++p) {
      SCOPED_TRACE("pane " + std::to_string(p));
      const auto& cell = reframe["panes"][p]["cell"];
      EXPECT_EQ(cell, json::Value({{"x", 0.0}, {"y", 0.5 * p}, {"width", 1.0}, {"height", 0.5}}));
      const auto& crop = reframe["panes"][p]["keyframes"][0]["crop"];
      // Crops are fractions of the source, so their shape has to be worked out in pixels. In a
      // 9:16 frame each of the two rows has the shape 9 / 8 = 1.125; a crop of the full source
      // height would then be 1.125 * 360 / 640, about 0.63, wide.
      const double crop_shape = crop["width"].get<double>() * source_w / (crop["height"].get<double>() * source_h);
      EXPECT_NEAR(crop_shape, frame_w / (frame_h / 2), 0.03);
      EXPECT_NEAR(crop["x"].get<double>() + crop["width"].get<double>() / 2, c.faces[p], 0.02);
    }
  }
}

// A later start moves the times of every crop, each pane's as the clip's own.
TEST_F(Edit, ALaterStartMovesThePanesCropsAsTheClips) {
  ASSERT_TRUE(core::write_file_atomically(work_ / "visual.json", json::write_value(two_people_seen())));
  ASSERT_TRUE(edit(R"({"layout": "split_screen"})"));
  const auto before = spec();
  ASSERT_EQ(before["frame"]["reframe"]["panes"].size(), 2u);
  const double start = before["source"]["span"]["start"].get<double>();
  const auto edited = edit(json::write_value({{"start_ms", start + 1000}}));
  ASSERT_TRUE(edited) << edited.error();
  const auto last_time = [](const json::Value& crop) { return crop["keyframes"].back()["time"].get<double>(); };
  const auto& was = before["frame"]["reframe"];
  const auto is = spec()["frame"]["reframe"];
  // Crop times count from the clip's start, so a start 1000 ms later makes the same moment's time
  // 1000 smaller: 8000 becomes 7000. The last keyframe is used because earlier ones may fall
  // before the new start.
  EXPECT_EQ(last_time(is), last_time(was) - 1000);
  for (std::size_t p = 0; p < 2; ++p)
    EXPECT_EQ(last_time(is["panes"][p]), last_time(was["panes"][p]) - 1000) << "pane " << p;
}

// The editor's whole road on a pipeline clip: open, change, open again.
TEST_F(Edit, TheEditorsDocumentFollowsAnEdit) {
  const auto project = talk_project(work_);
  const auto library = temp_folder("edit library");
  ASSERT_TRUE(repository::save_project_record(library, project));
  jobs::WakeChannel wake;
  jobs::JobQueue queue{wake};
  jobs::JobContext context{
      {library, library, {QUESK_ENGINE_PATH, {.jobs_dir = work_.parent_path()}}}, queue, jobs::WorkGate::create(), {}};
  // A reference, not a copy: its address gives the index that finds the same clip in the saved
  // project at the end, so project.clips must not grow or be reordered in between.
  const auto& clip = *std::find_if(project.clips.begin(), project.clips.end(),
                                   [&](const records::Clip& c) { return c.spec_path == spec_; });
  const auto open = [&] {
    return editing::clip_spec(library, work_.parent_path(), project.id, clip.rank,
                              [](const fs::path&) { return Status{}; })
        .value();
  };

  const auto before = open();
  // Counts the top-level keys of the editor's document, so adding or dropping one fails here until
  // the number is changed with it.
  EXPECT_EQ(before.size(), 24u);
  EXPECT_EQ(before["render"]["needsRender"], false);
  EXPECT_EQ(before["revision"], 0);
  const double start = before["source"]["spanStartMs"].get<double>();
  // The change uses the engine's snake_case keys, while the document opened for the editor has
  // camelCase ones: start_ms comes back as spanStartMs under source, and edited_at_ms as
  // editedAtMs.
  const auto edited = editing::edit_clip(context, project.id, clip.rank,
                                         json::Value{{"start_ms", start + 500},
                                                     {"caption_style", "boxed"},
                                                     {"edited_at_ms", 1700000000999u},
                                                     {"base_revision", 0}});
  ASSERT_TRUE(edited) << edited.error();

  const auto after = open();
  EXPECT_EQ(after["revision"], 1);
  EXPECT_EQ(after["editedAtMs"], 1700000000999u);
  EXPECT_EQ(after["source"]["spanStartMs"], start + 500);
  EXPECT_EQ(after["captions"]["style"], "boxed");
  EXPECT_EQ(after["captions"]["phrases"].size(), edited->caption_phrases);
  EXPECT_EQ(after["render"]["needsRender"], true);
  // The project record keeps a start of its own, which must follow the edit too. It is loaded
  // again because the local project still holds the old value.
  const auto saved = repository::load_project(library, project.id).value();
  EXPECT_EQ(saved.clips[&clip - project.clips.data()].start_ms, static_cast<std::uint64_t>(start + 500));
}

}  // namespace
}  // namespace quesk::engine_test
