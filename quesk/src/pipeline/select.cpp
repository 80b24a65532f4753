/*
 * Chooses which stretches of a recording become clips and which pieces of each are played. Spans
 * named by the caller and the "full" length return early without scoring; otherwise speech
 * segments or whole seconds become units, runs of neighbouring units become candidate spans, and
 * each candidate is scored from the evidence. The best-scoring ones that do not overlap are kept,
 * and only then are long pauses and filler words cut out of them. Units and edges are parallel
 * lists, so an index into one has to mean the same unit in the other. Scoring reads the audio,
 * media and visual evidence through pointers that have to be set, while the transcript may be
 * null.
 */
#include "pipeline/select.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "runtime/failure.h"

namespace quesk::pipeline {
namespace {

// Bounds on a clip's span before pauses are cut out, so the time it plays may fall below
// `shortest`. `preferred` only steers the score: the length signal peaks there and reaches zero at
// twice that value.
struct LengthRange {
  std::string_view name;
  std::uint64_t shortest, longest, preferred;  // ms
};

constexpr std::array<LengthRange, 5> length_ranges{{
    {"auto", 8000, 60000, 30000},
    {"short", 5000, 30000, 15000},
    {"medium", 30000, 60000, 45000},
    {"long", 60000, 90000, 75000},
    {"extended", 90000, 180000, 120000},
}};

// Caps the clips of one scored selection, whatever count is asked for; spans named by the caller
// are not held to it.
constexpr std::size_t most_clips = 50;
constexpr std::uint64_t lead_ms = 150;
constexpr std::uint64_t tail_ms = 300;
constexpr std::uint64_t shortest_piece_ms = 100;
constexpr std::array<std::string_view, 16> hook_words{"how",   "why",    "what",     "secret", "never",   "best",
                                                      "worst", "you",    "imagine",  "stop",   "mistake", "truth",
                                                      "first", "nobody", "everyone", "free"};
constexpr std::array<std::string_view, 7> filler_words{"um", "uh", "er", "ah", "hmm", "erm", "uhm"};

// Twice `margin_ms` has to stay below `longest_pause_ms`, or a cut would end before it starts.
// With 500 and 120, a pause of 600 ms loses its middle 360 and leaves 240.
struct Pace {
  std::uint64_t longest_pause_ms;  // pauses above this are cut
  std::uint64_t margin_ms;         // kept at each side of a cut pause
  bool drop_fillers;
};

Pace pace_of(const std::string& name) {
  if (name == "fast") return {500, 120, true};
  if (name == "aggressive") return {250, 60, true};
  return {1000, 200, false};
}

std::string lower(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

template <std::size_t N>
bool among(const std::string& word, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), lower(word)) != list.end();
}

// Touching spans share nothing. The comparison comes before the subtraction because the unsigned
// difference would otherwise wrap to a huge value.
std::uint64_t overlap(const Span& a, const Span& b) {
  const auto start = std::max(a.start, b.start);
  const auto end = std::min(a.end, b.end);
  return end > start ? end - start : 0;
}

// `whole` minus `cuts`, in order, without pieces too short to play.
std::vector<Span> subtract(const Span& whole, std::vector<Span> cuts) {
  // Sorting lets one forward pass handle overlapping cuts: taking 2000-3000 and 2500-4000 out of
  // 0-10000 keeps 0-2000 and 4000-10000.
  std::sort(cuts.begin(), cuts.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  std::vector<Span> keep;
  std::uint64_t at = whole.start;
  for (const auto& cut : cuts) {
    if (cut.end <= at || cut.start >= whole.end) continue;
    if (cut.start > at) keep.push_back({at, cut.start});
    // The max matters when a cut lies inside an earlier, longer one; without it the position would
    // step back and keep material already cut.
    at = std::max(at, cut.end);
  }
  if (at < whole.end) keep.push_back({at, whole.end});
  std::erase_if(keep, [](const Span& s) { return s.length() < shortest_piece_ms; });
  // Callers take the first and last piece or play the list, so it is never empty: when the cuts
  // leave nothing long enough, the whole span is played uncut.
  if (keep.empty()) keep.push_back(whole);
  return keep;
}

struct Candidate {
  Span span;
  double score = 0;
  std::vector<Contribution> contributions;
  std::vector<std::string> warnings;
};

// Holds references only, so the options, evidence and length range have to outlive it. It changes
// none of them, and the same span gets the same score each time.
class Scorer {
 public:
  Scorer(const Options& options, const Evidence& evidence, const LengthRange& length)
      : options_(options), evidence_(evidence), length_(length) {}

  Candidate score(const Span& span) const {
    const double seconds = std::max(0.001, static_cast<double>(span.length()) / 1000.0);
    const auto words = words_in(evidence_.transcript, {span});
    // Each signal is brought into 0 to 1 before weighing. Density is full at three words a second,
    // so 60 words in 30 seconds give about 0.67.
    const double density = std::min(1.0, static_cast<double>(words.size()) / seconds / 3.0);
    double hook = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(words.size(), 6); ++i)
      if (among(words[i].text, hook_words)) hook = std::max(hook, i < 3 ? 1.0 : 0.5);
    double lively = 0;
    for (const auto& stretch : evidence_.audio->lively) lively += static_cast<double>(overlap(span, stretch.range));
    // Lively sound over half the span already counts as full; below, a mean motion of 0.1 and one
    // scene change every five seconds do the same.
    const double energy = std::min(1.0, lively / static_cast<double>(span.length()) * 2);
    const double motion = std::min(1.0, mean_motion(span) * 10);
    const double cuts = std::min(1.0, scene_changes(span) / seconds * 5);
    const double faces = face_share(span);
    const double fit = std::max(0.0, 1.0 - std::abs(static_cast<double>(span.length()) - length_.preferred) /
                                               static_cast<double>(length_.preferred));
    const bool picture = options_.scores_the_picture();
    // Both sets of weights add up to 1, which keeps scores between 0 and 1. A changed weight needs
    // another to balance it within the same set.
    const std::array<Contribution, 7> weighed{{
        {"speech density", (picture ? 0.15 : 0.35) * density},
        {"hook words", (picture ? 0.05 : 0.2) * hook},
        {"lively sound", (picture ? 0.2 : 0.15) * energy},
        {"faces on screen", 0.1 * faces},
        {"motion", (picture ? 0.3 : 0.0) * motion},
        {"scene changes", (picture ? 0.1 : 0.0) * cuts},
        {"length", (picture ? 0.1 : 0.2) * fit},
    }};
    Candidate c{span, 0, {}, {}};
    for (const auto& part : weighed) {
      c.score += part.score;
      if (part.score > 0) c.contributions.push_back({part.signal, std::round(part.score * 1000) / 1000});
    }
    c.score = std::round(c.score * 1000) / 1000;
    std::sort(c.contributions.begin(), c.contributions.end(),
              [](const Contribution& a, const Contribution& b) { return a.score > b.score; });
    if (span.length() < length_.shortest)
      c.warnings.push_back("The recording is shorter than the clip length asked for.");
    return c;
  }

 private:
  // Averages the windows the span touches, including one it enters midway: with a window of 500
  // ms, a start of 1200 begins at level 2, which covers 1000-1500. A span beyond the measured
  // levels gives 0.
  double mean_motion(const Span& span) const {
    const auto& motion = evidence_.media->motion;
    if (motion.window == 0) return 0;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = span.start / motion.window; i < motion.levels.size() && i * motion.window < span.end; ++i) {
      sum += motion.levels[i];
      ++count;
    }
    return count ? sum / static_cast<double>(count) : 0;
  }

  double scene_changes(const Span& span) const {
    const auto& cuts = evidence_.media->scene_changes_ms;
    return static_cast<double>(
        std::count_if(cuts.begin(), cuts.end(), [&](std::uint64_t t) { return t >= span.start && t < span.end; }));
  }

  double face_share(const Span& span) const {
    const auto every = evidence_.visual->sample_every_ms;
    if (every == 0) return 0;
    // One slot per sampling interval, so several faces at the same moment count once. The extra
    // slot gives a partial interval at the end a valid index.
    std::vector<bool> seen(span.length() / every + 1, false);
    for (const auto& subject : evidence_.visual->subjects)
      for (const auto& point : subject.points)
        if (point.time >= span.start && point.time < span.end) seen[(point.time - span.start) / every] = true;
    return static_cast<double>(std::count(seen.begin(), seen.end(), true)) / static_cast<double>(seen.size());
  }

  const Options& options_;
  const Evidence& evidence_;
  const LengthRange& length_;
};

// A clip opens `lead_ms` before its first word, inside the last pause the sound
// shows before it, and never inside the word before, which ends at `before`.
std::uint64_t opening(std::uint64_t word_start, std::uint64_t before, const AudioAnalysis& audio) {
  const Stretch* pause = nullptr;
  // The loop keeps overwriting its choice, so the last match wins; this relies on the silences
  // being in time order.
  for (const auto& silence : audio.silence)
    if (silence.range.start < word_start && silence.range.end > before) pause = &silence;
  if (pause) {
    // The sound may start before the word's stated time, so the lead is counted from the earlier
    // of the two. For a word at 5000 after a pause of 4200-4900, the clip opens at 4750.
    const std::uint64_t onset = std::min(word_start, pause->range.end);
    return std::max(pause->range.start, onset - std::min(onset, lead_ms));
  }
  if (before >= word_start) return word_start;
  // Without a pause the lead takes at most half the gap: with words ending at 4900 and starting at
  // 5000, the clip opens at 4950 and not 4850.
  return std::max(word_start - std::min(lead_ms, word_start), before + (word_start - before) / 2);
}

// A clip closes `tail_ms` after its last word, inside the first pause the sound
// shows after it (the recogniser may have missed the last words before it), and
// never inside the word after, which starts at `after`.
std::uint64_t closing(std::uint64_t word_end, std::uint64_t after, const AudioAnalysis& audio) {
  // The first match is returned, which again needs silences in time order. A last word ending at
  // 9000 before a pause of 9100-10000 closes the clip at 9400.
  for (const auto& silence : audio.silence)
    if (silence.range.end > word_end && silence.range.start < after)
      return std::min(silence.range.end, std::max(word_end, silence.range.start) + tail_ms);
  if (after <= word_end) return word_end;
  return std::min(word_end + tail_ms, word_end + (after - word_end) / 2);
}

bool pause_between(std::uint64_t end, std::uint64_t next_start, const AudioAnalysis& audio) {
  return std::any_of(audio.silence.begin(), audio.silence.end(),
                     [&](const Stretch& s) { return s.range.end > end && s.range.start < next_start; });
}

// A chapter that starts exactly at either edge does not count, so a clip may begin or end on a
// chapter mark.
bool crosses_chapter(const Span& span, const std::vector<Chapter>& chapters) {
  return std::any_of(chapters.begin(), chapters.end(),
                     [&](const Chapter& c) { return c.start_ms > span.start && c.start_ms < span.end; });
}

std::vector<Span> pace_cuts(const Span& span, const Options& options, const Evidence& evidence) {
  const Pace pace = pace_of(options.pace);
  std::vector<Span> cuts;
  for (const auto& pause : evidence.audio->silence) {
    // The pause is trimmed to the span first, so only the part inside the clip is measured against
    // the limit.
    const Span inside{std::max(pause.range.start, span.start), std::min(pause.range.end, span.end)};
    if (inside.length() > pace.longest_pause_ms)
      cuts.push_back({inside.start + pace.margin_ms, inside.end - pace.margin_ms});
  }
  // Fillers are cut at their own times without margins. A sliver left between one and a
  // neighbouring pause cut, such as the 60 ms margin of the aggressive pace, is then dropped by
  // subtract.
  if (pace.drop_fillers)
    for (const auto& word : words_in(evidence.transcript, {span}))
      if (among(word.text, filler_words)) cuts.push_back({word.start, word.end});
  return cuts;
}

std::string excerpt_of(const Transcript* transcript, const std::vector<Span>& keep) {
  std::string text;
  for (const auto& word : words_in(transcript, keep)) text += (text.empty() ? "" : " ") + word.text;
  return text;
}

// Takes the caller's spans as they are, with no length range, chapter, overlap or pace rule
// applied. An end past the recording is trimmed, but a start at or past its end is a failure.
Selection named_spans(const Options& options, const Evidence& evidence) {
  std::vector<Span> spans;
  for (auto span : options.spans) {
    if (span.start >= evidence.duration_ms)
      runtime::fail("The span " + std::to_string(span.start) + "-" + std::to_string(span.end) +
                    " starts after the recording ends at " + std::to_string(evidence.duration_ms) + " ms.");
    span.end = std::min(span.end, evidence.duration_ms);
    spans.push_back(span);
  }
  Selection selection;
  const auto moment = [&](std::uint64_t rank, std::vector<Span> keep) {
    const Span whole{keep.front().start, keep.back().end};
    return Moment{rank, whole, keep, 1.0, excerpt_of(evidence.transcript, keep), {{"chosen by hand", 1.0}}, {}};
  };
  if (options.combine_spans) {
    // Merging needs the spans sorted by start. 0-5000, 4000-8000 and 10000-12000 become one moment
    // that plays 0-8000 and 10000-12000, so no stretch is played twice.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const auto& span : spans) {
      if (!merged.empty() && span.start <= merged.back().end) {
        merged.back().end = std::max(merged.back().end, span.end);
      } else {
        merged.push_back(span);
      }
    }
    selection.moments.push_back(moment(1, merged));
  } else {
    for (const auto& span : spans) selection.moments.push_back(moment(selection.moments.size() + 1, {span}));
  }
  return selection;
}

}  // namespace

std::uint64_t Moment::removed_ms() const {
  std::uint64_t kept = 0;
  for (const auto& piece : keep) kept += piece.length();
  // Pieces that overlap could add up to more than the span; the min then gives 0 where the
  // unsigned subtraction would wrap.
  return span.length() - std::min(span.length(), kept);
}

std::vector<Word> words_in(const Transcript* transcript, const std::vector<Span>& keep) {
  std::vector<Word> out;
  if (!transcript) return out;
  for (const auto& segment : transcript->segments)
    for (const auto& word : segment.words) {
      // A word belongs where its middle lies, so one split by a boundary falls on one side:
      // 1900-2300 has its middle at 2100 and is left out of a span ending at 2000.
      const std::uint64_t middle = (word.start + word.end) / 2;
      if (std::any_of(keep.begin(), keep.end(), [&](const Span& s) { return middle >= s.start && middle < s.end; }))
        out.push_back(word);
    }
  return out;
}

Selection select_moments(const Options& options, const Evidence& evidence) {
  if (!options.spans.empty()) return named_spans(options, evidence);
  Selection selection;
  selection.scored_the_picture = options.scores_the_picture();
  if (options.length == "full") {
    const Span whole{0, evidence.duration_ms};
    selection.moments.push_back(
        {1, whole, {whole}, 1.0, excerpt_of(evidence.transcript, {whole}), {{"whole recording", 1.0}}, {}});
    return selection;
  }
  // The result is dereferenced unchecked, so the name has to be in the table; "full" has returned
  // by this point.
  const auto& length = *std::find_if(length_ranges.begin(), length_ranges.end(),
                                     [&](const LengthRange& l) { return l.name == options.length; });

  // Units a clip is built from: spoken segments, or whole seconds without speech;
  // `edges` is where a clip that begins or ends with a unit may begin or end.
  std::vector<Span> units;
  std::vector<Span> edges;
  // A transcript without words counts as no speech. It then gets whole-second units only if the
  // picture is scored; otherwise there are no units and the selection stays empty.
  const bool spoken = evidence.transcript && !words_in(evidence.transcript, {{0, evidence.duration_ms}}).empty();
  if (spoken) {
    // A segment's end is a place to end only where the sound pauses: a line
    // cut at its length would otherwise end a clip inside the next word.
    for (const auto& segment : evidence.transcript->segments) {
      if (!units.empty() && !pause_between(units.back().end, segment.range.start, *evidence.audio))
        units.back().end = std::max(units.back().end, segment.range.end);
      else
        units.push_back(segment.range);
    }
    for (std::size_t i = 0; i < units.size(); ++i)
      edges.push_back({opening(units[i].start, i > 0 ? units[i - 1].end : 0, *evidence.audio),
                       std::min(evidence.duration_ms,
                                closing(units[i].end, i + 1 < units.size() ? units[i + 1].start : evidence.duration_ms,
                                        *evidence.audio))});
  } else if (!evidence.transcript || selection.scored_the_picture) {
    for (std::uint64_t t = 0; t < evidence.duration_ms; t += 1000) {
      units.push_back({t, std::min(evidence.duration_ms, t + 1000)});
      // The edges get the same lead and tail as speech, so the second at 5000-6000 may open at
      // 4850 and close at 6300.
      edges.push_back({t > lead_ms ? t - lead_ms : 0, std::min(evidence.duration_ms, units.back().end + tail_ms)});
    }
  }
  // A recording shorter than the length asked for makes one clip of all it holds: its speech, from
  // where the first words open to where the last close, which may fall short of its ends.
  const std::uint64_t reach = edges.empty() ? evidence.duration_ms : edges.back().end - edges.front().start;
  // If speech in a 7000 ms recording opens at 1850 and closes at 6300, the minimum falls from 8000
  // to 4450, and the scorer adds its warning to the clip.
  const std::uint64_t shortest = evidence.duration_ms < length.shortest ? reach : length.shortest;
  const std::uint64_t longest = std::max(shortest, std::min(length.longest, evidence.duration_ms));
  const Scorer scorer(options, evidence, length);
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < units.size(); ++i) {
    for (std::size_t j = i; j < units.size(); ++j) {
      const Span span{edges[i].start, edges[j].end};
      // Adding units only lengthens the span, so the search from this start can stop here, while a
      // span still too short has to go on.
      if (span.length() > longest) break;
      if (span.length() < shortest || crosses_chapter(span, options.chapters)) continue;
      candidates.push_back(scorer.score(span));
    }
  }
  // Stable, so equal scores stay in the order they were built: earlier start first, then the
  // shorter span.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(options.count, most_clips));
  for (const auto& c : candidates) {
    if (selection.moments.size() >= wanted) break;
    const bool clashes = std::any_of(selection.moments.begin(), selection.moments.end(),
                                     [&](const Moment& m) { return overlap(m.span, c.span) > 0; });
    if (clashes) continue;
    const auto keep = subtract(c.span, pace_cuts(c.span, options, evidence));
    selection.moments.push_back({selection.moments.size() + 1, c.span, keep, c.score,
                                 excerpt_of(evidence.transcript, keep), c.contributions, c.warnings});
  }
  // None at all is told apart by what the transcript holds.
  if (!selection.moments.empty() && selection.moments.size() < options.count)
    selection.fewer_reason = selection.moments.size() == wanted ? "clip_limit" : "no_more_moments";
  return selection;
}

}  // namespace quesk::pipeline
