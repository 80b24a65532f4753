// `edit`: one change from the clip editor applied to a clip's spec document.
// Standard input holds the change; failures are one plain sentence. With
// `--requests`, one engine serves change after change from a pipe.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "clip/change.h"
#include "clip/spec_files.h"
#include "commands/commands.h"
#include "core/clock.h"
#include "core/files.h"
#include "pipeline/render.h"
#include "runtime/answer.h"

namespace quesk::commands {

using namespace runtime;

namespace {

std::string read_standard_input() {
  std::string bytes;
  std::array<char, 65536> buffer;
  while (const auto got = std::fread(buffer.data(), 1, buffer.size(), stdin)) bytes.append(buffer.data(), got);
  return bytes;
}

// Held from reading the document to replacing it, so that two edits of one
// clip never lose one and the revision check holds.
class SpecLock {
 public:
  explicit SpecLock(const std::filesystem::path& spec) {
    const auto path = spec.string() + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) fail("The clip's document could not be locked for the change.");
  }
  ~SpecLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SpecLock(const SpecLock&) = delete;
  SpecLock& operator=(const SpecLock&) = delete;

 private:
  int fd_ = -1;
};

template <class T>
std::optional<T> read_side_file(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) return std::nullopt;
  auto read = json::read_from_bytes<T>(*bytes);
  if (!read) return std::nullopt;
  return std::move(*read);
}

bool is_tracking_key(const std::string& key) {
  return key.size() == 64 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void write_path_or_null(json::Writer& w, const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    w.string(path.string());
  } else {
    w.null();
  }
}

// Applies the change to the document and answers what the edit did, as JSON text.
std::string edit_document(const std::filesystem::path& spec_path, const json::Value& change) {
  const auto files = clip::SpecFiles::of(spec_path);
  const SpecLock lock(files.spec);
  json::Value spec = clip::read_spec(files.spec);
  const auto transcript = read_side_file<pipeline::Transcript>(files.job / "transcript.json");
  const auto media = read_side_file<pipeline::MediaDescription>(files.job / "media.json");
  const auto visual = read_side_file<pipeline::Visual>(files.job / "visual.json");
  const auto choices = read_side_file<pipeline::FramingChoices>(files.job / "framing.json");
  clip::ChangeContext context;
  context.transcript = transcript ? &*transcript : nullptr;
  context.media = media ? &*media : nullptr;
  context.visual = visual ? &*visual : nullptr;
  context.choices = choices ? &*choices : nullptr;
  context.recording_ms = media ? media->duration_ms : 0;
  if (media && media->video.width > 0 && media->video.height > 0)
    context.picture_aspect = static_cast<double>(media->video.width) / static_cast<double>(media->video.height);
  context.now_ms = core::now_ms();
  context.tracking = [&](const std::string& key) -> std::optional<json::Value> {
    if (!is_tracking_key(key)) return std::nullopt;
    auto bytes = core::read_file(files.job / "follow" / (key + ".json"));
    if (!bytes) return std::nullopt;
    auto value = json::parse_value(*bytes);
    return value ? std::optional<json::Value>(std::move(*value)) : std::nullopt;
  };
  const auto result = clip::apply_change(spec, change, context);
  spec["render_digest"] = pipeline::render_digest(spec);
  if (auto written = core::write_file_atomically(files.spec, json::write_value(spec, json::Style::pretty)); !written)
    fail("The changed document could not be saved: " + written.error());

  std::error_code error;
  if (result.cover_moved && std::filesystem::is_regular_file(files.video(), error)) {
    const auto at = static_cast<std::uint64_t>(spec["cover"]["at_ms"].get<double>());
    const auto playing = clip::playing_ms(spec);
    pipeline::grab_cover(Environment::from_process(), files.video(), std::min(at, playing > 100 ? playing - 100 : 0),
                         files.cover());
  }

  std::string out;
  json::Writer w(out, json::Style::compact);
  w.begin_object();
  w.key("spec_path");
  w.string(files.spec.string());
  w.key("duration_ms");
  w.u64(clip::playing_ms(spec));
  w.key("removed_ms");
  w.u64(clip::removed_ms(spec));
  w.key("caption_phrases");
  w.u64(clip::phrase_count(spec));
  w.key("needs_render");
  w.boolean(clip::needs_render(files, spec));
  w.key("path");
  write_path_or_null(w, files.video());
  w.key("cover_path");
  write_path_or_null(w, files.cover());
  w.end_object();
  return out;
}

std::string failure_answer(std::string_view sentence) { return json::write_value(json::Value{{"error", sentence}}); }

// Changes read one line each, {"spec": path, "change": value}, from the named
// pipe until its writer closes it; one answer line each on standard output,
// {"error": sentence} for a change that could not be made.
int serve_edits(const std::filesystem::path& requests) {
  // Without blocking: a writer that is already gone leaves the pipe at its end at once.
  const int fd = ::open(requests.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ::fcntl(fd, F_SETFL, 0) != 0) fail("The pipe of changes could not be opened.");
  FILE* in = ::fdopen(fd, "r");
  if (!in) fail("The pipe of changes could not be opened.");
  print_json_text(std::string(records::edit_requests_ready));
  char* line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, in) > 0) {
    std::string answer;
    try {
      auto request = json::parse_value(line);
      if (!request || !request->is_object() || !(*request)["spec"].is_string())
        fail("The change could not be read: it names no clip's document.");
      answer = edit_document((*request)["spec"].get<std::string>(), (*request)["change"]);
    } catch (const Failure& failure) {
      answer = failure_answer(failure.sentence);
    } catch (const std::exception& error) {
      answer = failure_answer(std::string("The engine stopped on an unexpected fault: ") + error.what() + ".");
    }
    print_json_text(std::move(answer));
  }
  std::free(line);
  std::fclose(in);
  return 0;
}

}  // namespace

int edit(std::span<const std::string> args) {
  // Asked before any change is read from standard input.
  constexpr std::array<std::string_view, 1> document{"the clip's document, or --requests and a pipe of changes"};
  answer_help_if_asked("edit", args, document, std::array{format_option, OptionSpec{records::edit_requests_option, true}});
  if (!args.empty() && args[0] == "--" + std::string(records::edit_requests_option)) {
    constexpr std::array options{format_option, OptionSpec{records::edit_requests_option, true}};
    const auto parsed = Arguments::parse("edit", args, {}, options);
    check_format(parsed);
    return serve_edits(*parsed.value(records::edit_requests_option));
  }
  constexpr std::array<std::string_view, 1> positionals{"the clip's document"};
  const auto parsed = parse_with_format_option("edit", args, positionals);
  auto change = json::parse_value(read_standard_input());
  if (!change) fail("The change could not be read: " + change.error());
  print_json_text(edit_document(parsed.positional(0), *change));
  return 0;
}

}  // namespace quesk::commands
