/*
 * Measures how far word and cue times stray from the stretches where speech is heard. word_timing
 * ties each word to one stretch and keeps an error for it, which mean_ms and worst_ms then sum up;
 * cue_faults works on its own and puts its findings into sentences. The stretch pointers in a
 * WordTiming point into the caller's vector, which must outlive the result and not be resized.
 */
#include "word_timing.h"

#include <algorithm>

namespace quesk::engine_test {
namespace {

// Both ends count as inside. The times are unsigned, so each subtraction follows its comparison:
// for a stretch of 100-200, 90 gives 10 and 230 gives 30.
std::uint64_t outside(std::uint64_t t, const SpokenStretch& s) {
  if (t < s.start_ms) return s.start_ms - t;
  return t > s.end_ms ? t - s.end_ms : 0;
}

std::uint64_t overlap(const PlacedWord& w, const SpokenStretch& s) {
  const auto from = std::max(w.start_ms, s.start_ms);
  const auto to = std::min(w.end_ms, s.end_ms);
  return to > from ? to - from : 0;
}

}  // namespace

double WordTiming::mean_ms() const {
  double sum = 0;
  for (const auto& w : words) sum += w.error_ms;
  // Without words the mean is 0 instead of 0/0.
  return words.empty() ? 0 : sum / static_cast<double>(words.size());
}

double WordTiming::worst_ms() const {
  double worst = 0;
  for (const auto& w : words) worst = std::max(worst, w.error_ms);
  return worst;
}

WordTiming word_timing(const json::Value& transcript, const std::vector<SpokenStretch>& stretches) {
  WordTiming timing;
  // min_element below would return end() for an empty list, which must not be dereferenced.
  if (stretches.empty()) return timing;
  for (const auto& segment : transcript["segments"])
    for (const auto& w : segment["words"]) {
      PlacedWord word{w["text"].get<std::string>(), w["start"].get<std::uint64_t>(), w["end"].get<std::uint64_t>()};
      // Equal overlaps, such as the zeros of a word in a pause, go to the smaller total distance:
      // 210-240 lies 10+40 from 100-200 but 90+60 from 300-400.
      const auto closer = [&](const SpokenStretch& a, const SpokenStretch& b) {
        if (overlap(word, a) != overlap(word, b)) return overlap(word, a) > overlap(word, b);
        return outside(word.start_ms, a) + outside(word.end_ms, a) <
               outside(word.start_ms, b) + outside(word.end_ms, b);
      };
      word.stretch = &*std::min_element(stretches.begin(), stretches.end(), closer);
      // The larger side counts, not the sum: 90-230 against 100-200 gives 30.
      word.error_ms =
          static_cast<double>(std::max(outside(word.start_ms, *word.stretch), outside(word.end_ms, *word.stretch)));
      timing.words.push_back(std::move(word));
    }
  for (const auto& stretch : stretches)
    if (std::none_of(timing.words.begin(), timing.words.end(),
                     [&](const PlacedWord& w) { return w.stretch == &stretch; }))
      timing.unheard.push_back(&stretch);
  return timing;
}

std::vector<std::string> cue_faults(const std::vector<TimedCue>& cues, const std::vector<SpokenStretch>& stretches,
                                    double early_ms, double late_ms, double pause_ms) {
  std::vector<std::string> faults;
  const auto start = [](const SpokenStretch& s) { return static_cast<double>(s.start_ms); };
  const auto end = [](const SpokenStretch& s) { return static_cast<double>(s.end_ms); };
  for (const auto& cue : cues) {
    const std::string named = "\"" + cue.text + "\" at " + std::to_string(static_cast<long>(cue.start_ms)) + "-" +
                              std::to_string(static_cast<long>(cue.end_ms)) + " ms ";
    // Keeps the order of `stretches`, so front and back are the first and last voice only if that
    // list is sorted by time. A stretch that merely touches the cue is left out.
    std::vector<const SpokenStretch*> under;
    for (const auto& s : stretches)
      if (end(s) > cue.start_ms && start(s) < cue.end_ms) under.push_back(&s);
    if (under.empty()) {
      faults.push_back(named + "shows while nothing is said");
      continue;
    }
    if (cue.start_ms < start(*under.front()) - early_ms)
      faults.push_back(named + "shows before its voice at " + std::to_string(under.front()->start_ms) + " ms");
    if (cue.end_ms > end(*under.back()) + late_ms)
      faults.push_back(named + "stays into the pause after " + std::to_string(under.back()->end_ms) + " ms");
    for (std::size_t i = 1; i < under.size(); ++i)
      if (start(*under[i]) - end(*under[i - 1]) >= pause_ms)
        faults.push_back(named + "runs across the pause at " + std::to_string(under[i - 1]->end_ms) + " ms");
  }
  return faults;
}

}  // namespace quesk::engine_test
