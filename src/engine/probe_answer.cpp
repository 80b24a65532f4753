/*
 * The engine's JSON answer is read into a ProbeOutcome and reduced to a Probed, with the first
 * rejection turned into a sentence for the user. The wording lives in rejection_sentence, which
 * covers each kind of rejection with its own lambda.
 */
#include "engine/probe_answer.h"

#include <variant>

namespace quesk::engine {
namespace {

// Joins several lambdas into one callable, so that std::visit picks the one whose parameter type
// matches the alternative held.
template <class... Ways>
struct Overloaded : Ways... {
  using Ways::operator()...;
};
template <class... Ways>
Overloaded(Ways...) -> Overloaded<Ways...>;

}  // namespace

std::string rejection_sentence(const records::Rejection& rejection) {
  using R = records::Rejection;
  // std::visit needs a match for each alternative and one common return type. A new rejection kind
  // therefore doesn't compile until it has a sentence here, and the lambdas name std::string
  // because some return literals and others built strings.
  return std::visit(
      Overloaded{
          [](const R::NoStreams&) -> std::string {
            return "This file can't be read as a video. It may be damaged, or not a video at all.";
          },
          [](const R::NoVideoStream&) -> std::string { return "There is no picture in this file to cut clips from."; },
          [](const R::NoAudioStream&) -> std::string {
            return "This recording has no sound track, which a run needs.";
          },
          [](const R::UnknownDuration&) -> std::string {
            return "This file doesn't say how long it runs, so it can't be cut.";
          },
          [](const R::TooShort& r) -> std::string {
            return "This recording is shorter than " + std::to_string(r.minimum_ms / 1000) +
                   " seconds, the least a run can work with.";
          },
          [](const R::ResolutionTooLow& r) -> std::string {
            return "This video is smaller than " + std::to_string(r.minimum_width) + "\u00D7" +
                   std::to_string(r.minimum_height) + ", too small to cut a sharp clip from.";
          },
          [](const R::Other&) -> std::string { return "A run can't use this recording."; },
      },
      rejection.kind);
}

Result<Probed> read_probe_outcome(std::string_view engine_answer) {
  const auto outcome = json::read_from_text<records::ProbeOutcome>(engine_answer);
  if (!outcome) return Error{"the engine's answer could not be read: " + outcome.error()};
  Probed probed;
  // A missing duration becomes 0, so readers of duration_ms must take 0 as unknown.
  probed.duration_ms = outcome->media.duration.value_or(0);
  probed.frame_rate = outcome->media.frame_rate();
  const auto& rejections = outcome->validation.rejections;
  // front() needs a non-empty list. Without rejections `refused` stays empty, which marks a
  // recording the engine accepts.
  if (!rejections.empty()) probed.refused = rejection_sentence(rejections.front());
  return probed;
}

}  // namespace quesk::engine
