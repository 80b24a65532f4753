/*
 * Applies an edit request to a clip's document and yields its next revision. apply_change checks
 * the request first, then works on a copy and moves it over the document as its last act, so a
 * change refused partway leaves the document as it was. The order of steps matters: span, removals
 * and segments are settled before the caption phrases, the follow's boxes and the frame plan,
 * which are derived from what plays. Word edits and caption breaks are keyed by a word's start in
 * the recording, not by its place in the clip, which is how they outlive cuts and trims. The small
 * queries at the end read figures back from a stored document.
 */
#include "clip/change.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "pipeline/captions.h"
#include "pipeline/framing.h"
#include "pipeline/render.h"
#include "pipeline/select.h"
#include "pipeline/spec_values.h"
#include "runtime/failure.h"

namespace quesk::clip {

namespace {

using json::Value;
using pipeline::find;
using pipeline::get;
using pipeline::ms_or;
using pipeline::number_or;
using runtime::fail;

// check_change refuses a change holding a name outside this set, so a new member has to be entered
// here as well as handled in apply_change.
const std::set<std::string, std::less<>> known_members = {"start_ms",
                                                          "end_ms",
                                                          "sequence",
                                                          "media",
                                                          "cuts",
                                                          "restore_cuts",
                                                          "layout",
                                                          "framing",
                                                          "restore_framing",
                                                          "follow",
                                                          "remove_follow",
                                                          "aspect_ratio",
                                                          "caption_style",
                                                          "caption_placement",
                                                          "captions_enabled",
                                                          "word_colors",
                                                          "word_text",
                                                          "word_hidden",
                                                          "word_timing",
                                                          "caption_boundaries",
                                                          "caption_highlights",
                                                          "caption_look",
                                                          "overlays",
                                                          "cover_ms",
                                                          "music",
                                                          "remove_music",
                                                          "audio_layers",
                                                          "mix",
                                                          "speech_cleanup",
                                                          "filler",
                                                          "remove_filler",
                                                          "markers",
                                                          "title",
                                                          "description",
                                                          "hashtags",
                                                          "edited_at_ms",
                                                          "base_revision"};

// A half-open range of milliseconds. The length of a range that ends before it starts is 0 instead
// of a huge unsigned number: 500 to 200 has length 0.
struct Piece {
  std::uint64_t start = 0, end = 0;
  std::uint64_t length() const { return end > start ? end - start : 0; }
};

std::string member_name(std::string_view name) { return runtime::in_quotes(name); }

// Milliseconds may come as floats; they are kept as whole numbers, halves away from zero.
std::int64_t rounded_ms(const Value& value, std::string_view name) {
  if (!value.is_number()) fail("The change's " + member_name(name) + " must be a number of milliseconds.");
  const double ms = value.get<double>();
  // The bound lies below 2^53, up to which a double holds whole numbers exactly, and well inside
  // what llround can return.
  if (!std::isfinite(ms) || std::fabs(ms) > 9e15) fail("The change's " + member_name(name) + " is out of range.");
  return std::llround(ms);
}

std::uint64_t unsigned_ms(const Value& value, std::string_view name) {
  const auto ms = rounded_ms(value, name);
  // The sign is tested after rounding, so -0.4 becomes 0 and passes while -0.5 becomes -1 and is
  // refused.
  if (ms < 0) fail("The change's " + member_name(name) + " cannot be before the recording starts.");
  return static_cast<std::uint64_t>(ms);
}

// The elements of a list that `drop` does not pick, in order.
template <class Drop>
void remove_items(Value& list, Drop drop) {
  Value kept = Value::array();
  // `drop` sees the item as a mutable reference before it is moved on. The removals step in
  // apply_change uses this to trim a range to the new span and decide its fate in one pass.
  for (auto& item : list)
    if (!drop(item)) kept.push_back(std::move(item));
  list = std::move(kept);
}

Value range_value(std::uint64_t start, std::uint64_t end) { return {{"start", start}, {"end", end}}; }

// Holds the full set of colour members, so a stored segment has each of them even when the change
// gives just one.
Value neutral_colour() {
  return {{"exposure", 0.0}, {"contrast", 1.0}, {"saturation", 1.0}, {"warmth", 0.0}, {"look", nullptr}};
}

// A file the change names must be there, a regular file, so that no render reads a folder or a device.
void require_file(const Value& path, std::string_view what) {
  if (!path.is_string()) fail("The change's " + member_name(what) + " must name a file.");
  const auto& text = path.get_ref<const std::string&>();
  // The system would read the path only up to a NUL, so it would name another file.
  if (text.find('\0') != std::string::npos)
    fail("The path given as " + member_name(what) + " holds a character no file name may hold. Choose the file again.");
  std::error_code error;
  // The error_code form keeps a failed lookup from throwing the library's own exception, so the
  // user gets one of the messages below. status follows symbolic links, so a link to a regular
  // file passes.
  const auto status = std::filesystem::status(text, error);
  if (text.empty() || !std::filesystem::exists(status))
    fail("The file " + runtime::in_quotes(text) + " given as " + member_name(what) +
         " is not there. Choose it again from where it is now.");
  if (!std::filesystem::is_regular_file(status))
    fail("What is given as " + member_name(what) + ", " + runtime::in_quotes(text) +
         ", is a device, a pipe or a folder, not a file. Choose a file.");
}

// The part of the recording the clip is taken from, in the recording's own milliseconds. Removals
// and segment sources use the same clock; segment outputs use the clip's.
Piece span_of(const Value& spec) {
  const Value& span = get(get(spec, "source"), "span");
  return {ms_or(span, "start", 0), ms_or(span, "end", 0)};
}

// The span less the removals, in order.
std::vector<Piece> kept_pieces(Piece span, const Value& removals) {
  // Walks the sorted cuts with `at` as the first moment not yet dealt with. For a span of 1000 to
  // 9000 with cuts 2000 to 3000 and 2500 to 4000, it keeps 1000 to 2000 and 4000 to 9000. The
  // removals may come in any order and may overlap.
  std::vector<Piece> cuts;
  for (const auto& removal : removals)
    cuts.push_back({ms_or(get(removal, "range"), "start", 0), ms_or(get(removal, "range"), "end", 0)});
  std::sort(cuts.begin(), cuts.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
  std::vector<Piece> kept;
  std::uint64_t at = span.start;
  for (const auto& cut : cuts) {
    if (cut.start > at) kept.push_back({at, std::min(cut.start, span.end)});
    // The maximum keeps `at` from moving back when a cut lies inside an earlier, longer one;
    // otherwise part of what was taken out would be kept again.
    at = std::max(at, cut.end);
    if (at >= span.end) break;
  }
  if (at < span.end) kept.push_back({at, span.end});
  // A span that is itself empty or backwards can give pieces without length, which must not become
  // segments.
  std::erase_if(kept, [](const Piece& p) { return p.length() == 0; });
  return kept;
}

// At speed 1.0 the piece takes as long on the timeline as in the recording, so its output length
// is its source length. The null media marks it as the recording's own, and the "auto" framing
// lets keep_automatic_framing and plan_frame_again fill in a crop later.
Value plain_segment(const Piece& piece, std::uint64_t output_start) {
  return {{"source", range_value(piece.start, piece.end)},
          {"output", range_value(output_start, output_start + piece.length())},
          {"media", nullptr},
          {"audio", {{"kind", "linked"}}},
          {"framing", {{"kind", "auto"}}},
          {"transition", nullptr},
          {"speed", 1.0},
          {"colour", neutral_colour()}};
}

// A segment without media of its own plays the recording. Captions, removals and automatic framing
// consider just these segments, as the times of other media mean nothing on the recording's clock.
bool is_recording(const Value& segment) { return !find(segment, "media"); }

bool framed_automatically(const Value& segment) {
  // A segment that states no framing kind counts as automatic, the same as one that says "auto".
  const Value& kind = get(get(segment, "framing"), "kind");
  return is_recording(segment) && (kind.is_null() || kind == "auto");
}

// A piece of the recording framed automatically keeps the framing of the piece
// it came out of, so that a cut put back leaves the document as it was rendered.
void keep_automatic_framing(Value& segments, const Value& before) {
  for (auto& segment : segments) {
    if (!framed_automatically(segment)) continue;
    // The new piece's start decides which old piece it came from. With old pieces 1000 to 5000 and
    // 7000 to 9000, a new piece 1000 to 9000 takes the first one's framing and a piece 8000 to
    // 9000 the second's. A start at 6000, inside the former cut, matches neither and the segment
    // stays as it is.
    const std::uint64_t start = ms_or(get(segment, "source"), "start", 0);
    for (const auto& old : before.is_array() ? before : Value::array()) {
      const Value& source = get(old, "source");
      const Value* framing = find(old, "framing");
      if (framing && framed_automatically(old) && ms_or(source, "start", 0) <= start &&
          start < ms_or(source, "end", 0)) {
        segment["framing"] = *framing;
        break;
      }
    }
  }
}

// ---- the sequence ----------------------------------------------------------

Value stored_audio(const Value& wire) {
  // Anything not recognised as muted or detached is stored as linked, the sound that belongs to
  // the picture. A detached sound alone carries its own media, range, gain and fades.
  if (!wire.is_object()) return {{"kind", "linked"}};
  const std::string kind = wire.value("kind", "linked");
  if (kind == "muted") return {{"kind", "muted"}};
  if (kind != "detached") return {{"kind", "linked"}};
  return {{"kind", "detached"},
          {"media", wire.value("media", Value(nullptr))},
          {"source", range_value(ms_or(wire, "source_start_ms", 0), ms_or(wire, "source_end_ms", 0))},
          {"gain_db", number_or(wire, "gain_db", 0)},
          {"fade_in_ms", ms_or(wire, "fade_in_ms", 0)},
          {"fade_out_ms", ms_or(wire, "fade_out_ms", 0)}};
}

std::uint64_t transition_ms(const Value& transition) {
  if (!transition.is_object()) return 0;
  // A transition that gives no length of its own lasts 300 ms, except a "cut", which lasts none.
  return ms_or(transition, "ms", transition.value("kind", "") == "cut" ? 0 : 300);
}

// Entries chained on the timeline, each overlapping the one before by its transition.
Value sequence_segments(const Value& entries, const Value& media) {
  // `timeline` is where the entries so far end in the clip. Each entry is checked, given its
  // length at its speed, and placed so that it begins one transition before that point. Source
  // times are in the entry's own media, output times in the clip.
  if (!entries.is_array()) fail("The change's " + member_name("sequence") + " must be a list.");
  Value segments = Value::array();
  std::uint64_t timeline = 0;
  for (const auto& entry : entries) {
    if (!entry.is_object()) fail("Each entry of the change's " + member_name("sequence") + " must be an object.");
    const std::uint64_t start = unsigned_ms(entry.value("source_start_ms", Value(0)), "source_start_ms");
    const std::uint64_t end = unsigned_ms(entry.value("source_end_ms", Value(0)), "source_end_ms");
    if (end <= start) fail("A sequence entry of the change ends before it starts.");
    const double speed = number_or(entry, "speed", 1.0);
    // Written as a negated range test so that a value which is not a number is refused as well.
    if (!(speed >= 0.25 && speed <= 4)) fail("A sequence entry's " + member_name("speed") + " must be from 0.25 to 4.");
    const Value* source_media = find(entry, "media");
    // An entry names media either by its number in the media list, which must exist there, or by a
    // path, which must be a regular file.
    if (source_media && source_media->is_number_unsigned() && source_media->get<std::size_t>() >= media.size())
      fail("A sequence entry names media " + std::to_string(source_media->get<std::size_t>()) +
           ", which the clip does not have.");
    if (source_media && source_media->is_string()) require_file(*source_media, "media");
    const Value transition = entry.value("transition", Value(nullptr));
    // 4000 ms of source take 2000 ms at speed 2 and 16,000 ms at speed 0.25.
    const auto length = static_cast<std::uint64_t>(std::llround(static_cast<double>(end - start) / speed));
    // The overlap cannot exceed the entry's own length or what is already on the timeline. The
    // first entry therefore overlaps nothing, and the subtraction below cannot fall under zero.
    // With 5000 ms placed, an entry of 4000 ms with a 300 ms transition plays from 4700 to 8700.
    const std::uint64_t overlap = std::min({transition_ms(transition), length, timeline});
    const std::uint64_t output_start = timeline - overlap;
    // Starts from the neutral values and lays the given ones over them, so a change may send a
    // single colour member.
    Value colour = neutral_colour();
    if (const Value* given = find(entry, "colour"); given && given->is_object())
      for (const auto& [name, value] : given->items()) colour[name] = value;
    segments.push_back({{"source", range_value(start, end)},
                        {"output", range_value(output_start, output_start + length)},
                        {"media", source_media ? *source_media : Value(nullptr)},
                        {"audio", stored_audio(entry.value("audio", Value(nullptr)))},
                        {"framing", entry.value("framing", Value{{"kind", "auto"}})},
                        {"transition", transition},
                        {"speed", speed},
                        {"colour", colour}});
    timeline = output_start + length;
  }
  if (segments.empty()) fail("The change's " + member_name("sequence") + " leaves nothing of the clip.");
  return segments;
}

// A removal of exactly this range, with the reason it already had (by hand when it is new).
Value removal_of(std::uint64_t start, std::uint64_t end, const Value& old_removals) {
  // The reason carries over on an exact match of both ends. A removal moved by a single
  // millisecond counts as new and is marked by hand.
  std::string reason = "by_hand";
  if (old_removals.is_array())
    for (const auto& old : old_removals)
      if (ms_or(get(old, "range"), "start", 0) == start && ms_or(get(old, "range"), "end", 0) == end)
        reason = old.value("reason", "by_hand");
  return {{"range", range_value(start, end)}, {"reason", reason}};
}

// The parts of the span that no recording segment plays, keeping a reason already given.
Value uncovered_removals(Piece span, const Value& segments, const Value& old_removals) {
  // The inverse of kept_pieces: it starts from what plays and finds the gaps. For a span of 0 to
  // 10,000 with segments playing 6000 to 8000 and then 1000 to 3000, the removals are 0 to 1000,
  // 3000 to 6000 and 8000 to 10,000. Sorting is needed because a sequence may play the recording
  // out of order.
  std::vector<Piece> covered;
  for (const auto& segment : segments)
    if (is_recording(segment))
      covered.push_back({ms_or(get(segment, "source"), "start", 0), ms_or(get(segment, "source"), "end", 0)});
  std::sort(covered.begin(), covered.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
  Value removals = Value::array();
  const auto add = [&](std::uint64_t start, std::uint64_t end) { removals.push_back(removal_of(start, end, old_removals)); };
  std::uint64_t at = span.start;
  for (const auto& piece : covered) {
    // A segment may reach outside the span, so the gap is cut at the span's end and nothing is
    // added once `at` has passed it.
    if (piece.start > at && at < span.end) add(at, std::min(piece.start, span.end));
    at = std::max(at, piece.end);
  }
  if (at < span.end) add(at, span.end);
  return removals;
}

// ---- captions ----------------------------------------------------------------

std::int64_t word_key(const Value& word) {
  // A word without a recording range is keyed by its range in the clip. playing_words falls back
  // the same way, so an edit stored under this key finds its word again.
  if (const Value* source = find(word, "source")) return std::llround(number_or(*source, "start", 0));
  return std::llround(number_or(get(word, "range"), "start", 0));
}

// The recording start of the word at (phrase, word) in the document as it was.
std::int64_t key_of_word(const Value& spec, const Value& item, std::string_view list) {
  // Turns the editor's phrase and word numbers into the key that word_edit stores by. The numbers
  // mean something only in the phrases the editor was looking at, which is why the caller passes
  // the original document.
  const Value* phrase_index = find(item, "phrase");
  const Value* word_index = find(item, "word");
  if (!phrase_index || !phrase_index->is_number_unsigned() || !word_index || !word_index->is_number_unsigned())
    fail("Each item of the change's " + member_name(list) + " must name a phrase and a word by number.");
  const Value& phrases = get(get(get(spec, "captions"), "track"), "phrases");
  const auto p = phrase_index->get<std::size_t>();
  const auto w = word_index->get<std::size_t>();
  // A phrase number out of range yields something that is no list of words, so the check below
  // refuses a wrong phrase and a wrong word alike.
  const Value& words = phrases.is_array() && p < phrases.size() ? get(phrases[p], "words") : get(phrases, "");
  if (!words.is_array() || w >= words.size())
    fail("The change's " + member_name(list) + " names a word the captions do not have.");
  return word_key(words[w]);
}

// Overrides of one word, kept by its rounded recording start so that they survive a trim.
Value& word_edit(Value& spec, std::int64_t key) {
  // Finds the entry for this key or adds one with no shifts, which keeps one entry per word
  // however many kinds of edit it has. The reference points into the list, so use it before the
  // next call, which may add an entry and move the others.
  Value& edits = spec["captions"]["word_edits"];
  if (!edits.is_array()) edits = Value::array();
  for (auto& edit : edits)
    if (edit.is_object() && std::llround(number_or(edit, "source_start_ms", -1)) == key) return edit;
  edits.push_back({{"source_start_ms", key}, {"start_shift_ms", 0}, {"end_shift_ms", 0}});
  return edits.back();
}

// A word at its place in the clip, together with the overrides that ClipWord has no member for. A
// null colour means that no edit set one.
struct PlacedWord {
  pipeline::ClipWord word;
  Value color = nullptr;
  bool hidden = false;
};

// The words that play, on the clip's timeline, from the job's transcript or
// else from the words the document already holds.
std::vector<PlacedWord> playing_words(const Value& spec, const ChangeContext& context) {
  // Works in three passes: collect the candidate words on the recording's clock, place those that
  // each recording segment plays on the clip's timeline, then apply the stored word edits. Edits
  // come last because their shifts count in clip time, while their keys are recording times.
  std::vector<pipeline::Word> pool;
  if (context.transcript) {
    for (const auto& segment : context.transcript->segments)
      pool.insert(pool.end(), segment.words.begin(), segment.words.end());
  } else {
    // The phrases hold just the words that played when they were last derived. With no transcript,
    // a word cut out before then is not in this pool, and the texts found here already include
    // earlier rewording.
    const Value& phrases = get(get(get(spec, "captions"), "track"), "phrases");
    for (const auto& phrase : phrases.is_array() ? phrases : Value::array())
      for (const auto& word : phrase.value("words", Value::array())) {
        const Value source = word.value("source", word.value("range", Value::object()));
        pool.push_back({word.value("text", ""), ms_or(source, "start", 0), ms_or(source, "end", 0), 1.0});
      }
  }
  // The words are wrapped in a one-segment transcript because words_in reads a transcript, not a
  // bare list.
  pipeline::Transcript everything;
  everything.segments.push_back({"", {}, std::move(pool)});

  std::vector<PlacedWord> placed;
  for (const auto& segment : get(get(get(spec, "source"), "edit"), "segments")) {
    if (!is_recording(segment)) continue;
    const Piece piece{ms_or(get(segment, "source"), "start", 0), ms_or(get(segment, "source"), "end", 0)};
    const double speed = number_or(segment, "speed", 1.0);
    const std::uint64_t output_start = ms_or(get(segment, "output"), "start", 0);
    const auto on_timeline = [&](std::uint64_t source) {
      // A word reaching past the piece is drawn in to its edge, then scaled by the speed. For a
      // piece 1000 to 5000 at speed 2 placed at 300, a word from 4800 to 5200 plays from 2200 to
      // 2300.
      const auto inside = std::clamp(source, piece.start, piece.end);
      return output_start + static_cast<std::uint64_t>(std::llround(static_cast<double>(inside - piece.start) / speed));
    };
    for (const auto& word : pipeline::words_in(&everything, {pipeline::Span{piece.start, piece.end}}))
      placed.push_back({{word.text, on_timeline(word.start), on_timeline(word.end), word.start, word.end, {}}});
  }
  // Segments can overlap by their transitions, so words of two neighbours may interleave. The sort
  // is stable, so words starting together stay in segment order.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const PlacedWord& a, const PlacedWord& b) { return a.word.start < b.word.start; });

  const Value& edits = get(get(spec, "captions"), "word_edits");
  for (auto& p : placed) {
    if (!edits.is_array()) break;
    // The first edit whose rounded key equals the word's recording start applies, and the search
    // ends there. An edit without a key reads as -1, which no word start can equal.
    for (const auto& edit : edits) {
      if (!edit.is_object() ||
          std::llround(number_or(edit, "source_start_ms", -1)) != static_cast<std::int64_t>(p.word.source_start))
        continue;
      if (const Value* text = find(edit, "text"); text && text->is_string()) p.word.text = *text;
      if (const Value* color = find(edit, "color")) p.color = *color;
      p.hidden = edit.value("hidden", false);
      // The sum is made in floating point and held at 0: a word at 100 ms shifted by -250 starts
      // at 0 instead of wrapping round to a huge unsigned time.
      const auto shift = [](std::uint64_t at, double by) {
        return static_cast<std::uint64_t>(std::max<double>(0, static_cast<double>(at) + by));
      };
      p.word.start = shift(p.word.start, number_or(edit, "start_shift_ms", 0));
      // An end shifted ahead of the start is raised to it, so a word may end up with no length but
      // not with a backwards range.
      p.word.end = std::max(p.word.start, shift(p.word.end, number_or(edit, "end_shift_ms", 0)));
      break;
    }
  }
  return placed;
}

// The count set in the look wins, then the one of the caption style in use, then 3. A count of 0
// is treated as not set.
unsigned words_per_caption(const Value& spec) {
  const Value* chosen = find(get(get(spec, "captions"), "look"), "words_per_caption");
  if (chosen && chosen->is_number_unsigned() && chosen->get<unsigned>() > 0) return chosen->get<unsigned>();
  const Value& name = get(get(get(get(spec, "captions"), "track"), "style"), "name");
  const auto* style = pipeline::find_caption_style(name.is_string() ? name.get<std::string>() : "");
  return style ? style->words_per_caption : 3;
}

// Grouped by the style's count and pauses, then split and joined where the user asked.
void derive_phrases(Value& spec, const ChangeContext& context) {
  // Rebuilds the phrases from scratch out of the segments, the word edits and the breaks, so those
  // three must be final before this runs. Nothing from the old phrases survives except through
  // playing_words, when it has no transcript to read.
  const auto placed = playing_words(spec, context);
  std::vector<pipeline::ClipWord> words;
  std::map<std::uint64_t, const PlacedWord*> by_start;
  for (const auto& p : placed) {
    words.push_back(p.word);
    // The pointers lead into `placed`, which stays unchanged from here on. When the recording
    // plays the same word twice, the later placement stands for both. Only colour and hidden are
    // read through the map, and those come from edits with the same key, so both placements get
    // the same values.
    by_start[p.word.source_start] = &p;
  }
  // Keyed by recording start like the word edits; of two breaks for one word the later in the list
  // counts.
  std::map<std::int64_t, std::string> breaks;
  const Value& boundaries = get(get(spec, "captions"), "boundaries");
  for (const auto& boundary : boundaries.is_array() ? boundaries : Value::array())
    if (boundary.is_object())
      breaks[std::llround(number_or(boundary, "source_start_ms", -1))] = boundary.value("kind", "split");

  std::vector<std::vector<pipeline::ClipWord>> groups;
  for (const auto& phrase : pipeline::group_phrases(words, words_per_caption(spec)))
    for (std::size_t i = 0; i < phrase.words.size(); ++i) {
      const auto& word = phrase.words[i];
      const auto kind = breaks.find(static_cast<std::int64_t>(word.source_start));
      const bool asked_split = kind != breaks.end() && kind->second == "split";
      const bool asked_join = kind != breaks.end() && kind->second == "join";
      // A new group opens at the very first word, where a split was asked, and where the grouping
      // began a phrase unless a join was asked there. Given phrases of a b c and d e f, a join at
      // d and a split at e give a b c d and e f.
      if (groups.empty() || asked_split || (i == 0 && !asked_join)) groups.emplace_back();
      groups.back().push_back(word);
    }

  Value phrases = Value::array();
  for (const auto& group : groups) {
    Value list = Value::array();
    // A group is opened just before a word goes into it, so none is empty and front() has a word
    // to return.
    std::uint64_t start = group.front().start, end = group.front().end;
    for (const auto& word : group) {
      const PlacedWord& p = *by_start[word.source_start];
      list.push_back({{"range", range_value(word.start, word.end)},
                      {"source", range_value(word.source_start, word.source_end)},
                      {"text", word.text},
                      {"color", p.color},
                      {"hidden", p.hidden}});
      // Timing edits can push a word past its neighbours, so the phrase's range is taken over its
      // words instead of from the first and last.
      start = std::min(start, word.start);
      end = std::max(end, word.end);
    }
    phrases.push_back({{"range", range_value(start, end)}, {"words", list}});
  }
  spec["captions"]["track"]["phrases"] = std::move(phrases);
}

// ---- the frame ---------------------------------------------------------------

// Crop times count from the span's start; a new start moves them, and the crop
// standing at the new start is kept there.
void shift_reframe(Value& reframe, std::int64_t moved_by, std::uint64_t length) {
  // `moved_by` is the old start less the new one. If the start goes from 10,000 to 12,000 it is
  // -2000, and keys at 0, 1500 and 5000 land at -2000, -1500 and 3000. The crop of the last one
  // before zero is set at 0, giving keys at 0 and 3000. Keys past the new length are dropped.
  Value* keys = reframe.is_object() && reframe.contains("keyframes") ? &reframe["keyframes"] : nullptr;
  if (!keys || !keys->is_array() || keys->empty()) return;
  Value kept = Value::array();
  Value before = nullptr;
  for (auto key : *keys) {
    const double time = number_or(key, "time", 0) + static_cast<double>(moved_by);
    key["time"] = time;
    if (time < 0) {
      before = key;
    } else if (time <= static_cast<double>(length)) {
      kept.push_back(key);
    }
  }
  // A key that lands exactly on 0 already states the opening crop, so the earlier one is not put
  // in front of it.
  if (!before.is_null() && (kept.empty() || number_or(kept.front(), "time", 0) > 0)) {
    before["time"] = 0.0;
    kept.insert(kept.begin(), before);
  }
  // With the keys all past the new end there would be no crop left. The last of the old ones is
  // then held from the start.
  if (kept.empty()) {
    Value last = keys->back();
    last["time"] = 0.0;
    kept.push_back(last);
  }
  *keys = std::move(kept);
}

std::pair<int, int> aspect_of(const Value& value) {
  if (!value.is_string()) fail("The change's " + member_name("aspect_ratio") + " must be a text such as 9:16.");
  const std::string& text = value.get_ref<const std::string&>();
  const auto colon = text.find(':');
  int w = 0, h = 0;
  // Text that stoi cannot read, or a number too large for it, leaves both sides at 0, and the
  // range check below refuses it with the same message as a ratio such as 0:5. A missing colon
  // ends there too.
  if (colon != std::string::npos) {
    try {
      w = std::stoi(text.substr(0, colon));
      h = std::stoi(text.substr(colon + 1));
    } catch (...) {
      w = h = 0;
    }
  }
  if (w <= 0 || h <= 0 || w > 100 || h > 100)
    fail("The aspect ratio " + runtime::in_quotes(text) + " is not one QueskCut can make.");
  return {w, h};
}

// The recording's ranges that play, in order, overlaps joined.
std::vector<pipeline::Span> playing_ranges(const Value& segments) {
  std::vector<pipeline::Span> ranges;
  for (const auto& segment : segments.is_array() ? segments : Value::array())
    if (is_recording(segment))
      ranges.push_back({ms_or(get(segment, "source"), "start", 0), ms_or(get(segment, "source"), "end", 0)});
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<pipeline::Span> joined;
  for (const auto& range : ranges) {
    if (range.length() == 0) continue;
    // Ranges that merely touch are joined as well: 0 to 3000 and 3000 to 5000 become 0 to 5000.
    // This relies on the sort above, as only the last joined range is compared.
    if (!joined.empty() && range.start <= joined.back().end) {
      joined.back().end = std::max(joined.back().end, range.end);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

// The frame planned again as the run plans it, on what now plays and with
// `asked` as the layout asked for: the panes, their crops and the fallback,
// the clip's shot and where each automatic segment's crop starts. Without the
// run's media description, or with nothing of the recording playing, the
// frame stays as it was.
void plan_frame_again(Value& spec, const std::string& asked, const ChangeContext& context) {
  // Needs the segments as they will play, hence its place near the end of apply_change. It
  // replaces the shots and the whole reframe, then gives fresh crops to segments framed
  // automatically; segments with another kind of framing keep theirs.
  if (!context.media || context.media->video.width == 0 || context.media->video.height == 0) return;
  Value& frame = spec["frame"];
  const pipeline::FrameSize output{static_cast<int>(number_or(frame, "width", 0)),
                                   static_cast<int>(number_or(frame, "height", 0))};
  pipeline::Moment moment;
  const Piece span = span_of(spec);
  moment.span = {span.start, span.end};
  moment.keep = playing_ranges(get(get(get(spec, "source"), "edit"), "segments"));
  if (moment.keep.empty() || output.width < 2 || output.height < 2) return;
  pipeline::Options options;
  if (context.choices) {
    options.preset = context.choices->preset;
    options.pin_first_speaker = context.choices->pin_first_speaker;
    options.allowed_layouts = context.choices->allowed_layouts;
  }
  // Without a layout asked for, the option keeps its default and the planner's own choice is
  // recorded further down.
  if (!asked.empty()) options.layout = asked;
  // Takes the place of the visual findings when the context brings none; being static, it outlives
  // the inputs that may refer to it.
  static const pipeline::Visual nobody_seen;
  const pipeline::FrameSize source{static_cast<int>(std::max<std::uint64_t>(2, context.media->video.width)),
                                   static_cast<int>(std::max<std::uint64_t>(2, context.media->video.height))};
  const pipeline::FramingInputs inputs{options, context.visual ? *context.visual : nobody_seen, *context.media, source};
  const auto plan = pipeline::plan_frame(inputs, moment, output);
  // `shape` points into the present reframe, so the ratio is read out before that value is
  // replaced below. A document with no ratio uses the frame's own size.
  const Value& shape = get(get(frame, "reframe"), "aspect_ratio");
  pipeline::AspectRatio aspect;
  aspect.width = static_cast<int>(number_or(shape, "width", output.width));
  aspect.height = static_cast<int>(number_or(shape, "height", output.height));
  auto [reframe, shots] = pipeline::planned_frame(plan, source, output, aspect, {span.start, span.end},
                                                  asked.empty() ? plan.layout : asked);
  frame["shots"] = std::move(shots);
  frame["reframe"] = std::move(reframe);
  for (auto& segment : spec["source"]["edit"]["segments"])
    if (framed_automatically(segment))
      segment["framing"] = pipeline::automatic_framing(plan, source, ms_or(get(segment, "source"), "start", 0));
}

Value stored_framing(const Value& wire, const Value& spec) {
  if (!wire.is_object()) fail("The change's " + member_name("framing") + " must be an object.");
  Value keys = Value::array();
  for (const auto& key : wire.value("keyframes", Value::array()))
    keys.push_back({{"source_ms", ms_or(key, "source_ms", 0)},
                    {"center", {{"x", number_or(key, "x", 0.5)}, {"y", number_or(key, "y", 0.5)}}},
                    {"punch", number_or(key, "punch", 1.0)}});
  // `automatic` remembers the layout to go back to once the hand framing ends. One remembered
  // earlier wins, so framing by hand twice in a row does not lose it; otherwise the present layout
  // is taken.
  const Value& present = get(get(spec, "frame"), "manual");
  const Value& layout = get(get(get(spec, "frame"), "reframe"), "layout");
  const Value automatic = present.is_object() && present.contains("automatic") ? present["automatic"]
                          : layout.is_string()                                 ? layout
                                                                               : Value("blurred_background");
  // Zoom is brought into 1 to 4 instead of being refused: 6 is stored as 4.
  return {{"zoom", std::clamp(number_or(wire, "zoom", 1.0), 1.0, 4.0)}, {"keyframes", keys}, {"automatic", automatic}};
}

Value stored_follow(const Value& wire, const Value& spec, const ChangeContext& context) {
  if (!wire.is_object() || !wire.contains("targets") || !wire["targets"].is_array())
    fail("The change's " + member_name("follow") + " must list its targets.");
  Value targets = Value::array();
  for (const auto& target : wire["targets"]) {
    Value anchors = Value::array();
    for (const auto& anchor : target.value("anchors", Value::array()))
      anchors.push_back({{"source_ms", ms_or(anchor, "source_ms", 0)},
                         {"rect",
                          {{"x", number_or(anchor, "x", 0)},
                           {"y", number_or(anchor, "y", 0)},
                           {"width", number_or(anchor, "width", 0)},
                           {"height", number_or(anchor, "height", 0)}}},
                         {"corrected", anchor.value("corrected", false)}});
    targets.push_back({{"id", target.value("id", "")},
                       {"label", target.value("label", Value(nullptr))},
                       {"kind", target.value("kind", "object")},
                       {"track", target.value("track", "")},
                       {"anchors", anchors}});
  }
  // Where nothing is followed the frame falls back to what it did before.
  const Value& present = get(spec, "follow");
  const Value& manual = get(get(spec, "frame"), "manual");
  const Value& layout = get(get(get(spec, "frame"), "reframe"), "layout");
  Value automatic = present.is_object() && get(present, "automatic").is_string() ? present["automatic"]
                    : get(manual, "automatic").is_string()                       ? manual["automatic"]
                    : layout.is_string()                                         ? layout
                                                                                 : Value("blurred_background");
  // A layout named by the change itself overrides the one worked out from the document above.
  if (get(wire, "automatic").is_string()) automatic = wire["automatic"];
  const Value range = wire.value("range", Value::object());
  Value follow = {{"targets", targets},
                  {"range", {{"start_ms", ms_or(range, "start_ms", 0)}, {"end_ms", ms_or(range, "end_ms", 0)}}},
                  {"style", wire.value("style", "tight")},
                  {"padding", number_or(wire, "padding", 0)},
                  {"group", wire.value("group", "together")},
                  {"priority", wire.value("priority", Value(nullptr))},
                  {"show_marker", wire.value("show_marker", false)},
                  {"automatic", automatic},
                  {"review", follow_review(targets, context.tracking)}};
  // follow_apart takes the follow just built, so this member is added last. The frame window comes
  // from the working copy, which already has the new aspect ratio when the change sets one.
  follow["apart"] = follow_apart(follow, context.tracking, frame_window(spec, context.picture_aspect));
  return follow;
}

// ---- overlays and sound --------------------------------------------------------

// "#rrggbb" or "#rrggbbaa" as {r,g,b,a}; "none" as fully clear; anything else as it came.
Value stored_colour(const Value& wire) {
  if (!wire.is_string()) return wire;
  const std::string& text = wire.get_ref<const std::string&>();
  if (text == "none") return {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}};
  // Seven characters are a colour without alpha and nine one with it. "#ff8000" becomes 255, 128,
  // 0 with no alpha member, and "#ff800080" adds an alpha of 128.
  if (text.size() != 7 && text.size() != 9) return wire;
  if (text[0] != '#' || !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(c); }))
    return wire;
  const auto part = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16); };
  Value colour = {{"r", part(1)}, {"g", part(3)}, {"b", part(5)}};
  if (text.size() == 9) colour["a"] = part(7);
  return colour;
}

// Turns the flat record the editor sends into the nested one the document keeps: what is shown
// goes under kind, where it sits under placement, and when under range.
Value stored_overlay(const Value& wire) {
  if (!wire.is_object()) fail("Each of the change's " + member_name("overlays") + " must be an object.");
  const std::string kind = wire.value("kind", "image");
  Value path = wire.value("path", Value(nullptr));
  // An empty path counts as none. A text overlay may go without one, but another kind is then
  // refused by the file check below.
  if (path.is_string() && path.get_ref<const std::string&>().empty()) path = nullptr;
  if (kind != "text") require_file(path, "overlays");
  Value look = wire.value("look", Value(nullptr));
  // Background and outline are the two look members converted here; the rest of the look is stored
  // as it came.
  if (look.is_object())
    for (const char* member : {"background", "outline"})
      if (look.contains(member)) look[member] = stored_colour(look[member]);
  const Value range = range_value(ms_or(wire, "start_ms", 0), ms_or(wire, "end_ms", 0));
  return {{"kind",
           {{"kind", kind},
            {"path", path},
            {"text", wire.value("text", Value(nullptr))},
            {"size", wire.value("size", Value(nullptr))},
            {"color", wire.value("color", Value(nullptr))},
            {"from_ms", ms_or(wire, "from_ms", 0)},
            {"keep_audio", wire.value("keep_audio", false)},
            {"look", look}}},
          {"placement",
           {{"kind", wire.value("placement", "fill")},
            {"rect", wire.value("area", Value(nullptr))},
            {"corner", wire.value("corner", Value(nullptr))},
            {"scale", wire.value("scale", Value(nullptr))}}},
          {"range", range},
          {"opacity", std::clamp(number_or(wire, "opacity", 1.0), 0.0, 1.0)},
          {"motion", wire.value("motion", Value(nullptr))},
          {"crop", wire.value("crop", Value(nullptr))},
          {"framing", wire.value("framing", Value(nullptr))}};
}

Value stored_layer(const Value& wire) {
  if (!wire.is_object()) fail("Each of the change's " + member_name("audio_layers") + " must be an object.");
  // This also guarantees that the path exists in the record as a text, which the plain
  // wire["path"] below depends on.
  require_file(wire.value("path", Value(nullptr)), "audio_layers");
  Value envelope = Value::array();
  for (const auto& point : wire.value("envelope", Value::array()))
    envelope.push_back({{"at_ms", ms_or(point, "at_ms", 0)}, {"gain_db", number_or(point, "gain_db", 0)}});
  return {{"kind", wire.value("kind", "voiceover")},
          {"path", wire["path"]},
          {"range", range_value(ms_or(wire, "start_ms", 0), ms_or(wire, "end_ms", 0))},
          {"from_ms", ms_or(wire, "from_ms", 0)},
          {"gain_db", number_or(wire, "gain_db", 0)},
          {"fade_in_ms", ms_or(wire, "fade_in_ms", 0)},
          {"fade_out_ms", ms_or(wire, "fade_out_ms", 0)},
          {"muted", wire.value("muted", false)},
          {"envelope", envelope}};
}

Value stored_marker(const Value& wire) {
  if (!wire.is_object()) fail("Each of the change's " + member_name("markers") + " must be an object.");
  Value notes = Value::array();
  for (const auto& note : wire.value("notes", Value::array()))
    notes.push_back(
        {{"at_ms", ms_or(note, "at_ms", 0)}, {"author", note.value("author", "")}, {"text", note.value("text", "")}});
  return {{"at_ms", ms_or(wire, "at_ms", 0)},
          {"duration_ms", ms_or(wire, "duration_ms", 0)},
          {"name", wire.value("name", "")},
          {"description", wire.value("description", "")},
          {"category", wire.value("category", "general")},
          {"notes", notes},
          {"resolved", wire.value("resolved", false)}};
}

// Builds a full replacement for the stored list: items missing from the change are gone from the
// document. One item that `make` refuses stops the whole change. `name` serves the error message.
Value list_of(const Value& wire, std::string_view name, Value (*make)(const Value&)) {
  if (!wire.is_array()) fail("The change's " + member_name(name) + " must be a list.");
  Value out = Value::array();
  for (const auto& item : wire) out.push_back(make(item));
  return out;
}

void require_object_items(const Value& list, std::string_view name) {
  // Callers read members from these items with value(), which works on objects only; testing here
  // gives a readable message instead of a library error. An empty list passes.
  if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const Value& v) { return v.is_object(); }))
    fail("The change's " + member_name(name) + " must be a list of objects.");
}

// Checks that need only the change and the document as it was; nothing is changed yet.
void check_change(const Value& spec, const Value& change, const ChangeContext& context) {
  if (!change.is_object()) fail("The change must be a JSON object.");
  for (const auto& [name, value] : change.items())
    if (!known_members.contains(name))
      fail("The change holds " + member_name(name) + ", which is not something a clip has.");
  // A change that names no base revision skips this test and applies to whatever the document
  // holds now. A document without a revision counts as being at 0.
  if (const Value* base = find(change, "base_revision")) {
    const Value revision = spec.value("revision", Value(0));
    if (*base != revision)
      fail(
          "edit conflict: this clip was changed somewhere else before the change reached it (the change was made "
          "on revision " +
          json::write_value(*base) + ", the clip is now at revision " + json::write_value(revision) + ")");
  }
  const Piece span = span_of(spec);
  // A change may move just one end; the other is taken from the document. Testing the pair as it
  // will stand catches a new start that lies beyond an old end.
  const Piece new_span{find(change, "start_ms") ? unsigned_ms(change["start_ms"], "start_ms") : span.start,
                       find(change, "end_ms") ? unsigned_ms(change["end_ms"], "end_ms") : span.end};
  if (new_span.start >= new_span.end) fail("The clip's new start must come before its end.");
  // A recording length of 0 means it is not known, and the end is then not tested against it.
  if (context.recording_ms && new_span.end > context.recording_ms)
    fail("The clip's new end lies past the end of the recording.");
  if (const Value* cuts = find(change, "cuts")) {
    require_object_items(*cuts, "cuts");
    for (const auto& cut : *cuts) {
      // Cuts are held against the new span, so one change can widen the clip and cut inside the
      // part it adds.
      const auto start = unsigned_ms(cut.value("start_ms", Value(0)), "cuts");
      const auto end = unsigned_ms(cut.value("end_ms", Value(0)), "cuts");
      if (end <= start || start < new_span.start || end > new_span.end)
        fail("A cut of the change lies outside the clip.");
    }
  }
  if (const Value* placement = find(change, "caption_placement"))
    if (!placement->is_number() || placement->get<double>() < 0 || placement->get<double>() > 1)
      fail("The change's " + member_name("caption_placement") + " must be from 0 to 1.");
  for (const char* list :
       {"word_hidden", "word_timing", "caption_boundaries", "caption_highlights", "word_colors", "word_text"})
    if (const Value* items = find(change, list)) require_object_items(*items, list);
  if (const Value* media = find(change, "media")) {
    if (!media->is_array()) fail("The change's " + member_name("media") + " must be a list of files.");
    for (const auto& path : *media) require_file(path, "media");
  }
  // Besides testing the file, this makes sure both are objects with a path, which apply_change
  // later reads without looking again.
  for (const char* layer : {"filler", "music"}) {
    const Value* file = find(change, layer);
    if (!file) continue;
    if (!file->is_object())
      fail("The change's " + member_name(layer) + " must be a record that names its file as " + member_name("path") +
           ", not a bare value.");
    require_file(file->value("path", Value(nullptr)), layer);
  }
}

}  // namespace

ChangeResult apply_change(json::Value& document, const json::Value& change, const ChangeContext& context) {
  check_change(document, change, context);
  // A reference, not a copy: the steps below write to `spec` alone, so this still shows the state
  // before the change. Steps that compare old and new, or look up old reasons and phrase numbers,
  // read from here.
  const Value& original = document;  // read as it was until the end
  Value spec = document;
  ChangeResult result;
  const Piece old_span = span_of(original);
  const auto has = [&](std::string_view name) { return find(change, name) != nullptr; };
  const auto flag = [&](std::string_view name) { return change.value(name, false) == true; };

  // 1. The frame's shape and layout.
  Value& reframe = spec["frame"]["reframe"];
  // A document without a reframe gets an empty object, so the steps below can set single members
  // in it.
  if (!reframe.is_object()) reframe = Value::object();
  if (has("layout")) {
    if (!change["layout"].is_string()) fail("The change's " + member_name("layout") + " must be a layout's name.");
    if (!pipeline::is_layout(change["layout"].get<std::string>()))
      fail("The layout " + json::write_value(change["layout"]) + " is not one QueskCut has.");
    reframe["layout"] = change["layout"];
    // The note of an earlier fallback belongs to the layout asked before. plan_frame_again
    // replaces the whole reframe later when it has what it needs.
    reframe["fallback"] = nullptr;
  }
  if (has("aspect_ratio")) {
    const auto [w, h] = aspect_of(change["aspect_ratio"]);
    reframe["aspect_ratio"] = {{"width", w}, {"height", h}};
    // The shorter side stays 1080.
    const auto even = [](double v) { return static_cast<int>(std::lround(v / 2)) * 2; };
    // The other side follows the ratio and is rounded to an even number: 16:9 gives 1920 by 1080,
    // 4:5 gives 1080 by 1350, and 7:9 works out at 1388.57 and becomes 1388.
    spec["frame"]["width"] = w <= h ? 1080 : even(1080.0 * w / h);
    spec["frame"]["height"] = w <= h ? even(1080.0 * h / w) : 1080;
  }
  // 2. Framing by hand.
  if (flag("restore_framing") || (has("layout") && !has("framing"))) spec["frame"]["manual"] = nullptr;
  // Given the original document because the working copy may already have lost its hand framing or
  // taken a new layout; the layout remembered is thus the one before this change.
  if (has("framing")) spec["frame"]["manual"] = stored_framing(change["framing"], original);
  // 3. The video below.
  if (flag("remove_filler")) spec["frame"]["filler"] = nullptr;
  if (has("filler"))
    spec["frame"]["filler"] = {{"path", change["filler"]["path"]}, {"from_ms", ms_or(change["filler"], "from_ms", 0)}};
  // 4. What is followed.
  if (flag("remove_follow") || (!has("follow") && (has("layout") || has("framing") || flag("restore_framing"))))
    spec["follow"] = nullptr;
  if (has("follow")) {
    spec["follow"] = stored_follow(change["follow"], spec, context);
    // Following and hand framing exclude each other. The hand framing goes after stored_follow has
    // run, since that may take the remembered automatic layout from it.
    spec["frame"]["manual"] = nullptr;
  }
  // Without a follow that shows its marker, paths drawn for an earlier one must not linger.
  if (!spec["follow"].is_object() || !spec["follow"].value("show_marker", false))
    spec["frame"]["marker"] = {{"paths", Value::array()}};
  // 5. The caption template and the span.
  if (has("caption_style")) {
    if (!change["caption_style"].is_string() ||
        !pipeline::find_caption_style(change["caption_style"].get<std::string>()))
      fail("The caption template " + json::write_value(change["caption_style"]) + " is not one QueskCut has.");
    spec["captions"]["track"]["style"]["name"] = change["caption_style"];
  }
  const Piece span{has("start_ms") ? unsigned_ms(change["start_ms"], "start_ms") : old_span.start,
                   has("end_ms") ? unsigned_ms(change["end_ms"], "end_ms") : old_span.end};
  // The span is written now, while the segments still describe the old one; they are brought into
  // line in step 17.
  if (has("start_ms") || has("end_ms")) spec["source"]["span"] = range_value(span.start, span.end);
  // 6. Cuts: the editor sends every range taken out, the engine's own among them, so the list
  // replaces all removals; a range taken out before keeps its reason.
  Value& removals = spec["source"]["edit"]["removals"];
  if (!removals.is_array()) removals = Value::array();
  if (flag("restore_cuts") || has("cuts")) {
    // Collected apart from the old list because removal_of looks there for the reasons. With
    // restore_cuts alone the new list stays empty, which puts back what was taken out.
    Value given = Value::array();
    if (has("cuts"))
      for (const auto& cut : change["cuts"])
        given.push_back(removal_of(unsigned_ms(cut.value("start_ms", Value(0)), "cuts"),
                                   unsigned_ms(cut.value("end_ms", Value(0)), "cuts"), removals));
    removals = std::move(given);
  }
  // 7. Wording and the caption switches.
  for (const char* text : {"title", "description"})
    if (has(text)) spec["metadata"][text] = change[text].is_string() ? change[text] : Value("");
  if (has("hashtags")) spec["metadata"]["hashtags"] = change["hashtags"];
  if (has("captions_enabled")) spec["captions"]["enabled"] = change["captions_enabled"] == true;
  if (has("caption_placement"))
    spec["captions"]["track"]["style"]["placement"] = {{"anywhere", {{"fraction", change["caption_placement"]}}}};
  // 8. Hidden words and word timing, by the word's recording start.
  if (has("word_hidden"))
    for (const auto& item : change["word_hidden"])
      word_edit(spec, rounded_ms(item.value("source_start_ms", Value(-1)), "word_hidden"))["hidden"] =
          item.value("hidden", false);
  if (has("word_timing"))
    for (const auto& item : change["word_timing"]) {
      Value& edit = word_edit(spec, rounded_ms(item.value("source_start_ms", Value(-1)), "word_timing"));
      // Both shifts are set from the item, so one it leaves out goes back to 0 instead of keeping
      // its earlier value.
      edit["start_shift_ms"] = rounded_ms(item.value("start_shift_ms", Value(0)), "start_shift_ms");
      edit["end_shift_ms"] = rounded_ms(item.value("end_shift_ms", Value(0)), "end_shift_ms");
    }
  // 9. Caption breaks: the listed words' breaks are replaced; auto only removes one.
  if (has("caption_boundaries")) {
    Value& boundaries = spec["captions"]["boundaries"];
    if (!boundaries.is_array()) boundaries = Value::array();
    for (const auto& item : change["caption_boundaries"]) {
      const auto key = rounded_ms(item.value("source_start_ms", Value(-1)), "caption_boundaries");
      // Dropping the old break before adding the new one keeps at most one per word; if the change
      // lists a word twice, the later item stands.
      remove_items(boundaries,
                   [&](const Value& b) { return std::llround(number_or(b, "source_start_ms", -1)) == key; });
      const std::string kind = item.value("kind", "auto");
      if (kind != "auto") boundaries.push_back({{"source_start_ms", key}, {"kind", kind}});
    }
  }
  // 10. Highlights and the look ({} puts every override back).
  if (has("caption_highlights")) spec["captions"]["highlights"] = change["caption_highlights"];
  if (has("caption_look")) {
    if (!change["caption_look"].is_object())
      fail("The change's " + member_name("caption_look") + " must be an object.");
    spec["captions"]["look"] = change["caption_look"];
  }
  // 11. Word colours and texts, by phrase and word of the document as it was.
  for (const char* list : {"word_colors", "word_text"})
    if (has(list))
      for (const auto& item : change[list]) {
        // The phrase and word numbers become a recording time here, after which these edits are
        // stored beside the hidden flags and shifts and survive the regrouping of phrases.
        Value& edit = word_edit(spec, key_of_word(original, item, list));
        if (std::string_view(list) == "word_colors") {
          edit["color"] = item.value("color", Value(nullptr));
        } else {
          if (!item.contains("text") || !item["text"].is_string())
            fail("Each item of the change's " + member_name("word_text") + " must carry a text.");
          edit["text"] = item["text"];
        }
      }
  // 12. Overlays, 13-14. music and sound layers, 16. the mix, clean-up and cover.
  if (has("overlays")) spec["overlays"] = list_of(change["overlays"], "overlays", stored_overlay);
  if (flag("remove_music")) spec["audio"]["music"] = nullptr;
  if (has("music")) {
    const Value& wire = change["music"];
    const Value& present = get(get(original, "audio"), "music");
    // A fade the change leaves out is kept while the music file stays the same, and is 0 for a new
    // file. Gain and ducking have no such memory: left out, they become -18 and on.
    const bool same_file = present.is_object() && present.value("path", Value()) == wire["path"];
    const auto fade = [&](const char* name) {
      return find(wire, name) ? ms_or(wire, name, 0) : same_file ? ms_or(present, name, 0) : 0;
    };
    spec["audio"]["music"] = {{"path", wire["path"]},
                              {"gain_db", number_or(wire, "gain_db", -18)},
                              {"ducking", {{"enabled", wire.value("duck", true)}}},
                              {"fade_in_ms", fade("fade_in_ms")},
                              {"fade_out_ms", fade("fade_out_ms")}};
  }
  if (has("audio_layers")) spec["audio"]["layers"] = list_of(change["audio_layers"], "audio_layers", stored_layer);
  if (has("mix")) {
    if (!change["mix"].is_object()) fail("The change's " + member_name("mix") + " must be an object.");
    spec["audio"]["mix"] = change["mix"];
  }
  if (has("speech_cleanup")) {
    if (!change["speech_cleanup"].is_object())
      fail("The change's " + member_name("speech_cleanup") + " must be an object.");
    spec["audio"]["cleanup"] = change["speech_cleanup"];
  }
  if (has("cover_ms")) {
    spec["cover"] = {{"at_ms", static_cast<double>(unsigned_ms(change["cover_ms"], "cover_ms"))}};
    result.cover_moved = true;
  }
  // 17. The sequence, or segments worked out again from the span and the cuts.
  const bool rearranged = has("sequence");
  if (rearranged) {
    // A piece may name a file that this same change adds to the media list.
    const Value& media = has("media") ? change["media"] : spec["source"]["media"];
    // A media number is therefore tested against the list as it will be after the change.
    spec["source"]["edit"]["segments"] = sequence_segments(change["sequence"], media);
    // With a sequence the segments decide, and the removals are derived from them, replacing what
    // step 6 stored. The reasons are looked up in the original list.
    removals = uncovered_removals(span, spec["source"]["edit"]["segments"],
                                  get(get(get(original, "source"), "edit"), "removals"));
  }
  const bool span_moved = span.start != old_span.start || span.end != old_span.end;
  if (!rearranged && (span_moved || flag("restore_cuts") || has("cuts"))) {
    // Trims each removal to the new span and drops those left empty. With a new span of 3000 to
    // 9000, a removal of 2000 to 4000 becomes 3000 to 4000 and one of 0 to 1000 goes.
    remove_items(removals, [&](Value& r) {
      const Piece range{ms_or(r["range"], "start", 0), ms_or(r["range"], "end", 0)};
      const Piece inside{std::max(range.start, span.start), std::min(range.end, span.end)};
      r["range"] = range_value(inside.start, inside.end);
      return inside.length() == 0;
    });
    Value segments = Value::array();
    std::uint64_t output = 0;
    // The pieces are laid end to end as plain segments: no transitions, normal speed, neutral
    // colour. What an earlier sequence had set on its segments is not carried over, apart from the
    // automatic framing restored below.
    for (const auto& piece : kept_pieces(span, removals)) {
      segments.push_back(plain_segment(piece, output));
      output += piece.length();
    }
    if (segments.empty()) fail("The change would take out the whole clip.");
    spec["source"]["edit"]["segments"] = std::move(segments);
  }
  if (rearranged || span_moved || flag("restore_cuts") || has("cuts"))
    keep_automatic_framing(spec["source"]["edit"]["segments"], get(get(get(original, "source"), "edit"), "segments"));
  if (span_moved) {
    // The starts are made signed before subtracting, as a later start gives a negative move.
    const auto moved_by = static_cast<std::int64_t>(old_span.start) - static_cast<std::int64_t>(span.start);
    shift_reframe(reframe, moved_by, span.length());
    // Each pane's crop counts from the span's start as the clip's does.
    if (reframe.contains("panes") && reframe["panes"].is_array())
      for (auto& pane : reframe["panes"]) shift_reframe(pane, moved_by, span.length());
  }
  // 18. Markers, 19. the media list (segments that named a replaced path follow it).
  if (has("markers")) spec["markers"] = list_of(change["markers"], "markers", stored_marker);
  if (has("media")) {
    // The old and new lists are matched by position, up to the shorter one's length. A segment
    // that names its media by number needs no rewriting, since the number stays and the list
    // beneath it changes. Comparing with the copied `media` keeps a path just replaced from being
    // matched a second time.
    const Value& before = get(get(original, "source"), "media");
    for (auto& segment : spec["source"]["edit"]["segments"]) {
      const Value media = segment.value("media", Value(nullptr));
      if (!media.is_string() || !before.is_array()) continue;
      for (std::size_t i = 0; i < before.size() && i < change["media"].size(); ++i)
        if (before[i] == media) segment["media"] = change["media"][i];
    }
    spec["source"]["media"] = change["media"];
  }
  // Captions follow what now plays and the word edits.
  const bool words_moved = rearranged || span_moved || has("cuts") || flag("restore_cuts") || has("word_hidden") ||
                           has("word_timing") || has("caption_boundaries") || has("word_colors") || has("word_text") ||
                           has("caption_style") || has("caption_look");
  // Style and look are among the triggers because they can alter the number of words per caption.
  // Highlights and placement are not, as derive_phrases reads neither.
  if (words_moved) derive_phrases(spec, context);
  // The follow's boxes are worked out again whenever it, the frame or what plays changes.
  if (get(original, "follow") != spec["follow"] || has("aspect_ratio") || rearranged || span_moved || has("cuts") ||
      flag("restore_cuts"))
    frame_segments_on_follow(spec, context.tracking, context.picture_aspect);
  // A new layout or shape is planned again on what now plays; a new shape alone keeps the layout asked before.
  if (has("layout") || has("aspect_ratio")) {
    const Value& before = get(get(original, "frame"), "reframe");
    // If the layout asked for earlier had to give way to another, the new shape tries the one
    // asked for again, not the one it fell back to.
    const Value& fell_back_from = get(get(before, "fallback"), "asked");
    const Value& asked = has("layout")                ? change["layout"]
                         : fell_back_from.is_string() ? fell_back_from
                                                      : get(before, "layout");
    // An empty name leaves the choice of layout to the planner.
    plan_frame_again(spec, asked.is_string() ? asked.get<std::string>() : std::string(), context);
  }

  const Value& revision = get(original, "revision");
  // Counts on from the original's revision, whatever the change contained, so a second change made
  // on the same base is refused by check_change. A document without a usable revision becomes 1.
  spec["revision"] = revision.is_number_unsigned() ? revision.get<std::uint64_t>() + 1 : 1;
  spec["edited_at_ms"] = has("edited_at_ms") ? unsigned_ms(change["edited_at_ms"], "edited_at_ms") : context.now_ms;
  // The single write to the caller's document. `original` refers to the same object, so nothing
  // may read it as the old state after this line.
  document = std::move(spec);
  return result;
}

std::uint64_t playing_ms(const json::Value& spec) {
  // The latest output end is the clip's length. Taking the maximum means the order of the segments
  // does not matter; with no segments the length is 0.
  std::uint64_t end = 0;
  const Value& segments = get(get(get(spec, "source"), "edit"), "segments");
  for (const auto& segment : segments.is_array() ? segments : Value::array())
    end = std::max(end, ms_or(get(segment, "output"), "end", 0));
  return end;
}

std::uint64_t removed_ms(const json::Value& spec) {
  const Piece span = span_of(spec);
  std::uint64_t kept = 0;
  const Value& removals = get(get(get(spec, "source"), "edit"), "removals");
  // Counting what is kept, not adding up the removals, means overlapping removals count once and
  // parts outside the span not at all: a span of 10,000 ms with 7000 ms kept reports 3000.
  for (const auto& piece : kept_pieces(span, removals.is_array() ? removals : Value::array())) kept += piece.length();
  return span.length() - std::min(span.length(), kept);
}

std::uint64_t phrase_count(const json::Value& spec) {
  const Value* phrases = find(get(get(spec, "captions"), "track"), "phrases");
  // A document whose captions have no list of phrases counts as having none.
  return phrases && phrases->is_array() ? phrases->size() : 0;
}

}  // namespace quesk::clip
