// The speech stage with the installed Whisper model: a tiny generated one run by
// the real whisper.cpp (its words mean nothing, their times and shape do), and
// the packaged recogniser when the model file is not a whole model.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/files.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "tiny_models.h"

namespace quesk::engine_test {
namespace {

// Runs the engine with a generated Whisper model in its models folder and reads what the run
// leaves behind: log events, transcript.json, audio.json and the clips' explanations. The model is
// written once per process, on first use, and its bytes are then installed whole, cut short or
// altered under the default model's file name. With the whole file the transcript must name
// Whisper; with a spoilt one the run must still end well, warn once and name the packaged
// recogniser. The words are nonsense, so the checks go to times, order, confidence and language,
// not to the text.
const std::filesystem::path& tiny_model() {
  static const auto file = [] {
    const auto path = temp_folder("tiny-whisper") / "ggml-tiny.bin";
    write_tiny_whisper_model(path);
    return path;
  }();
  return file;
}

// A models folder holding `bytes` as the default speech model.
std::filesystem::path models_with(const std::string& name, const std::string& bytes) {
  const auto folder = temp_folder("models-" + name);
  // Throws because gtest's ASSERT macros return void and can't be used in a function that returns
  // a path.
  if (!core::write_file_atomically(folder / "ggml-large-v3.bin", bytes)) throw std::runtime_error("write");
  return folder;
}

std::string tiny_model_bytes() { return read_text(tiny_model()); }

std::vector<json::Value> warnings(const Run& run) {
  std::vector<json::Value> out;
  for (const auto& event : run.events())
    if (event["level"] == "WARN") out.push_back(event);
  return out;
}

struct HeardWord {
  std::string text;
  // Milliseconds from the start of the recording.
  std::uint64_t start, end;
  double confidence;
};

// Flattens the segments in document order, so a check on the order of the words also covers the
// step from one segment to the next.
std::vector<HeardWord> words_in(const json::Value& transcript) {
  std::vector<HeardWord> out;
  for (const auto& segment : transcript["segments"])
    for (const auto& w : segment["words"])
      out.push_back({w["text"].get<std::string>(), w["start"].get<std::uint64_t>(), w["end"].get<std::uint64_t>(),
                     w["confidence"].get<double>()});
  return out;
}

// Words in order, inside the sound, each with text and a confidence.
void expect_well_formed(const std::vector<HeardWord>& words, std::uint64_t duration_ms) {
  std::uint64_t last_start = 0;
  for (const auto& w : words) {
    SCOPED_TRACE(w.text);
    EXPECT_FALSE(w.text.empty());
    // Whisper's tokens carry their leading space, which has to be gone before a word reaches the
    // transcript.
    EXPECT_NE(w.text.front(), ' ');
    // Equal starts pass, and so does a word that begins before the last one ends; a start that
    // goes backwards fails.
    EXPECT_GE(w.start, last_start);
    EXPECT_LE(w.start, w.end);
    EXPECT_LE(w.end, duration_ms);
    EXPECT_GE(w.confidence, 0.0);
    EXPECT_LE(w.confidence, 1.0);
    last_start = w.start;
  }
}

TEST(WhisperSpeech, TranscribesInTheLanguageAskedOrTheOneItHears) {
  const auto models = models_with("whole", tiny_model_bytes());
  struct Case {
    std::vector<std::string> extra;
    std::string language;  // empty: whichever Whisper heard
  };
  for (const auto& c : std::vector<Case>{{{}, ""}, {{"--language", "de"}, "de"}}) {
    SCOPED_TRACE(c.language);
    const auto work = temp_folder("whisper-" + c.language);
    const auto run = run_engine_with_models(models, pipeline_args(media().talk, work, c.extra));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Falling back to the other recogniser logs a warning, so an empty list here means the model
    // was accepted.
    EXPECT_TRUE(warnings(run).empty()) << run.err;
    const auto transcript = read_json(work / "transcript.json");
    EXPECT_EQ(transcript["recogniser"], "whisper large-v3");
    for (const auto& clip : outcome_in(work).clips) EXPECT_EQ((*clip.explanation)["recogniser"], "whisper large-v3");
    // The language a made-up model hears can't be foretold, so only the two-letter length of its
    // code is checked.
    if (c.language.empty())
      EXPECT_EQ(transcript["language"].get<std::string>().size(), 2u) << transcript["language"];
    else
      EXPECT_EQ(transcript["language"], c.language);
    const auto words = words_in(transcript);
    EXPECT_FALSE(words.empty());
    expect_well_formed(words, 12000);
    // Stays at -1 if no transcribing progress is logged, which then fails the comparison with 1.0.
    // Later events overwrite earlier ones, so the value checked is where the stage ended.
    double last_fraction = -1;
    for (const auto& event : run.events()) {
      const auto& f = event["fields"];
      if (f["message"] == "stage progress" && f["stage"] == "transcribing") last_fraction = f["fraction"].get<double>();
    }
    EXPECT_DOUBLE_EQ(last_fraction, 1.0);
  }
}

TEST(WhisperSpeech, HearsNothingInsideALongSilence) {
  // Speech, 12 s of nothing, the same speech again: Whisper is given only the speech.
  const auto folder = temp_folder("silence-talk");
  const auto voice = folder / "voice.wav";
  make({"espeak-ng", "-s", "150", "-w", voice.string(), "--", media().spoken});
  const auto talk = folder / "talk.mp4";
  // The one voice file is opened twice: apad adds 12 s of silence to the first copy and concat
  // puts the second after it. The colour source has no end of its own, so -shortest stops the
  // video with the sound.
  encode({"-f", "lavfi", "-i", "color=c=0x336699:s=320x240:r=10", "-i", "file:" + voice.string(), "-i",
          "file:" + voice.string(), "-filter_complex", "[1:a]apad=pad_dur=12[first];[first][2:a]concat=n=2:v=0:a=1[a]",
          "-map", "0:v", "-map", "[a]", "-shortest"},
         talk);
  const auto work = temp_folder("silence-work");
  const auto run = run_engine_with_models(models_with("silence", tiny_model_bytes()), pipeline_args(talk, work));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto audio = read_json(work / "audio.json");
  // Keeps the longest silence, since pauses between words may be listed too; of two equally long
  // ones the first stays.
  std::uint64_t quiet_from = 0, quiet_to = 0;
  for (const auto& s : audio["silence"]) {
    const auto from = s["range"]["start"].get<std::uint64_t>(), to = s["range"]["end"].get<std::uint64_t>();
    if (to - from > quiet_to - quiet_from) std::tie(quiet_from, quiet_to) = std::pair(from, to);
  }
  ASSERT_GE(quiet_to - quiet_from, 10000u) << "the silence was not found";
  const auto words = words_in(read_json(work / "transcript.json"));
  EXPECT_FALSE(words.empty());
  for (const auto& w : words) {
    // With a silence from 3000 to 15000 ms, a time of 3200 or 14800 passes and 3201 to 14799
    // fails.
    SCOPED_TRACE(w.text);
    // A word may reach into the margin kept at each edge of a silence, never further.
    for (const auto at : {w.start, w.end}) EXPECT_FALSE(at > quiet_from + 200 && at < quiet_to - 200) << at;
  }
}

TEST(WhisperSpeech, FallsBackToThePackagedRecogniserWhenTheModelIsNotWhole) {
  const auto whole = tiny_model_bytes();
  std::string wrong_header = whole;
  // The first four bytes stay as they are, so the file still passes as ggml and is refused at the
  // later check of its header.
  std::fill(wrong_header.begin() + 4, wrong_header.begin() + 48, '\0');
  struct Case {
    std::string name, bytes, reason;
  };
  // Each case has to get as far as its own check to give its own reason. Cutting 1000 bytes needs
  // a model longer than that: on a shorter one the unsigned subtraction would wrap and substr
  // would return the whole file.
  const std::vector<Case> cases{
      {"junk", "test model ggml-large-v3.bin", "it is not a ggml model file"},
      {"truncated", whole.substr(0, whole.size() - 1000), "it ends before its weights do"},
      {"foreign header", wrong_header, "its header is not a Whisper model's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto models = models_with(c.name, c.bytes);
    const auto work = temp_folder("fallback-" + c.name);
    const auto run = run_engine_with_models(models, pipeline_args(media().talk, work));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto warned = warnings(run);
    ASSERT_EQ(warned.size(), 1u) << run.err;
    EXPECT_NE(warned[0]["fields"]["message"].get<std::string>().find(c.reason), std::string::npos)
        << warned[0]["fields"]["message"];
    // The application reads the reason and the stand-in from the warning's fields.
    EXPECT_EQ(warned[0]["fields"]["reason"], c.reason);
    EXPECT_EQ(warned[0]["fields"]["stand_in"], "pocketsphinx-en-us");
    const auto transcript = read_json(work / "transcript.json");
    EXPECT_EQ(transcript["recogniser"], "pocketsphinx-en-us");
    EXPECT_FALSE(transcript["segments"].empty());

    const auto french =
        run_engine_with_models(models, pipeline_args(media().talk, temp_folder("french"), {"--language", "fr"}));
    EXPECT_NE(french.exit_code, 0);
    EXPECT_NE(french.err.find("Speech in \u201cfr\u201d can't be transcribed on this computer: only the English model "
                              "is installed."),
              std::string::npos)
        << french.err;
  }
}

}  // namespace
}  // namespace quesk::engine_test
