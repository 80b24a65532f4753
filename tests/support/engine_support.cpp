/*
 * Starts programs as child processes, gathers what they print, and uses that to make the sound,
 * picture and model files that tests feed to the engine. Engine, ffprobe, ffmpeg and espeak-ng
 * runs all pass through run_program; make adds an exception when the exit code is not 0. Folders
 * either belong to this process and go when it ends, or are shared, where one process fills them
 * while its siblings wait on a lock. Children inherit the environment as it is when they start, so
 * install_test_models has to come before an engine run that needs its model table.
 */
#include "engine_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/crypto.h"
#include "core/files.h"
#include "records/engine_environment.h"

extern char** environ;

namespace quesk::engine_test {

// Splits at newlines and drops empty lines; a last line without a newline still counts. In
// "a\n\nb" the second pass finds end equal to start and adds nothing, which leaves "a" and "b".
std::vector<std::string> Run::err_lines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    auto end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    if (end > start) lines.push_back(err.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<json::Value> Run::events() const {
  std::vector<json::Value> out;
  for (const auto& line : err_lines()) {
    auto value = json::parse_value(line);
    if (!value) throw std::runtime_error("not a JSON line: " + line);
    out.push_back(std::move(*value));
  }
  return out;
}

std::string Run::last_err_line() const {
  const auto lines = err_lines();
  return lines.empty() ? std::string() : lines.back();
}

// Reads both pipes in one loop until each reaches its end, then collects the exit code. Reading
// one after the other could hang, with the child blocked on a full pipe that nobody empties. The
// callback runs on the calling thread, between reads.
Run run_program(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& on_err_line) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps spare pipe ends out of the child; the copies made as 1 and 2 stay open
  // there. A write end left open elsewhere would keep the loop below from seeing the end of the
  // output.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group whose id is the child's pid, so kill(-pid) reaches the child and the
  // helpers in its group but not the test itself.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) throw std::runtime_error("could not start " + argv[0]);
  Run run;
  std::array<pollfd, 2> fds{pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
  std::string pending;
  bool stopped = false;
  char buffer[65536];
  int open = 2;
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    for (auto& fd : fds) {
      // A hang-up counts as ready too: with the writer gone and nothing left to read, poll can
      // report POLLHUP without POLLIN, and the read that returns 0 is what closes the pipe.
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const auto n = ::read(fd.fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fd.fd);
        // poll skips negative descriptors, so the finished pipe keeps its slot while the other is
        // read on.
        fd.fd = -1;
        --open;
        continue;
      }
      if (fd.fd == out_pipe[0]) {
        run.out.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      run.err.append(buffer, static_cast<std::size_t>(n));
      pending.append(buffer, static_cast<std::size_t>(n));
      // A read may stop inside a line or hold several, so the rest waits in pending. Text after
      // the last newline reaches run.err but not the callback.
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        // After the first false the callback is not called again, but reading goes on, so what the
        // program prints while stopping is kept.
        if (on_err_line && !stopped && !on_err_line(line)) {
          ::kill(-pid, SIGTERM);
          stopped = true;
        }
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives -1; one that catches SIGTERM and exits gives its own code.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

Run run_engine(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& on_err_line) {
  std::vector<std::string> argv{QUESK_ENGINE_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, on_err_line);
}

// Goes through env so that the variable holds for this one child; setenv would change it for later
// runs as well. env replaces itself with the engine, so the exit code is the engine's.
Run run_engine_with_models(const std::filesystem::path& models_dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"env", std::string(records::engine_variable::models_dir) + "=" + models_dir.string(),
                                QUESK_ENGINE_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

void make(const std::vector<std::string>& argv) {
  const auto run = run_program(argv);
  if (run.exit_code != 0) throw std::runtime_error(argv[0] + " failed: " + run.err);
}

std::string read_text(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return *bytes;
}

json::Value read_json(const std::filesystem::path& path) {
  auto value = json::parse_value(read_text(path));
  if (!value) throw std::runtime_error(path.string() + ": " + value.error());
  return *value;
}

StreamFacts video_facts(const std::filesystem::path& file) {
  const auto run = run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=width,height,duration,avg_frame_rate,sample_aspect_ratio", "-of", "json", "--",
                                "file:" + file.string()});
  auto value = json::parse_value(run.out);
  if (run.exit_code != 0 || !value || (*value)["streams"].empty()) throw std::runtime_error("ffprobe " + file.string());
  const auto& s = (*value)["streams"][0];
  StreamFacts facts;
  facts.width = s["width"].get<int>();
  facts.height = s["height"].get<int>();
  facts.duration_s = std::stod(s["duration"].get<std::string>());
  const auto rate = s["avg_frame_rate"].get<std::string>();
  // The rate comes as a fraction: "30000/1001" is split at the slash and gives about 29.97.
  facts.frame_rate = std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
  facts.sample_aspect = s.contains("sample_aspect_ratio") ? s["sample_aspect_ratio"].get<std::string>() : "1:1";
  return facts;
}

// Returns one byte per pixel, row by row from the top, so 160 by 90 gives 14400 bytes. The picture
// is stretched to exactly this size. A time past the end yields no frame and an empty vector.
std::vector<unsigned char> frame_pixels(const std::filesystem::path& file, double seconds, int width, int height) {
  const auto run =
      run_program({"ffmpeg", "-v", "error", "-nostdin", "-ss", std::to_string(seconds), "-i", "file:" + file.string(),
                   "-frames:v", "1", "-vf", "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f",
                   "rawvideo", "-pix_fmt", "gray", "pipe:1"});
  return {run.out.begin(), run.out.end()};
}

namespace {

const char* const model_names[] = {"ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx",
                                   "word-aligner.onnx"};

// The digests in the table and the bytes on disk both come from here, which is what makes them
// agree.
std::string model_content(std::string_view name) { return "test model " + std::string(name); }

}  // namespace

void install_test_models(const std::filesystem::path& models_dir) {
  // The table is written on the first call only, the model files on each call. It lies in the temp
  // folder "model-table", so asking temp_folder for that name again would delete it while
  // QUESK_MODEL_TABLE still points there.
  static const bool table_in_use = [] {
    const auto table = temp_folder("model-table") / "models.json";
    json::Value files = json::Value::array();
    for (const char* name : model_names) {
      core::Sha256 digest;
      digest.update(model_content(name));
      files.push_back({{"name", name},
                       {"url", "http://127.0.0.1:9/" + std::string(name)},
                       {"sha256", core::lower_hex(digest.finish())}});
    }
    if (!core::write_file_atomically(table, json::write_value(files))) throw std::runtime_error("write");
    ::setenv("QUESK_MODEL_TABLE", table.c_str(), 1);
    return true;
  }();
  (void)table_in_use;
  std::filesystem::create_directories(models_dir);
  for (const char* name : model_names) {
    if (!core::write_file_atomically(models_dir / name, model_content(name))) throw std::runtime_error("write");
  }
}

// This process's folder of test folders, removed when the process ends; a
// forked child that exits leaves it to its parent.
class ProcessFolder {
 public:
  ProcessFolder()
      : owner_(::getpid()),
        path_(std::filesystem::temp_directory_path() / ("quesk-engine-test-" + std::to_string(owner_))) {}
  ~ProcessFolder() {
    std::error_code ignored;
    // The error-code form reports a failed removal without throwing, since an exception leaving a
    // destructor would end the process.
    if (::getpid() == owner_) std::filesystem::remove_all(path_, ignored);
  }
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  pid_t owner_;
  std::filesystem::path path_;
};

// Asking for a name a second time empties the folder the first caller got, so folders in use
// together need different names.
std::filesystem::path temp_folder(const std::string& name) {
  static const ProcessFolder base;
  const auto folder = base.path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path shared_folder(const std::string& name,
                                    const std::function<void(const std::filesystem::path&)>& fill) {
  struct stat engine {};
  ::stat(QUESK_ENGINE_PATH, &engine);
  const auto base = std::filesystem::temp_directory_path() /
                    ("quesk-engine-shared-" + std::to_string(::getppid()) + "-" + std::to_string(engine.st_mtime));
  std::filesystem::create_directories(base);
  const auto folder = base / name;
  // The lock file lies beside the folder because remove_all below would delete it inside. The lock
  // belongs to the open file, so without O_CLOEXEC a tool started by fill would inherit it and
  // could keep it held after the close here.
  const int lock = ::open((base / (name + ".lock")).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ::flock(lock, LOCK_EX);
  // The mark is written last, so a folder without it was left half filled and is cleared and
  // filled afresh.
  if (!std::filesystem::exists(folder / ".done")) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    try {
      fill(folder);
    } catch (...) {
      ::close(lock);
      throw;
    }
    if (!core::write_file_atomically(folder / ".done", "")) throw std::runtime_error("write");
  }
  ::close(lock);
  return folder;
}

}  // namespace quesk::engine_test

namespace quesk::engine_test {

void ffmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ffmpeg", "-v", "error", "-nostdin", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  make(argv);
}

// ffmpeg applies options to the file named after them, so the codecs and the output follow the
// caller's inputs. The "file:" prefix keeps a colon in the path from being read as a protocol.
void encode(const std::vector<std::string>& inputs, const std::filesystem::path& file, const std::string& preset) {
  auto args = inputs;
  args.insert(args.end(), {"-c:v", "libx264", "-preset", preset, "-c:a", "aac", "file:" + file.string()});
  ffmpeg(args);
}

void make_talk(const std::filesystem::path& file, const std::string& spoken, int seconds, const TalkLook& look) {
  const auto voice = file.parent_path() / (file.stem().string() + "-voice.wav");
  make({"espeak-ng", "-s", "150", "-w", voice.string(), "--", spoken});
  make_talk_from_voice(file, voice, seconds, look);
}

void make_talk_from_voice(const std::filesystem::path& file, const std::filesystem::path& voice, int seconds,
                          const TalkLook& look) {
  // Input 0 is the background, 1 the photo and 2 the voice, and the filter and maps use these
  // numbers. All three are endless, so -t sets the length. Height -2 keeps the crop's proportions
  // at an even number: width 260 gives 120 * 260 / 110 = 283.6, so 284. The quotes around x let
  // its expression contain commas.
  encode({"-f",
          "lavfi",
          "-i",
          "color=c=0x336699:s=" + look.size + ":r=" + std::to_string(look.rate),
          "-loop",
          "1",
          "-i",
          "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
          "-stream_loop",
          "-1",
          "-i",
          "file:" + voice.string(),
          "-filter_complex",
          "[1:v]crop=110:120:190:35,scale=" + std::to_string(look.face_width) + ":-2[face];[0:v][face]overlay=x='" +
              look.face_x + "':y=" + std::to_string(look.face_y) + ":shortest=1[v]",
          "-map",
          "[v]",
          "-map",
          "2:a",
          "-t",
          std::to_string(seconds)},
         file, look.preset);
}

namespace {

constexpr int voice_rate = 16000;
constexpr int heard_level = 300;  // of 32767: above espeak-ng's quiet tails and the coder's noise

std::vector<std::int16_t> samples_of(const std::filesystem::path& sound) {
  const auto run = run_program({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + sound.string(), "-f", "s16le",
                                "-ac", "1", "-ar", std::to_string(voice_rate), "pipe:1"});
  if (run.exit_code != 0) throw std::runtime_error("ffmpeg could not read " + sound.string() + ": " + run.err);
  std::vector<std::int16_t> out(run.out.size() / 2);
  std::memcpy(out.data(), run.out.data(), out.size() * 2);
  return out;
}

// Multiplies before dividing so that no precision is lost early, then rounds down: sample 8007
// gives 8007000 / 16000 = 500.
std::uint64_t ms_of(std::size_t sample) { return sample * 1000 / voice_rate; }

bool heard(std::int16_t sample) { return std::abs(static_cast<int>(sample)) > heard_level; }

}  // namespace

std::vector<SpokenStretch> speak_phrases(const std::filesystem::path& wav, const std::vector<PausedPhrase>& phrases) {
  const auto phrase_wav = wav.parent_path() / (wav.stem().string() + "-phrase.wav");
  std::vector<std::int16_t> voice;
  std::vector<SpokenStretch> stretches;
  for (const auto& phrase : phrases) {
    make({"espeak-ng", "-s", "150", "-w", phrase_wav.string(), "--", phrase.text});
    const auto spoken = samples_of(phrase_wav);
    const auto first = std::find_if(spoken.begin(), spoken.end(), heard);
    if (first == spoken.end()) throw std::runtime_error("espeak-ng said nothing for " + phrase.text);
    // base() points just past the last heard sample, so the copied range includes it. Quiet inside
    // the phrase stays; only its ends are trimmed.
    const auto last = std::find_if(spoken.rbegin(), spoken.rend(), heard).base();
    voice.insert(voice.end(), phrase.pause_ms * voice_rate / 1000, 0);
    // Taken after the pause is added, so the stretch leaves it out: a first phrase with a 500 ms
    // pause starts after 8000 zeros, and 16000 heard samples then give 500 to 1500.
    const std::size_t start = voice.size();
    voice.insert(voice.end(), first, last);
    stretches.push_back({ms_of(start), ms_of(voice.size()), phrase.text});
  }
  // A second of silence at the end, so that the last phrase is not cut by the coder.
  voice.insert(voice.end(), voice_rate, 0);
  const auto raw = wav.parent_path() / (wav.stem().string() + ".raw");
  if (!core::write_file_atomically(
          raw, std::string_view(reinterpret_cast<const char*>(voice.data()), voice.size() * sizeof(std::int16_t))))
    throw std::runtime_error("write");
  // Raw samples carry no header, so the format, rate and channel count before -i must match what
  // was written.
  ffmpeg({"-f", "s16le", "-ar", std::to_string(voice_rate), "-ac", "1", "-i", "file:" + raw.string(),
          "file:" + wav.string()});
  return stretches;
}

const Media& media() {
  static const Media made = [] {
    Media m;
    // Set before shared_folder because the fill reads it. Like the paths below, it is set outside
    // the fill, which does not run in a process that finds the folder ready.
    m.spoken =
        "Why do people love short videos? Here is the secret that nobody tells you. First, keep it simple. "
        "Second, show your face. Finally, stop talking when the point is made.";
    m.folder = shared_folder("media", [&](const std::filesystem::path& folder) {
      make_talk(folder / "talk.mp4", m.spoken, 12);
      ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "4", "-c:v", "libx264", "-preset", "ultrafast",
              "file:" + (folder / "silent.mp4").string()});
      encode(
          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "2"},
          folder / "short.mp4");
      ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440", "-t", "4", "-c:a", "aac",
              "file:" + (folder / "tone.m4a").string()});
      ffmpeg(
          {"-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1", "file:" + (folder / "still.png").string()});
      if (!core::write_file_atomically(folder / "notes.txt", "these are words, not pictures\n"))
        throw std::runtime_error("write");
      std::string noise(65536, '\0');
      // The fixed seed gives the same bytes on each run. The state wraps at 32 bits, and its top
      // byte is taken because the low bits of such a generator repeat after short periods.
      std::uint32_t state = 12345;
      for (auto& byte : noise) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
      if (!core::write_file_atomically(folder / "noise.bin", noise)) throw std::runtime_error("write");
    });
    m.talk = m.folder / "talk.mp4";
    m.silent = m.folder / "silent.mp4";
    m.short_clip = m.folder / "short.mp4";
    m.tone = m.folder / "tone.m4a";
    m.still = m.folder / "still.png";
    m.text = m.folder / "notes.txt";
    m.noise = m.folder / "noise.bin";
    return m;
  }();
  return made;
}

}  // namespace quesk::engine_test
