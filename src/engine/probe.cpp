#include "engine/probe.h"

#include <algorithm>
#include <variant>

#include "core/json.h"

namespace quesk::engine {
namespace {

Result<std::string> probe_answer(const EngineSetup& setup, const std::filesystem::path& file) {
  // The path is the user's: absolute, so that the engine never reads it as an option.
  auto text = EngineRun(setup, {"probe", absolute_path(file).string(), "--format", "json"}).answer();
  if (!text) return Error{text.error()};
  auto answer = json::parse_value(*text);
  if (!answer) return Error{"the engine's answer could not be read: " + answer.error()};
  return json::write_value(*answer);
}

}  // namespace

Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file) {
  auto answer = probe_answer(setup, file);
  if (!answer) return Error{answer.error()};
  return read_probe_outcome(*answer);
}

Result<StreamKinds> probe_stream_kinds(const EngineSetup& setup, const std::filesystem::path& file) {
  auto answer = probe_answer(setup, file);
  if (!answer) return Error{answer.error()};
  const auto outcome = json::read_from_text<records::ProbeOutcome>(*answer);
  if (!outcome) return Error{"the engine's answer could not be read: " + outcome.error()};
  const auto& rejections = outcome->validation.rejections;
  const auto rejected = [&]<class Reason>(Reason) {
    return std::any_of(rejections.begin(), rejections.end(),
                       [](const records::Rejection& r) { return std::holds_alternative<Reason>(r.kind); });
  };
  const bool unreadable = rejected(records::Rejection::NoStreams{});
  return StreamKinds{.picture = !unreadable && !rejected(records::Rejection::NoVideoStream{}),
                     .sound = !unreadable && !rejected(records::Rejection::NoAudioStream{})};
}

}  // namespace quesk::engine
