/*
 * Turns speech into timed words with whisper.cpp and checks a model file's layout without loading
 * its weights. The sound is cut into windows of at most 30 s, each window becomes float samples
 * and goes through whisper_full, and its tokens are joined into words whose times are mapped back
 * to the source. A last pass trims the words and clamps times that run backwards. Results stay in
 * the one whisper context until the next whisper_full, so words are collected window by window,
 * and two calls of words() on one recogniser must not overlap.
 */
#include "pipeline/whisper_recogniser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <new>

#include <ggml.h>
#include <whisper.h>

#include "runtime/failure.h"

namespace quesk::pipeline {
namespace {

constexpr std::uint32_t ggml_magic = 0x67676d6c;
constexpr std::int32_t smallest_whisper_vocabulary = 51864;
constexpr std::uint64_t window_ms = 30000;        // what Whisper hears at once
constexpr std::uint64_t silence_margin_ms = 100;  // kept at each edge, so that no word is clipped

// whisper.cpp writes to standard error, which is the engine's own log: its lines
// are dropped, and the last error kept to say why a model did not load.
std::mutex log_mutex;
std::string last_log_error;

void keep_errors(ggml_log_level level, const char* text, void*) {
  if (level != GGML_LOG_LEVEL_ERROR || !text) return;
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  std::lock_guard lock(log_mutex);
  last_log_error = line;
}

// The callback is set once for the whole process, and before the first load, so that a failing
// load has its reason recorded.
void quiet_library() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set(keep_errors, nullptr); });
}

// A piece of the sound inside a window: where it starts in the window and in the source.
struct Piece {
  std::uint64_t window_start = 0;
  std::uint64_t source_start = 0;
  std::uint64_t length = 0;
};

struct Window {
  std::vector<Piece> pieces;
  std::uint64_t length = 0;
  // Finds the piece that holds the time. With pieces {0, 0, 4100} and {4100, 5900, 4100}, 5000
  // lies 900 into the second and gives 6800; 4100, on the seam, gives 5900. A time at or past the
  // window's length gives the end of the last piece, so there must be at least one.
  std::uint64_t source_ms(std::uint64_t at) const {
    for (const auto& p : pieces)
      if (at < p.window_start + p.length) return p.source_start + (at > p.window_start ? at - p.window_start : 0);
    return pieces.back().source_start + pieces.back().length;
  }
};

// The sound between silences, packed into windows; the silences are left out,
// so that Whisper has nothing to invent words in.
std::vector<Window> windows(std::uint64_t total, const AudioAnalysis& audio) {
  std::vector<Span> voiced;
  std::uint64_t from = 0;
  for (const auto& s : audio.silence) {
    // Each silence shrinks by the margin at both ends: in 10000 ms of sound, a silence from 4000
    // to 6000 drops 4100 to 5900 and leaves 0 to 4100 and 5900 to 10000 as voiced.
    const std::uint64_t quiet_from = std::min(total, s.range.start + silence_margin_ms);
    const std::uint64_t quiet_to = s.range.end > silence_margin_ms ? s.range.end - silence_margin_ms : 0;
    // A silence of 200 ms or less is all margin and stays in the sound.
    if (quiet_to <= quiet_from) continue;
    if (quiet_from > from) voiced.push_back({from, quiet_from});
    from = std::max(from, quiet_to);
  }
  if (total > from) voiced.push_back({from, total});

  std::vector<Window> out(1);
  for (auto span : voiced) {
    // A span longer than the room left is split across windows: after 20000 ms, a span of 15000
    // gives 10000 to this window and 5000 to the next.
    while (span.length() > 0) {
      if (out.back().length == window_ms) out.emplace_back();
      auto& window = out.back();
      const std::uint64_t take = std::min(span.length(), window_ms - window.length);
      window.pieces.push_back({window.length, span.start, take});
      window.length += take;
      span.start += take;
    }
  }
  // With no voiced sound the starting window is still empty; removing it keeps the rule that each
  // window returned has a piece.
  if (out.back().pieces.empty()) out.pop_back();
  return out;
}

std::vector<float> window_samples(const runtime::Pcm& speech, const Window& window) {
  std::vector<float> out;
  out.reserve(window.length * speech.sample_rate / 1000);
  for (const auto& p : window.pieces) {
    // Both ends are rounded down and capped at the samples there are. whisper_full is given no
    // sample rate and takes the sound as 16 kHz, so speech must already be at that rate; 5900 ms
    // is then sample 94400.
    const std::size_t first = std::min(speech.samples.size(), p.source_start * speech.sample_rate / 1000);
    const std::size_t last = std::min(speech.samples.size(), (p.source_start + p.length) * speech.sample_rate / 1000);
    for (std::size_t i = first; i < last; ++i) out.push_back(static_cast<float>(speech.samples[i]) / 32768.0f);
  }
  return out;
}

// Turns a window's percentage into a share of the whole: with 45000 ms in all, 30000 done and a
// 15000 window at 50 percent, the report is 37500 / 45000, about 0.83.
struct ProgressShare {
  const Progress* progress;
  double done_ms;
  double window_ms;
  double total_ms;
};

void report_progress(whisper_context*, whisper_state*, int percent, void* data) {
  const auto& share = *static_cast<ProgressShare*>(data);
  if (*share.progress)
    (*share.progress)(std::min(1.0, (share.done_ms + share.window_ms * percent / 100.0) / share.total_ms));
}

// Tokens into words: a token that starts with a space starts a word.
void add_words(whisper_context* context, const Window& window, std::vector<Word>& words) {
  const whisper_token first_special = whisper_token_eot(context);
  for (int s = 0; s < whisper_full_n_segments(context); ++s) {
    bool open = false;
    double probability_sum = 0;
    int tokens = 0;
    for (int t = 0; t < whisper_full_n_tokens(context, s); ++t) {
      // Ids from end-of-text upwards are control and timestamp marks, not text.
      if (whisper_full_get_token_id(context, s, t) >= first_special) continue;
      const std::string text = whisper_full_get_token_text(context, s, t);
      const auto data = whisper_full_get_token_data(context, s, t);
      // Token times are in hundredths of a second, and may run past the end of what was heard.
      const auto in_window = [&](std::int64_t centiseconds) {
        return std::min<std::uint64_t>(window.length,
                                       static_cast<std::uint64_t>(std::max<std::int64_t>(0, centiseconds)) * 10);
      };
      const std::uint64_t start = window.source_ms(in_window(data.t0));
      const std::uint64_t end = window.source_ms(in_window(data.t1));
      if (!open || text.starts_with(' ')) {
        words.push_back({"", start, end, 0});
        probability_sum = 0;
        tokens = 0;
        open = true;
      }
      auto& word = words.back();
      word.text += text;
      word.end = std::max(word.end, end);
      probability_sum += data.p;
      ++tokens;
      // The mean probability of the word's tokens so far, to two decimals: tokens at 0.9 and 0.6
      // give 0.75.
      word.confidence = std::round(std::clamp(probability_sum / tokens, 0.0, 1.0) * 100) / 100;
    }
  }
}

// Words in order: each starts no earlier than the one before, and ends no earlier than it starts.
std::vector<Word> tidy(std::vector<Word> words) {
  std::vector<Word> out;
  for (auto& word : words) {
    const auto first = word.text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    word.text.erase(0, first);
    // Only the start is held against the word before: after one starting at 500, a word from 480
    // to 490 becomes 500 to 500.
    if (!out.empty()) word.start = std::max(word.start, out.back().start);
    word.end = std::max(word.end, word.start);
    out.push_back(std::move(word));
  }
  return out;
}

}  // namespace

std::optional<std::string> whisper_model_fault(const std::filesystem::path& model) {
  std::error_code error;
  const auto size = std::filesystem::file_size(model, error);
  if (error) return "it is not there";
  std::ifstream in(model, std::ios::binary);
  if (!in) return "it could not be opened";
  const auto read = [&](auto& value) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
  };
  const auto skip = [&](std::uint64_t bytes) {
    const auto at = static_cast<std::uint64_t>(in.tellg());
    // Seeking past the end of a file does not fail by itself, so the size is compared first.
    if (at + bytes > size) return false;
    in.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
    return true;
  };
  std::uint32_t magic = 0;
  if (!read(magic) || magic != ggml_magic) return "it is not a ggml model file";
  std::int32_t h[11];
  for (auto& v : h)
    if (!read(v)) return "it ends inside its header";
  const auto [vocabulary, audio_ctx, audio_state, audio_heads, audio_layers, text_ctx, text_state, text_heads,
              text_layers, mels, ftype] = h;
  // The last value, ftype, may be 0 and so is left out of the positive test. Its remainder drops
  // the quantisation version: 2007 leaves 7.
  if (std::any_of(std::begin(h), std::end(h) - 1, [](std::int32_t v) { return v <= 0; }) ||
      vocabulary < smallest_whisper_vocabulary || audio_state != text_state || ftype < 0 ||
      ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(ftype % GGML_QNT_VERSION_FACTOR)) == GGML_TYPE_COUNT)
    return "its header is not a Whisper model's";
  (void)audio_ctx, (void)audio_heads, (void)text_ctx, (void)text_heads, (void)mels;

  std::int32_t filter_bands = 0, filter_bins = 0;
  if (!read(filter_bands) || !read(filter_bins) || filter_bands <= 0 || filter_bins <= 0 ||
      !skip(std::uint64_t(filter_bands) * std::uint64_t(filter_bins) * sizeof(float)))
    return "it ends inside its mel filters";
  std::int32_t tokens = 0;
  if (!read(tokens) || tokens <= 0) return "it ends before its vocabulary";
  for (std::int32_t i = 0; i < tokens; ++i) {
    std::uint32_t length = 0;
    if (!read(length) || !skip(length)) return "it ends inside its vocabulary";
  }

  // Seven and four tensors lie outside the layers, with 15 per audio layer and 24 per text layer:
  // 6 layers of each make 7 + 90 + 4 + 144 = 245.
  const std::int64_t expected = 7 + 15 * std::int64_t(audio_layers) + 4 + 24 * std::int64_t(text_layers);
  std::int64_t found = 0;
  while (static_cast<std::uint64_t>(in.tellg()) < size) {
    std::int32_t dimensions = 0, name_length = 0, type = 0;
    // The type is range-checked before ggml_blck_size looks it up, and a block size of 0 is
    // refused because the size sum below divides by it.
    if (!read(dimensions) || !read(name_length) || !read(type) || dimensions < 1 || dimensions > 4 || name_length < 1 ||
        name_length > 256 || type < 0 || type >= GGML_TYPE_COUNT || ggml_blck_size(static_cast<ggml_type>(type)) == 0)
      return "its weights are not laid out as Whisper's are";
    std::uint64_t elements = 1;
    for (std::int32_t d = 0; d < dimensions; ++d) {
      std::int32_t n = 0;
      if (!read(n) || n <= 0) return "its weights are not laid out as Whisper's are";
      elements *= static_cast<std::uint64_t>(n);
    }
    const auto t = static_cast<ggml_type>(type);
    // Quantised weights are stored in blocks: 64 elements of a type that packs 32 into 34 bytes
    // take 68 bytes.
    if (!skip(static_cast<std::uint64_t>(name_length)) || !skip(elements / ggml_blck_size(t) * ggml_type_size(t)))
      return "it ends before its weights do";
    ++found;
  }
  if (found != expected)
    return "it holds " + std::to_string(found) + " of the " + std::to_string(expected) + " weight tensors it should";
  return std::nullopt;
}

WhisperRecogniser::WhisperRecogniser(const std::filesystem::path& model) {
  quiet_library();
  {
    // The old error is cleared so that it is not blamed for this load. The lock ends with the
    // block because keep_errors takes the same mutex during the load and would otherwise deadlock.
    std::lock_guard lock(log_mutex);
    last_log_error.clear();
  }
  auto params = whisper_context_default_params();
  params.use_gpu = false;
  try {
    context_ = whisper_init_from_file_with_params(model.c_str(), params);
  } catch (const std::bad_alloc&) {
    throw WhisperLoadError{"there is not enough memory for it"};
  } catch (const std::exception& e) {
    throw WhisperLoadError{e.what()};
  }
  if (!context_) {
    std::lock_guard lock(log_mutex);
    throw WhisperLoadError{last_log_error.empty() ? "whisper.cpp did not take it"
                                                  : "whisper.cpp said: " + last_log_error};
  }
}

WhisperRecogniser::~WhisperRecogniser() { whisper_free(context_); }

WhisperWords WhisperRecogniser::words(const runtime::Pcm& speech, const AudioAnalysis& audio,
                                      const std::optional<std::string>& language, const std::string& prompt,
                                      unsigned threads, const Progress& progress) {
  WhisperWords out;
  out.language = language.value_or("");
  const auto parts = windows(speech.duration_ms(), audio);
  double total_ms = 0;
  for (const auto& w : parts) total_ms += static_cast<double>(w.length);
  ProgressShare share{&progress, 0, 0, std::max(1.0, total_ms)};
  std::vector<Word> words;
  for (const auto& window : parts) {
    auto params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = static_cast<int>(std::max(1u, threads));
    params.language = out.language.empty() ? "auto" : out.language.c_str();
    params.no_context = true;
    // add_words reads t0 and t1, which are only filled in with this set.
    params.token_timestamps = true;
    params.suppress_nst = true;
    params.print_progress = false;
    // Text printed as it is decoded would land on standard output, which is for the program's JSON
    // answer.
    params.print_realtime = false;
    params.print_timestamps = false;
    params.print_special = false;
    if (!prompt.empty()) params.initial_prompt = prompt.c_str();
    share.window_ms = static_cast<double>(window.length);
    params.progress_callback = report_progress;
    // share and the strings behind language and initial_prompt are passed as plain pointers, so
    // they must stay alive and unchanged until whisper_full returns.
    params.progress_callback_user_data = &share;
    const auto samples = window_samples(speech, window);
    if (whisper_full(context_, params, samples.data(), static_cast<int>(samples.size())) != 0)
      runtime::fail("Whisper stopped while transcribing the speech at " +
                    std::to_string(window.pieces.front().source_start / 1000) + " s; run again.");
    // The language heard first is kept for the rest, so that one talk reads as one language.
    if (const char* heard = whisper_lang_str(whisper_full_lang_id(context_)); out.language.empty() && heard)
      out.language = heard;
    add_words(context_, window, words);
    share.done_ms += share.window_ms;
    if (progress) progress(std::min(1.0, share.done_ms / share.total_ms));
  }
  out.words = tidy(std::move(words));
  return out;
}

}  // namespace quesk::pipeline
