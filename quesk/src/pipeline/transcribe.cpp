// Speech to words with times: pocketsphinx with the packaged US English model,
// the sound cut at pauses into chunks decoded in parallel. A chunk's words do
// not depend on which worker decodes it, nor on what that worker decoded before.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>

#include "pipeline/analysis.h"
#include "pipeline/workers.h"
#include "runtime/failure.h"
#include "runtime/models.h"

namespace quesk::pipeline {
namespace {

// Chunks of up to 12 s, cut in pauses: shorter ones leave the recogniser too
// little speech to settle on, and it then hears far fewer words right. The cut
// depends on the sound alone, never on the thread count.
constexpr std::uint64_t longest_chunk_ms = 12000;
constexpr std::uint64_t segment_gap_ms = 700;
constexpr std::size_t segment_words = 14;
constexpr int frames_per_second = 100;  // the recogniser's frame rate

class Recogniser {
 public:
  Recogniser() {
    const auto dir = runtime::pocketsphinx_model_dir();
    const std::string hmm = (dir / "en-us").string();
    const std::string lm = (dir / "en-us.lm.bin").string();
    const std::string dict = (dir / "cmudict-en-us.dict").string();
    // Beams wider than the defaults: the narrower search dropped the right
    // words of whole sentences on some passes of a recording.
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                          "-bestpath", "yes", "-beam", "1e-80", "-wbeam", "1e-60", "-pbeam", "1e-80", nullptr);
    decoder_ = config_ ? ps_init(config_) : nullptr;
    // A front end of our own, whose voice detection drops long silences as the
    // recogniser's would, and which says where each frame it keeps lies.
    front_ = decoder_ ? fe_init_auto_r(config_) : nullptr;
    if (!front_)
      runtime::fail("The speech recogniser could not load its English model from " + dir.string() +
                    "; install pocketsphinx-en-us.");
  }
  ~Recogniser() {
    if (front_) fe_free(front_);
    if (decoder_) ps_free(decoder_);
    if (config_) cmd_ln_free_r(config_);
  }
  Recogniser(const Recogniser&) = delete;
  Recogniser& operator=(const Recogniser&) = delete;

  std::vector<Word> words(const std::int16_t* samples, std::size_t count, std::uint64_t offset_ms) {
    std::vector<Word> out;
    const auto kept = voiced_frames(samples, count);
    if (kept.empty()) return out;
    std::vector<mfcc_t*> rows;
    for (auto& frame : features_) rows.push_back(frame.data());
    // A stream of its own: the noise estimate of the chunk before does not carry over.
    ps_start_stream(decoder_);
    ps_start_utt(decoder_);
    ps_process_cep(decoder_, rows.data(), static_cast<int>(rows.size()), FALSE, TRUE);
    ps_end_utt(decoder_);
    const auto real_ms = [&](int frame) {
      const auto at = static_cast<std::size_t>(std::clamp(frame, 0, static_cast<int>(kept.size())));
      const std::uint64_t real = at < kept.size() ? kept[at] : kept.back() + 1;
      return offset_ms + real * 1000 / frames_per_second;
    };
    logmath_t* logmath = ps_get_logmath(decoder_);
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
      std::string text = ps_seg_word(seg);
      if (text.empty() || text[0] == '<' || text[0] == '[' || text[0] == '+') continue;
      if (const auto alt = text.find('('); alt != std::string::npos) text.erase(alt);
      int start = 0;
      int end = 0;
      ps_seg_frames(seg, &start, &end);
      int32 acoustic = 0, language = 0, backoff = 0;
      const double confidence = logmath_exp(logmath, ps_seg_prob(seg, &acoustic, &language, &backoff));
      // The end is the end of its last frame, not the start of the next kept one.
      out.push_back({text, real_ms(start), real_ms(end) + 1000 / frames_per_second,
                     std::round(std::clamp(confidence, 0.0, 1.0) * 100) / 100});
    }
    return out;
  }

 private:
  // The features of the frames the voice detection keeps, into `features_`, and
  // each one's frame number in the chunk. The front end is fed one frame at a
  // time: when speech resumes it names the first frame it hands back, and the
  // frames after it follow without a gap until the next silence.
  std::vector<std::uint64_t> voiced_frames(const std::int16_t* samples, std::size_t count) {
    std::vector<std::uint64_t> kept;
    features_.clear();
    const int size = fe_get_output_size(front_);
    std::vector<mfcc_t> frame(static_cast<std::size_t>(size));
    mfcc_t* row = frame.data();
    const auto keep = [&](int32 first) {
      kept.push_back(!kept.empty() && first == 0 ? kept.back() + 1 : static_cast<std::uint64_t>(std::max(0, first)));
      features_.push_back(frame);
    };
    fe_start_stream(front_);
    fe_start_utt(front_);
    const std::int16_t* at = samples;
    std::size_t left = count;
    while (left > 0) {
      const std::size_t before = left;
      int32 made = 1;
      int32 first = 0;
      fe_process_frames(front_, &at, &left, &row, &made, &first);
      if (made > 0) keep(first);
      if (made == 0 && left == before) break;
    }
    int32 made = 0;
    fe_end_utt(front_, row, &made);
    if (made > 0 && !kept.empty()) keep(0);
    return kept;
  }

  cmd_ln_t* config_ = nullptr;
  ps_decoder_t* decoder_ = nullptr;
  fe_t* front_ = nullptr;
  std::vector<std::vector<mfcc_t>> features_;
};

// A chunk owns the words whose middle lies in `own`, which ends in the middle of
// a pause so that no word is cut in two; it is decoded over `heard`: its own
// span with the whole pauses at its edges, so that the recogniser meets each
// stretch of speech after silence, as at the start of a recording.
struct Chunk {
  Span own;
  Span heard;
};

std::vector<Chunk> chunks(std::uint64_t total, const AudioAnalysis& audio) {
  const std::uint64_t longest = longest_chunk_ms;
  const std::uint64_t shortest = longest / 3;
  std::vector<Chunk> out;
  std::uint64_t start = 0;
  std::uint64_t heard_from = 0;
  while (start < total) {
    std::uint64_t end = std::min(total, start + longest);
    std::uint64_t heard_to = end;
    std::uint64_t next_heard_from = end;
    if (end < total) {
      for (const auto& pause : audio.silence) {
        const std::uint64_t middle = (pause.range.start + pause.range.end) / 2;
        if (middle > start + shortest && middle <= start + longest) {
          end = middle;
          heard_to = pause.range.end;
          next_heard_from = pause.range.start;
        }
      }
    }
    out.push_back({{start, end}, {heard_from, heard_to}});
    heard_from = next_heard_from;
    start = end;
  }
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::vector<std::string> tokens(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : text + " ") {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!current.empty()) out.push_back(lower(current));
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}

}  // namespace

// The user's corrections: a heard phrase becomes the meant text, keeping its times.
void correct(std::vector<Word>& words, const std::vector<Correction>& vocabulary) {
  for (const auto& correction : vocabulary) {
    const auto heard = tokens(correction.heard);
    if (heard.empty()) continue;
    std::vector<Word> out;
    for (std::size_t i = 0; i < words.size();) {
      const bool match = i + heard.size() <= words.size() &&
                         std::equal(heard.begin(), heard.end(), words.begin() + static_cast<std::ptrdiff_t>(i),
                                    [](const std::string& h, const Word& w) { return h == lower(w.text); });
      if (!match) {
        out.push_back(words[i++]);
        continue;
      }
      Word merged = words[i];
      merged.text = correction.meant;
      merged.end = words[i + heard.size() - 1].end;
      out.push_back(merged);
      i += heard.size();
    }
    words = std::move(out);
  }
}

namespace {

// A recogniser lets a word run on into the pause after it, or start early in
// the one before it: a pause of the recording that reaches across the border
// of two words ends the one and starts the other.
void fit_to_pauses(std::vector<Word>& words, const std::vector<Stretch>& pauses) {
  auto pause = pauses.begin();
  for (std::size_t i = 1; i < words.size(); ++i) {
    Word& before = words[i - 1];
    Word& after = words[i];
    while (pause != pauses.end() && pause->range.end <= before.start) ++pause;
    for (auto p = pause; p != pauses.end() && p->range.start < after.start; ++p) {
      if (p->range.start <= before.start || p->range.end >= after.end || p->range.end <= before.end) continue;
      before.end = std::min(before.end, p->range.start);
      after.start = std::max(after.start, p->range.end);
    }
  }
}

std::uint64_t gap_between(const Word& before, const Word& after) {
  return after.start > before.end ? after.start - before.end : 0;
}

Segment segment_of(std::vector<Word> words) {
  Segment out{"", {words.front().start, words.front().end}, {}};
  for (const auto& word : words) {
    out.text += (out.text.empty() ? "" : " ") + word.text;
    out.range.end = std::max(out.range.end, word.end);
  }
  out.words = std::move(words);
  return out;
}

}  // namespace

std::vector<Segment> segments(std::vector<Word> words, const std::vector<Stretch>& pauses) {
  std::erase_if(words, [](const Word& word) { return word.text.empty(); });
  fit_to_pauses(words, pauses);
  // A segment that grows too long is cut at its longest pause, the coming
  // word's included, never in the middle of a phrase said in one breath;
  // among equal pauses the latest, so that no part is left too short.
  constexpr std::size_t shortest_part = segment_words / 3;
  std::vector<Segment> out;
  std::vector<Word> open;
  for (const auto& word : words) {
    if (!open.empty() && gap_between(open.back(), word) > segment_gap_ms) {
      out.push_back(segment_of(std::move(open)));
      open.clear();
    }
    if (open.size() >= segment_words) {
      std::size_t cut = open.size();
      std::uint64_t widest = gap_between(open.back(), word);
      for (std::size_t at = open.size() - 1; at >= shortest_part; --at) {
        if (gap_between(open[at - 1], open[at]) > widest) {
          widest = gap_between(open[at - 1], open[at]);
          cut = at;
        }
      }
      std::vector<Word> rest(open.begin() + static_cast<std::ptrdiff_t>(cut), open.end());
      open.resize(cut);
      out.push_back(segment_of(std::move(open)));
      open = std::move(rest);
    }
    open.push_back(word);
  }
  if (!open.empty()) out.push_back(segment_of(std::move(open)));
  return out;
}

void set_up_recogniser_library() {
  // The recogniser's log is one process-wide file: a recogniser that opened its
  // own (-logfn) closed the one another thread was still writing to.
  err_set_logfp(nullptr);
}

Transcript transcribe(const runtime::Pcm& speech, const AudioAnalysis& audio, unsigned threads,
                      const std::vector<Correction>& vocabulary, const Progress& progress) {
  if (speech.sample_rate != speech_sample_rate) runtime::fail("The speech sound must be at 16 kHz; run again to make it anew.");
  const auto parts = chunks(speech.duration_ms(), audio);
  if (parts.empty()) return {{}, "en", std::string(packaged_recogniser)};
  const double total_ms = static_cast<double>(speech.duration_ms());
  std::vector<std::vector<Word>> found(parts.size());
  std::mutex mutex;
  std::uint64_t decoded_ms = 0;
  share_out(
      largest_first(parts.size(), [&](std::size_t i) { return parts[i].heard.length(); }), threads,
      [] { return Recogniser(); },
      [&](Recogniser& recogniser, std::size_t i) {
        const auto& [own, heard] = parts[i];
        const std::size_t first = heard.start * speech.sample_rate / 1000;
        const std::size_t last = std::min(speech.samples.size(), heard.end * speech.sample_rate / 1000);
        found[i] = recogniser.words(speech.samples.data() + first, last - first, heard.start);
        std::erase_if(found[i], [&](const Word& w) {
          const auto middle = (w.start + w.end) / 2;
          return middle < own.start || middle >= own.end;
        });
        std::lock_guard lock(mutex);
        decoded_ms += own.length();
        if (progress) progress(static_cast<double>(decoded_ms) / total_ms);
      });
  std::vector<Word> words;
  for (auto& part : found) words.insert(words.end(), part.begin(), part.end());
  correct(words, vocabulary);
  return {segments(std::move(words), audio.silence), "en", std::string(packaged_recogniser)};
}

}  // namespace quesk::pipeline
