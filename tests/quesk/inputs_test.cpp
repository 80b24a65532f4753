// Files a user may have that are no video to cut: each command answers at
// once with its sentence and leaves nothing, or takes what it can.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <future>

#include "core/files.h"
#include "core/json_record.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "records/probe.h"
#include "waiting.h"

namespace quesk::engine_test {
namespace {

struct Inputs {
  std::filesystem::path mp3;           // sound alone
  std::filesystem::path mp3_with_art;  // the same sound with cover art
  std::filesystem::path one_frame;     // one video frame and the whole voice
  std::filesystem::path one_frame_mkv;
  std::filesystem::path folder;
  std::filesystem::path fifo;
};

const Inputs& inputs() {
  static const Inputs made = [] {
    Inputs in;
    const auto folder = shared_folder("inputs", [](const std::filesystem::path& into) {
      const auto voice = into / "voice.wav";
      make({"espeak-ng", "-s", "150", "-w", voice.string(), "--", media().spoken});
      const auto cover = into / "cover.png";
      ffmpeg({"-f", "lavfi", "-i", "testsrc=size=300x300", "-frames:v", "1", "file:" + cover.string()});
      ffmpeg({"-i", "file:" + voice.string(), "-c:a", "libmp3lame", "file:" + (into / "voice.mp3").string()});
      ffmpeg({"-i", "file:" + voice.string(), "-i", "file:" + cover.string(), "-map", "0:a", "-map", "1:v", "-c:a",
              "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3",
              "file:" + (into / "voice-with-art.mp3").string()});
      for (const char* name : {"one-frame.mp4", "one-frame.mkv"})
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=0.04", "-i", "file:" + voice.string(),
                "-c:v", "libx264", "-c:a", "aac", "file:" + (into / name).string()});
      std::filesystem::create_directories(into / "a folder");
    });
    in.mp3 = folder / "voice.mp3";
    in.mp3_with_art = folder / "voice-with-art.mp3";
    in.one_frame = folder / "one-frame.mp4";
    in.one_frame_mkv = folder / "one-frame.mkv";
    in.folder = folder / "a folder";
    // A pipe of this test process: a reader of it waits for a writer that never comes.
    in.fifo = temp_folder("inputs fifo") / "pipe";
    if (::mkfifo(in.fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    return in;
  }();
  return made;
}

// A run that hangs is killed here, long after any answer was due.
Run answered(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"timeout", "-s", "KILL", "60", QUESK_ENGINE_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

std::vector<std::string> rejections_of(const json::Value& answer) {
  std::vector<std::string> out;
  for (const auto& r : answer["validation"]["rejections"]) out.push_back(r["reason"].get<std::string>());
  return out;
}

const std::string not_a_file = " is not a file but a pipe or a device; choose a media file.";
const std::string a_folder = " is a folder; choose a media file in it.";

TEST(Inputs, EachCommandAnswersEveryKindOfFileAtOnceAndLeavesNothingItRefused) {
  const auto& in = inputs();
  const std::string no_picture = "There is no picture in this file to cut clips from.";
  const std::string one_picture = "This file holds one still picture beside its sound, not a video to cut clips from.";
  struct Case {
    std::filesystem::path file;
    std::string refused;                  // the sentence of every command, "" when probe and prepare take it
    std::vector<std::string> rejections;  // probe's, when it answers
    std::string pipeline;                 // the sentence that refuses a run
  };
  const std::vector<Case> cases{
      {in.mp3, "", {"no_video_stream"}, no_picture},
      // Cover art is no picture to cut: the file is sound, as it is without the art.
      {in.mp3_with_art, "", {"no_video_stream"}, no_picture},
      {in.one_frame, "", {"no_video_stream"}, one_picture},
      {in.one_frame_mkv, "", {"no_video_stream"}, one_picture},
      {in.folder, in.folder.string() + a_folder, {}, in.folder.string() + a_folder},
      {in.fifo, in.fifo.string() + not_a_file, {}, in.fifo.string() + not_a_file},
      {"/dev/zero", std::string("/dev/zero") + not_a_file, {}, std::string("/dev/zero") + not_a_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const auto scratch = temp_folder("inputs " + c.file.filename().string());
    const auto into = scratch / "prepared";
    const auto work = scratch / "work";

    const auto probe = answered({"probe", c.file.string(), "--format", "json"});
    const auto prepare = answered({"prepare", c.file.string(), "--into", into.string(), "--format", "json"});
    if (c.refused.empty()) {
      ASSERT_EQ(probe.exit_code, 0) << probe.err;
      const auto probed = *json::parse_value(probe.out);
      EXPECT_EQ(rejections_of(probed), c.rejections);
      EXPECT_TRUE(probed["media"]["video"].is_null());
      ASSERT_EQ(prepare.exit_code, 0) << prepare.err;
      // What prepare names, it made; the sound is measured as a sound file's is.
      const auto answer = *json::parse_value(prepare.out);
      for (const char* file : {"proxy", "thumbnails"})
        if (answer.contains(file)) {
          EXPECT_TRUE(std::filesystem::exists(answer[file].get<std::string>())) << file;
        }
      EXPECT_FALSE(answer.contains("width"));
      EXPECT_GT(answer["peaks"].size(), 100u);
    } else {
      for (const auto* run : {&probe, &prepare}) {
        EXPECT_NE(run->exit_code, 0);
        EXPECT_EQ(run->last_err_line(), c.refused);
      }
      EXPECT_FALSE(std::filesystem::exists(into));
    }

    const auto pipeline = answered({"pipeline", c.file.string(), "--output", work.string(), "--log-json"});
    EXPECT_NE(pipeline.exit_code, 0);
    const auto events = pipeline.events();
    ASSERT_FALSE(events.empty()) << pipeline.err;
    EXPECT_EQ(events.back()["level"], "ERROR");
    EXPECT_EQ(events.back()["fields"]["message"], c.pipeline);
    EXPECT_FALSE(std::filesystem::exists(work));
  }
}

// Another run holding the folder is named, and the folder is free again once it has ended.
TEST(Inputs, ASecondEngineIsRefusedTheFolderTheFirstOneWritesInto) {
  const auto folder = temp_folder("one engine per folder");
  const auto work = folder / "work";
  const auto args = pipeline_args(media().talk, work, {"--no-transcription", "--no-subject-tracking"});
  const auto pid_file = folder / "stand-in.pid";
  std::future<engine_test::Run> first;
  {
    // The first engine holds the folder while its ffmpeg hangs.
    const ScopedVariable ffmpeg("QUESK_TOOLS__FFMPEG", hanging_ffmpeg(folder, "*speech.wav", pid_file).string());
    first = std::async(std::launch::async, [&] { return run_engine(args); });
    ASSERT_TRUE(testing::wait_until([&] {
      const auto pid = core::read_file(pid_file);
      return pid && pid->ends_with("\n");
    }));
  }
  const auto second = run_engine(args);
  EXPECT_EQ(second.exit_code, 1);
  const auto events = second.events();
  ASSERT_FALSE(events.empty()) << second.err;
  const auto message = events.back()["fields"]["message"].get<std::string>();
  EXPECT_TRUE(message.starts_with("Another engine run (process ")) << message;
  EXPECT_TRUE(message.ends_with(") is writing into " + work.string() +
                                "; wait until it ends, or give this run another folder."))
      << message;

  ::kill(std::stoi(read_text(pid_file)), SIGKILL);
  const auto stopped = first.get();
  EXPECT_EQ(stopped.exit_code, 1) << stopped.err;
  const auto again = run_engine(args);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(outcome_in(work).clips.size(), 1u);
}

// A voice over a quiet room's noise, with three seconds of digital zero inside
// it, as where an editor muted a cough: the pauses of the voice are still heard
// as pauses, and the run cuts its clip.
TEST(Inputs, DigitalSilenceInsideSpeechLeavesTheSpeakersPausesHeard) {
  const std::vector<PausedPhrase> script{
      {500, "Here is the secret that nobody tells you."},
      {700, "Keep it simple."},
      {700, "Show your face on the screen."},
      {3000, "Tell one story, not five."},
      {700, "Stop talking when the point is made."},
      {700, "People trust what they can see."},
  };
  const auto folder = temp_folder("digital silence");
  const auto stretches = speak_phrases(folder / "voice.wav", script);
  // The muted stretch: the long pause before the fourth phrase.
  const double muted_from = static_cast<double>(stretches[2].end_ms) / 1000 + 0.1;
  const double muted_to = static_cast<double>(stretches[3].start_ms) / 1000 - 0.1;
  ffmpeg({"-i", "file:" + (folder / "voice.wav").string(), "-f", "lavfi", "-i", "anoisesrc=a=0.004:c=pink:r=22050",
          "-filter_complex",
          "[0:a][1:a]amix=inputs=2:duration=first:normalize=0,volume=0:enable='between(t," +
              std::to_string(muted_from) + "," + std::to_string(muted_to) + ")'[a]",
          "-map", "[a]", "file:" + (folder / "room.wav").string()});
  const auto talk = folder / "talk.mp4";
  make_talk_from_voice(talk, folder / "room.wav", static_cast<int>(stretches.back().end_ms / 1000 + 1));

  const auto work = folder / "work";
  const auto run = run_engine(pipeline_args(talk, work, {"--no-subject-tracking"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(outcome_in(work).clips.size(), 1u);
  const auto audio = read_json(work / "audio.json");
  for (std::size_t i = 1; i < stretches.size(); ++i) {
    if (i == 3) continue;  // the muted one is silent whatever the threshold
    const auto from = stretches[i - 1].end_ms;
    const auto to = stretches[i].start_ms;
    SCOPED_TRACE("the pause at " + std::to_string(from) + "-" + std::to_string(to) + " ms");
    const bool heard = std::any_of(audio["silence"].begin(), audio["silence"].end(), [&](const json::Value& s) {
      return s["range"]["start"].get<std::uint64_t>() <= from + 150 &&
             s["range"]["end"].get<std::uint64_t>() + 150 >= to;
    });
    EXPECT_TRUE(heard) << "threshold " << audio["silence_threshold_db"];
  }
}

TEST(Inputs, HelpNamesEveryCommand) {
  const auto run = run_engine({"--help"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const char* command : {"pipeline", "probe", "prepare", "edit", "render", "export", "track", "doctor", "models"})
    EXPECT_NE(run.out.find("\n  " + std::string(command) + " "), std::string::npos) << command;
}

}  // namespace
}  // namespace quesk::engine_test
