/*
 * A file from the user is checked for its path and size, then given to a `probe` run of the engine
 * under a time limit, and the JSON that comes back is read in one of two ways. probe_with_engine
 * reduces it to a Probed, on which probe_readable_media builds to turn one refusal into an error,
 * while probe_stream_kinds looks through the rejections itself. Both ways start in probe_answer,
 * so they share its checks and its error sentences.
 */
#include "engine/probe.h"

#include <algorithm>
#include <variant>

#include "core/json.h"
#include "engine/time_limit.h"

namespace quesk::engine {
namespace {

Result<std::string> probe_answer(const EngineSetup& setup, const std::filesystem::path& file) {
  if (auto checked = check_media_file(file.native()); !checked) return Error{checked.error()};
  // The path is the user's: absolute, so that the engine never reads it as an option.
  TimeLimit time_limit(probe_time_limit);
  auto end = EngineRun(setup, {"probe", absolute_path(file).string(), "--format", "json"}).run({}, &time_limit);
  if (!end) return Error{end.error()};
  // Asked before succeeded(), because a run stopped by the limit still returns an end and would
  // otherwise be reported with the engine's refusal text.
  if (time_limit.ran_out()) {
    return Error{"The file could not be read within " + std::to_string(probe_time_limit.count()) +
                 " seconds. If it is on a network drive or a disc, copy it to this computer and choose the copy."};
  }
  if (!end->succeeded()) return Error{end->refusal()};
  auto answer = json::parse_value(end->output);
  if (!answer) return Error{"the engine's answer could not be read: " + answer.error()};
  // The parsed value is written out again, so callers get text that has already been read as JSON
  // once.
  return json::write_value(*answer);
}

}  // namespace

std::string unfit_file_sentence(core::UnfitFile problem) {
  switch (problem) {
    case core::UnfitFile::nul_in_path:
      return "The file's path holds a character no file name may hold. Choose the file again.";
    case core::UnfitFile::missing:
      return not_on_this_machine_text;
    case core::UnfitFile::not_a_file:
      return "This is a device, a pipe, a socket or a folder, not a file. Choose a media file.";
    case core::UnfitFile::unreadable:
      return "This file may not be read. Allow reading it, or choose another file.";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return not_on_this_machine_text;
}

Result<std::uint64_t> check_media_file(std::string_view path) {
  const auto checked = core::check_input_file(path);
  if (!checked) return Error{unfit_file_sentence(checked.error())};
  if (*checked == 0) return Error{not_a_video_text};
  return *checked;
}

Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file) {
  auto answer = probe_answer(setup, file);
  if (!answer) return Error{answer.error()};
  return read_probe_outcome(*answer);
}

Result<Probed> probe_readable_media(const EngineSetup& setup, const std::filesystem::path& file) {
  auto probed = probe_with_engine(setup, file);
  // The match is by text, so the NoStreams sentence in rejection_sentence must stay identical to
  // not_a_video_text. Other refusals, such as a missing sound track, stay in `refused` of a
  // successful result.
  if (probed && probed->refused == not_a_video_text) return Error{not_a_video_text};
  return probed;
}

Result<StreamKinds> probe_stream_kinds(const EngineSetup& setup, const std::filesystem::path& file) {
  auto answer = probe_answer(setup, file);
  if (!answer) return Error{answer.error()};
  const auto outcome = json::read_from_text<records::ProbeOutcome>(*answer);
  if (!outcome) return Error{"the engine's answer could not be read: " + outcome.error()};
  const auto& rejections = outcome->validation.rejections;
  // The argument only carries the type to look for; its value is not used.
  const auto rejected = [&]<class Reason>(Reason) {
    return std::any_of(rejections.begin(), rejections.end(),
                       [](const records::Rejection& r) { return std::holds_alternative<Reason>(r.kind); });
  };
  // NoStreams rules out both kinds by itself, even when the engine lists no separate rejection for
  // picture or sound.
  const bool unreadable = rejected(records::Rejection::NoStreams{});
  return StreamKinds{.picture = !unreadable && !rejected(records::Rejection::NoVideoStream{}),
                     .sound = !unreadable && !rejected(records::Rejection::NoAudioStream{})};
}

}  // namespace quesk::engine
