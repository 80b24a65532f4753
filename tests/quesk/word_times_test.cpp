// Word times, clip edges and captions against a voice whose every stretch of speech is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "core/files.h"
#include "core/json_record.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "word_timing.h"

namespace quesk::engine_test {
namespace {

constexpr double allowed_ms = 150;

// Phrases after pauses of many lengths, past the 30 s mark, so that the
// recogniser's sound is cut into several chunks.
const std::vector<PausedPhrase> script{
    {500, "Here is the secret that nobody tells you."},
    {1500, "Keep it simple."},
    {300, "Show your face on the screen."},
    {900, "Tell one story, not five."},
    {2000, "Stop talking when the point is made."},
    {600, "People trust what they can see."},
    {1200, "Open with the question your viewers have."},
    {350, "Say the answer again in plain words."},
    {800, "Cut every pause that does not help."},
    {1800, "End on the one thing you want them to remember."},
    {450, "Good sound matters more than a good camera."},
    {1000, "Look at the lens when you speak."},
    {700, "Short videos travel far."},
    {1600, "Every second has to earn its place."},
    {400, "Light your face from the front."},
    {1100, "Write the first line before you record."},
};

struct PausedTalk {
  std::filesystem::path video;
  std::vector<SpokenStretch> stretches;
};

// The talk is made on the first call and kept for the rest of the process. The stretches go
// through stretches.json because the locals of the folder-building lambda are gone once it
// returns, and only what it left in the folder can be picked up here.
const PausedTalk& paused_talk() {
  static const PausedTalk talk = [] {
    const auto folder = shared_folder("paused talk", [](const std::filesystem::path& folder) {
      const auto stretches = speak_phrases(folder / "voice.wav", script);
      json::Value saved = json::Value::array();
      for (const auto& s : stretches) saved.push_back({s.start_ms, s.end_ms});
      if (!core::write_file_atomically(folder / "stretches.json", json::write_value(saved)))
        throw std::runtime_error("write");
      // The length is in whole seconds past the last phrase: speech ending at 61400 ms asks for 62
      // seconds.
      make_talk_from_voice(folder / "talk.mp4", folder / "voice.wav",
                           static_cast<int>(stretches.back().end_ms / 1000 + 1));
    });
    PausedTalk made{folder / "talk.mp4", {}};
    const auto saved = read_json(folder / "stretches.json");
    // The file holds only times, so each phrase gets its text by position; the saved order must
    // stay the order of the script.
    for (std::size_t i = 0; i < saved.size(); ++i)
      made.stretches.push_back({saved[i][0].get<std::uint64_t>(), saved[i][1].get<std::uint64_t>(), script[i].text});
    return made;
  }();
  return talk;
}

// Both bounds are strict, so an edge exactly on the start or end of speech counts as lying in the
// pause. For a stretch of 1000 to 2000, 1000 gives null and 1001 gives the stretch.
const SpokenStretch* stretch_holding(const std::vector<SpokenStretch>& stretches, std::uint64_t ms) {
  for (const auto& s : stretches)
    if (ms > s.start_ms && ms < s.end_ms) return &s;
  return nullptr;
}

// Zero anywhere within the stretch, else the gap to the nearer end: against 1000 to 2000, 900
// gives 100, 1500 gives 0 and 2150 gives 150.
double apart(double ms, const SpokenStretch& s) {
  if (ms < static_cast<double>(s.start_ms)) return static_cast<double>(s.start_ms) - ms;
  return ms > static_cast<double>(s.end_ms) ? ms - static_cast<double>(s.end_ms) : 0;
}

// With no stretches the result stays 1e18, which fails the tolerance check rather than passing it.
double nearest_stretch(const std::vector<SpokenStretch>& stretches, double ms) {
  double best = 1e18;
  for (const auto& s : stretches) best = std::min(best, apart(ms, s));
  return best;
}

// Reduces text to lower-case words so that captions, transcript and excerpt compare without case
// or punctuation. An apostrophe stays in its word, and the added space flushes the last word.
// "Tell one story, not five." gives tell, one, story, not, five.
std::vector<std::string> spelled(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

struct Cue {
  double start_ms, end_ms;  // clip time
  std::string text;
};

// Digits are taken by fixed position, so the time must have the form 00:01:02,345, which gives
// 60000 + 2000 + 345 = 62345.
double srt_ms(const std::string& t) {
  return std::stod(t.substr(0, 2)) * 3600000 + std::stod(t.substr(3, 2)) * 60000 + std::stod(t.substr(6, 2)) * 1000 +
         std::stod(t.substr(9, 3));
}

// Each arrow anchors one cue: the 12 characters before it are the start, the 12 after it are the
// end, and the text runs from the next line to a blank line. If the last cue has no blank line
// after it, the oversized length makes substr stop at the end of the text.
std::vector<Cue> cues_of(const std::filesystem::path& srt) {
  std::vector<Cue> out;
  const auto text = read_text(srt);
  for (std::size_t at = text.find(" --> "); at != std::string::npos; at = text.find(" --> ", at + 1)) {
    const auto line_end = text.find('\n', at);
    const auto cue_end = text.find("\n\n", line_end);
    out.push_back({srt_ms(text.substr(at - 12, 12)), srt_ms(text.substr(at + 5, 12)),
                   text.substr(line_end + 1, cue_end - line_end - 1)});
  }
  return out;
}

// The recording's time at `clip_ms`, through the pieces the clip plays.
double source_ms_of(const json::Value& spec, double clip_ms) {
  // Both ends of a piece count, so where two pieces meet the one listed first answers. With output
  // 0-4000 from source 10000 and output 4000-7000 from source 20000, clip time 4000 gives 14000,
  // while 4001 gives 20001.
  const auto& segments = spec["source"]["edit"]["segments"];
  for (const auto& segment : segments)
    if (clip_ms >= segment["output"]["start"].get<double>() && clip_ms <= segment["output"]["end"].get<double>())
      return segment["source"]["start"].get<double>() + clip_ms - segment["output"]["start"].get<double>();
  throw std::runtime_error("no piece plays at " + std::to_string(clip_ms));
}

TEST(WordTimes, EveryWordLiesOnItsSpeechAndClipsBeginEndAndCaptionInPauses) {
  const auto& talk = paused_talk();
  const auto run = first_run("paused talk run", talk.video, "work", {"--count", "3", "--aspect", "1:1"});
  ASSERT_EQ(run.run.exit_code, 0) << run.run.err;

  const auto transcript = read_json(run.work / "transcript.json");
  const auto timing = word_timing(transcript, talk.stretches);
  // The script has 105 words; a floor of 40 keeps the loop below from passing on a nearly empty
  // transcript.
  ASSERT_GE(timing.words.size(), 40u);
  for (const auto& word : timing.words)
    EXPECT_LE(word.error_ms, allowed_ms) << word.text << " at " << word.start_ms << "-" << word.end_ms << " belongs to "
                                         << word.stretch->start_ms << "-" << word.stretch->end_ms;
  // Each phrase is heard where it is spoken, to the last one.
  for (const auto* stretch : timing.unheard)
    ADD_FAILURE() << "no word at " << stretch->start_ms << "-" << stretch->end_ms << ": " << stretch->text;

  const auto outcome = outcome_in(run.work);
  ASSERT_FALSE(outcome.clips.empty());
  for (const auto& clip : outcome.clips) {
    SCOPED_TRACE("clip " + std::to_string(clip.rank) + " " + std::to_string(clip.start_ms) + "-" +
                 std::to_string(clip.end_ms));
    const auto spec = read_json(*clip.spec_path);
    // Every piece the clip plays begins and ends in a pause.
    for (const auto& segment : spec["source"]["edit"]["segments"])
      for (const char* edge : {"start", "end"}) {
        const auto at = segment["source"][edge].get<std::uint64_t>();
        const auto* inside = stretch_holding(talk.stretches, at);
        EXPECT_EQ(inside, nullptr) << edge << " " << at << " is inside " << inside->text;
      }

    // The captions hold the words spoken in the clip, at the times they are spoken.
    std::vector<std::string> captioned;
    std::vector<TimedCue> timed;
    for (const auto& cue : cues_of(*clip.subtitle_path)) {
      for (const double t : {cue.start_ms, cue.end_ms})
        EXPECT_LE(nearest_stretch(talk.stretches, source_ms_of(spec, t)), allowed_ms) << cue.text;
      // The last moment shown, not the first after it, which may lie in the next piece.
      timed.push_back({source_ms_of(spec, cue.start_ms), source_ms_of(spec, cue.end_ms - 1) + 1, cue.text});
      for (auto& w : spelled(cue.text)) captioned.push_back(std::move(w));
    }
    for (const auto& fault : cue_faults(timed, talk.stretches)) ADD_FAILURE() << fault;
    // Only phrases lying whole within the clip are counted. One that was cut out between two
    // pieces is still counted, and then shows as a mismatch with the captions.
    std::vector<std::string> spoken;
    for (const auto& word : timing.words)
      if (word.stretch->start_ms >= clip.start_ms && word.stretch->end_ms <= clip.end_ms)
        for (auto& w : spelled(word.text)) spoken.push_back(std::move(w));
    // The captions are held to the transcript, not to the script, so a misheard word that is
    // captioned the same way passes.
    EXPECT_EQ(captioned, spoken);
    std::string excerpt;
    for (const auto& w : spoken) excerpt += (excerpt.empty() ? "" : " ") + w;
    EXPECT_EQ(spelled(clip.excerpt), spelled(excerpt));
  }
}

}  // namespace
}  // namespace quesk::engine_test
