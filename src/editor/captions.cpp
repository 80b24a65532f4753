/*
 * Builds the document's captions object from the spec: the phrases with their words, the
 * boundaries, the highlights and the look. Words carry two times, one in the clip and one in the
 * recording. The recording time is settled first, because manual timing edits are stored under it
 * and are looked up by it. Look settings the spec leaves out become null rather than a default, so
 * the editor can tell unset from chosen.
 */
#include "editor/sections.h"

#include <string>

namespace quesk::editor {

namespace {

Value colour_or_null(const Value* value) {
  const auto colour = colour_to_hex(value);
  return colour ? Value(*colour) : Value(nullptr);
}

// {a: 0} (an unsigned zero, not 0.0) means no colour at all.
Value colour_or_none(const Value* value) {
  if (value && value->is_object()) {
    const Value* alpha = member(value, "a");
    // The type is tested before the value is read, so a fractional, negative or textual alpha
    // falls through to the ordinary conversion.
    if (alpha && alpha->is_number_unsigned() && alpha->get<std::uint64_t>() == 0) return "none";
  }
  return colour_or_null(value);
}

Value text_or_null(const Value& from, std::string_view pointer) {
  const auto text = text_at(from, pointer);
  return text ? Value(*text) : Value(nullptr);
}

Value look_entry(const Value* look) {
  const Value empty = Value::object();
  // Both branches are lvalues, so this binds without a copy, and `empty` has to live as long as
  // `l`. A missing look thus still yields every key below, each read from an empty object.
  const Value& l = look && look->is_object() ? *look : empty;
  const auto boolean = boolean_at(l, "/uppercase");
  const auto words = whole_number(member(&l, "words_per_caption"));
  Value out = Value::object();
  out["textColor"] = colour_or_null(member(&l, "text_color"));
  out["highlightColor"] = colour_or_null(member(&l, "highlight_color"));
  out["outlineColor"] = colour_or_none(member(&l, "outline_color"));
  out["uppercase"] = boolean ? Value(*boolean) : Value(nullptr);
  out["scale"] = number_or_null(l, "/scale");
  out["animation"] = text_or_null(l, "/animation");
  out["wordsPerCaption"] = words ? Value(*words) : Value(nullptr);
  out["typeface"] = text_or_null(l, "/typeface");
  out["tracking"] = number_or_null(l, "/tracking");
  out["outlineWidth"] = number_or_null(l, "/outline_width");
  out["fontWeight"] = text_or_null(l, "/font_weight");
  out["highlightBox"] = colour_or_none(member(&l, "highlight_box"));
  out["upcomingColor"] = colour_or_none(member(&l, "upcoming_color"));
  out["shadowColor"] = colour_or_none(member(&l, "shadow_color"));
  out["shadowOffset"] = number_or_null(l, "/shadow_offset");
  out["backgroundColor"] = colour_or_none(member(&l, "background_color"));
  out["highlightScale"] = number_or_null(l, "/highlight_scale");
  return out;
}

// A clip time as a recording time, through the first segment that holds it.
double recording_time(const Value* segments, double span_start, double time) {
  if (segments && segments->is_array())
    for (const auto& segment : *segments) {
      const auto output_start = number_at(segment, "/output/start");
      const auto output_end = number_at(segment, "/output/end");
      const auto source_start = number_at(segment, "/source/start");
      // A segment that lacks one of the three numbers cannot map a time and is passed over, not
      // treated as zero.
      if (!output_start || !output_end || !source_start) continue;
      // With output 0 to 4000 and source start 60000, time 1500 gives 61500. Both ends are
      // inclusive, so if the next segment starts at output 4000, time 4000 still belongs to the
      // earlier one and gives 64000.
      if (*output_start <= time && time <= *output_end) return *source_start + (time - *output_start);
    }
  // Outside all segments the clip is taken as one uncut stretch: span start 60000 and time 1500
  // give 61500.
  return span_start + time;
}

Value shift_of(const Value* edits, double source_start) {
  if (edits && edits->is_array())
    for (const auto& edit : *edits) {
      const auto at_start = number_at(edit, "/source_start_ms");
      // The source start is the edit's key and is compared exactly, without tolerance. A word
      // whose start differs by a fraction of a millisecond finds no edit.
      if (!at_start || *at_start != source_start) continue;
      const auto start_shift = signed_whole_number(member(&edit, "start_shift_ms")).value_or(0);
      const auto end_shift = signed_whole_number(member(&edit, "end_shift_ms")).value_or(0);
      // The first matching edit decides, even when it shifts nothing; later edits with the same
      // start are not looked at. A start shift of -120 with no end shift gives startMs -120 and
      // endMs 0.
      if (start_shift == 0 && end_shift == 0) return nullptr;
      return {{"startMs", start_shift}, {"endMs", end_shift}};
    }
  return nullptr;
}

Value word_entry(const Value& word, std::size_t phrase, std::size_t index, const Value* segments, const Value* edits,
                 double span_start) {
  const double start = number_or(word, "/range/start", 0.0);
  const double end = number_or(word, "/range/end", 0.0);
  const Value* own_source = member(&word, "source");
  // A source range stored with the word takes precedence over one worked out from the segments,
  // which serves words that have none.
  Value source = own_source && own_source->is_object() ? copy_start_end(own_source)
                                                       : Value{{"start", recording_time(segments, span_start, start)},
                                                               {"end", recording_time(segments, span_start, end)}};
  Value out = Value::object();
  out["phrase"] = phrase;
  out["index"] = index;
  out["text"] = text_at(word, "/text").value_or("");
  out["range"] = {{"start", start}, {"end", end}};
  // This must come before the next line, which moves `source` away.
  out["shift"] = shift_of(edits, source["start"].get<double>());
  out["sourceRange"] = std::move(source);
  out["color"] = colour_or_null(member(&word, "color"));
  out["hidden"] = boolean_at(word, "/hidden").value_or(false);
  return out;
}

Value each_element(const Value* array, Value (*make)(const Value&)) {
  Value out = Value::array();
  if (array && array->is_array())
    for (const auto& item : *array) out.push_back(make(item));
  return out;
}

Value boundary_entry(const Value& item) {
  return {{"sourceStartMs", whole_number(member(&item, "source_start_ms")).value_or(0)},
          {"kind", text_at(item, "/kind").value_or("split")}};
}

Value highlight_entry(const Value& item) {
  return {{"text", text_at(item, "/text").value_or("")},
          {"color", colour_to_hex(member(&item, "color")).value_or("#ffffff")}};
}

}  // namespace

Value caption_section(const Value& spec, double span_start) {
  const Value* track = at(spec, "/captions/track");
  const Value* segments = at(spec, "/source/edit/segments");
  const Value* edits = at(spec, "/captions/word_edits");

  Value phrases = Value::array();
  if (const Value* list = member(track, "phrases"); list && list->is_array())
    for (std::size_t p = 0; p < list->size(); ++p) {
      const Value& phrase = (*list)[p];
      // A phrase without a word list is still added, with no words. Skipping it would make the
      // `phrase` numbers in later words disagree with the positions in this array.
      Value words = Value::array();
      if (const Value* word_list = member(&phrase, "words"); word_list && word_list->is_array())
        for (std::size_t i = 0; i < word_list->size(); ++i)
          words.push_back(word_entry((*word_list)[i], p, i, segments, edits, span_start));
      phrases.push_back({{"range", copy_start_end(member(&phrase, "range"))}, {"words", std::move(words)}});
    }

  Value out = Value::object();
  out["enabled"] = boolean_at(spec, "/captions/enabled").value_or(false);
  out["style"] = copy_or_null(at(track, "/style/name"));
  // number_or_null takes a reference, so a missing track has to be caught before it is
  // dereferenced.
  out["placement"] = track ? number_or_null(*track, "/style/placement/anywhere/fraction") : Value(nullptr);
  out["phrases"] = std::move(phrases);
  out["boundaries"] = each_element(at(spec, "/captions/boundaries"), boundary_entry);
  out["highlights"] = each_element(at(spec, "/captions/highlights"), highlight_entry);
  out["look"] = look_entry(at(spec, "/captions/look"));
  return out;
}

}  // namespace quesk::editor
