/*
 * Works out a usable frame rate from a probe answer and decodes the engine's rejections, which are
 * tagged by `reason`. Rejections arrive either as text or as a parsed value, and each may be an
 * object or an array with the reason first. Every route ends in `kind_named`, so the known reasons
 * are listed once; the routes differ in how a kind's members are gathered before `data_from_value`
 * reads them.
 */
#include "records/probe.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quesk::records {

std::optional<double> FrameRate::per_second() const {
  if (denominator == 0) return std::nullopt;
  // The cast keeps the fraction: 30000/1001 gives about 29.97, where integer division would give
  // 29.
  const double rate = static_cast<double>(numerator) / denominator;
  // `isnormal` is false for zero, so a numerator of 0 ends here and gives no rate.
  if (!std::isnormal(rate) || rate <= 0) return std::nullopt;
  return rate;
}

std::optional<double> MediaInfo::frame_rate() const {
  if (!video) return std::nullopt;
  if (video->average_frame_rate) return video->average_frame_rate->per_second();
  if (video->nominal_frame_rate) return video->nominal_frame_rate->per_second();
  return std::nullopt;
}

namespace {

constexpr std::string_view tag = "reason";
constexpr std::string_view tag_expected = "variant identifier";
constexpr std::string_view rejection_expected = "internally tagged enum Rejection";

// The members beside the tag, in the order met; repeats are kept so that
// the kind's own members can refuse them.
using Members = std::vector<std::pair<std::string, json::Value>>;

template <class Data>
Data data_from_value(const json::Value& value) {
  Data data;
  json::Codec<Data>::read(value, data);
  return data;
}

template <class Data>
Data data_from_members(const Members& members) {
  const auto names = Data::record().names();
  json::Value object = json::Value::object();
  for (const auto& [name, value] : members) {
    // Unknown names are dropped before the duplicate check, so a repeated unknown member is
    // harmless while a repeated `minimum_ms` is refused.
    if (std::find(names.begin(), names.end(), name) == names.end()) continue;
    if (object.contains(name)) throw json::ReadError{json::duplicate_field(name)};
    object[name] = value;
  }
  return data_from_value<Data>(object);
}

// The kind named by `reason`; `read_data` reads the members of a kind that has some.
template <class ReadData>
Rejection::Kind kind_named(std::string_view reason, ReadData&& read_data) {
  using R = Rejection;
  // Kinds without data never call `read_data`, so whatever came beside their reason is ignored.
  // For the others, `type_identity` tells the caller's generic lambda which type to read without
  // building one.
  if (reason == "no_streams") return R::NoStreams{};
  if (reason == "no_video_stream") return R::NoVideoStream{};
  if (reason == "no_audio_stream") return R::NoAudioStream{};
  if (reason == "unknown_duration") return R::UnknownDuration{};
  if (reason == "too_short") return read_data(std::type_identity<R::TooShort>{});
  if (reason == "resolution_too_low") return read_data(std::type_identity<R::ResolutionTooLow>{});
  return R::Other{};
}

Rejection::Kind kind_from_members(std::string_view reason, const Members& members) {
  return kind_named(reason, [&](auto data) { return data_from_members<typename decltype(data)::type>(members); });
}

// The reference points into `value`, which must outlive its use.
const std::string& tag_text(const json::Value& value) {
  if (!value.is_string()) throw json::ReadError{json::invalid_type(json::found_text(value), tag_expected)};
  return value.get_ref<const std::string&>();
}

}  // namespace

}  // namespace quesk::records

namespace quesk::json {

void Codec<records::Rejection>::read(TextReader& reader, records::Rejection& out) {
  const char c = reader.peek();
  if (c == '[') {
    // The array form is read whole and left to the overload below.
    read(reader.read_value(), out);
    return;
  }
  if (c != '{') reader.fail(invalid_type(reader.take_found(), records::rejection_expected));
  reader.advance();
  reader.enter();
  std::optional<std::string> reason;
  records::Members members;
  // Members are held back until the object ends, because the reason that decides their meaning may
  // come last, as in `{"minimum_ms": 3000, "reason": "too_short"}`.
  reader.read_members([&](std::string_view name) {
    if (name != records::tag) {
      members.emplace_back(std::string(name), reader.read_value());
      return;
    }
    if (reason) reader.fail(duplicate_field(records::tag));
    reason.emplace(reader.read_string(records::tag_expected));
  });
  reader.leave();
  if (!reason) reader.fail(missing_field(records::tag));
  out.kind = records::kind_from_members(*reason, members);
}

void Codec<records::Rejection>::read(const Value& value, records::Rejection& out) {
  if (value.is_object()) {
    const auto found = value.find(records::tag);
    if (found == value.end()) throw ReadError{missing_field(records::tag)};
    records::Members members;
    for (const auto& [name, member] : value.items())
      if (name != records::tag) members.emplace_back(name, member);
    out.kind = records::kind_from_members(records::tag_text(*found), members);
  } else if (value.is_array()) {
    // The reason first, then the kind's members in their declared order.
    if (value.empty()) throw ReadError{missing_field(records::tag)};
    // Without the reason, the array lines up with the kind's declared fields:
    // `["resolution_too_low", 640, 360]` leaves `[640, 360]`, read as width 640 and height 360.
    const Value rest(value.begin() + 1, value.end());
    out.kind = records::kind_named(records::tag_text(value.front()), [&](auto data) {
      return records::data_from_value<typename decltype(data)::type>(rest);
    });
  } else {
    throw ReadError{invalid_type(found_text(value), records::rejection_expected)};
  }
}

}  // namespace quesk::json
