/*
 * Gives stage times their JSON form, a bare pair per stage instead of an object with named
 * members. `StageTimeCodec` handles one pair, `ListCodec` repeats it over the list, and the
 * exported functions let `StageTimesCodec` in the header use both without seeing them.
 */
#include "records/pipeline.h"

#include "records/reading.h"

namespace quesk::records {

namespace {

constexpr std::string_view pair_text = "a tuple of size 2";

// One [state, milliseconds] pair: exactly two elements.
struct StageTimeCodec {
  static void read(json::TextReader& reader, StageTime& time) {
    if (reader.peek() != '[') reader.fail(json::invalid_type(reader.take_found(), pair_text));
    reader.advance();
    reader.enter();
    // The error carries the number of elements found: `[]` reports 0 here, and a pair holding only
    // the state reports 1 below.
    if (!reader.next_element(true)) reader.fail(json::invalid_length(0, pair_text));
    json::Codec<JobState>::read(reader, time.state);
    if (!reader.next_element(false)) reader.fail(json::invalid_length(1, pair_text));
    json::Codec<std::uint64_t>::read(reader, time.ms);
    reader.end_fixed_array();
    reader.leave();
  }

  static void write(json::Writer& writer, const StageTime& time) {
    writer.begin_array();
    writer.element();
    // Position alone tells the two values apart, so this order must match the one in `read`.
    json::Codec<JobState>::write(writer, time.state);
    writer.element();
    json::Codec<std::uint64_t>::write(writer, time.ms);
    writer.end_array();
  }
};

}  // namespace

void read_stage_times(json::TextReader& reader, std::vector<StageTime>& out) {
  json::ListCodec<StageTime, StageTimeCodec>::read(reader, out);
}

void write_stage_times(json::Writer& writer, const std::vector<StageTime>& times) {
  json::ListCodec<StageTime, StageTimeCodec>::write(writer, times);
}

Result<PipelineClip> read_pipeline_clip(json::TextReader& reader) { return read_at<PipelineClip>(reader); }

}  // namespace quesk::records
