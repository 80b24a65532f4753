/*
 * Composes codecs at compile time so that one member list drives text output, text input and both
 * directions of the value tree. The entry functions at the end choose a codec from the type they
 * are given; the record codec walks its tuple of fields and hands each member to that member's
 * codec, so nested records and lists need no code of their own. Codecs report trouble by throwing
 * ReadError or WriteError, and the entry functions turn these into Error results. Readers fill an
 * existing object in place, so a failed read can leave it half filled; the entry functions then
 * discard it.
 */
#pragma once
// Records declared once, written and read in every form from that declaration.
//
// A record type declares its members in order with a static `record()`:
//
//   struct Chapter {
//     std::string title;
//     std::uint64_t start_ms = 0;
//     static const auto& record() {
//       static const auto r = json::record<Chapter>("Chapter",
//           json::field("title", &Chapter::title),
//           json::field("start_ms", &Chapter::start_ms));
//       return r;
//     }
//   };
//
// Each member kind has a Codec (write, read from text, read from a value, turn
// into a value). Members left out take their fallback: optional members become
// absent in the object form; `or_default()` / `or_value()` give a member a
// fallback in both forms; `trailing()` lets an optional member be left off the
// end of the array form.

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/log.h"
#include "core/result.h"
#include "core/uuid.h"

namespace quesk::json {

// Declared without a body, so using a member type that has no codec fails at compile time rather
// than at run time.
template <class T, class = void>
struct Codec;

// ---- member kinds -----------------------------------------------------------------

template <>
struct Codec<bool> {
  static void write(Writer& w, bool v) { w.boolean(v); }
  static void read(TextReader& r, bool& v) { v = r.read_bool(); }
  static void read(const Value& value, bool& v) {
    if (!value.is_boolean()) throw ReadError{invalid_type(found_text(value), "a boolean")};
    v = value.get<bool>();
  }
  static Value to_value(bool v) { return Value(v); }
};

// Unsigned integers; the expectation text names the kind in messages.
template <class T, std::uint64_t Max, const char* Expected>
struct UnsignedCodec {
  static void write(Writer& w, T v) { w.u64(v); }
  // Max goes to the reader because the cast to T would silently drop the high bits of a larger
  // number.
  static void read(TextReader& r, T& v) { v = static_cast<T>(r.read_unsigned(Max, Expected)); }
  static void read(const Value& value, T& v) {
    // A float such as 1.5 passes neither test and ends in the type message below, while 256 for a
    // u8 is a number of the right kind and gets the value message.
    if (value.is_number_unsigned() || value.is_number_integer()) {
      // The sign must be tested before the number is fetched as unsigned: -1 would become
      // 18446744073709551615, which passes the limit when Max is UINT64_MAX. Numbers stored as
      // unsigned skip the test, because those above INT64_MAX would look negative when fetched as
      // signed.
      const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
      if (negative || value.get<std::uint64_t>() > Max) throw ReadError{invalid_value(found_text(value), Expected)};
      v = static_cast<T>(value.get<std::uint64_t>());
      return;
    }
    throw ReadError{invalid_type(found_text(value), Expected)};
  }
  static Value to_value(T v) { return Value(static_cast<std::uint64_t>(v)); }
};

// Named arrays are needed here, since a string literal cannot itself be a template argument for a
// const char pointer.
inline constexpr char u8_text[] = "u8";
inline constexpr char u32_text[] = "u32";
inline constexpr char u64_text[] = "u64";
inline constexpr char usize_text[] = "usize";

template <>
struct Codec<std::uint8_t> : UnsignedCodec<std::uint8_t, UINT8_MAX, u8_text> {};
template <>
struct Codec<std::uint32_t> : UnsignedCodec<std::uint32_t, UINT32_MAX, u32_text> {};
template <>
struct Codec<std::uint64_t> : UnsignedCodec<std::uint64_t, UINT64_MAX, u64_text> {};
// Counts such as a clip's rank: 64-bit, named "usize" in messages.
using UsizeCodec = UnsignedCodec<std::uint64_t, UINT64_MAX, usize_text>;

template <>
struct Codec<std::int64_t> {
  static void write(Writer& w, std::int64_t v) { w.i64(v); }
  static void read(TextReader& r, std::int64_t& v) { v = r.read_signed(); }
  static void read(const Value& value, std::int64_t& v) {
    // The tree keeps signed and unsigned integers apart, and is_number_integer() is true for both,
    // so the unsigned case has to come first.
    if (value.is_number_unsigned()) {
      // Without this check the cast below would turn 9223372036854775808 into a negative number.
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        throw ReadError{invalid_value(found_text(value), "i64")};
      v = static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
      v = value.get<std::int64_t>();
    } else {
      throw ReadError{invalid_type(found_text(value), "i64")};
    }
  }
  static Value to_value(std::int64_t v) { return Value(v); }
};

template <>
struct Codec<double> {
  static void write(Writer& w, double v) { w.f64(v); }
  static void read(TextReader& r, double& v) { v = r.read_float(); }
  static void read(const Value& value, double& v) {
    // Integers count as numbers too, so a 5 in the tree is accepted and becomes 5.0.
    if (!value.is_number()) throw ReadError{invalid_type(found_text(value), "f64")};
    v = value.get<double>();
  }
  // JSON has no form for infinity or NaN, so the tree holds null, the same result as append_float
  // gives in text.
  static Value to_value(double v) { return std::isfinite(v) ? Value(v) : Value(nullptr); }
};

// Kept as the nearest 32-bit float; written as a JSON float.
template <>
struct Codec<float> {
  // The float is widened to double before its shortest text is chosen, so 0.1f is written as
  // 0.10000000149011612 and not 0.1. Narrowing that number again yields the same float.
  static void write(Writer& w, float v) { w.f64(v); }
  static void read(TextReader& r, float& v) { v = static_cast<float>(r.read_float()); }
  static void read(const Value& value, float& v) {
    if (!value.is_number()) throw ReadError{invalid_type(found_text(value), "f32")};
    v = static_cast<float>(value.get<double>());
  }
  static Value to_value(float v) { return std::isfinite(v) ? Value(static_cast<double>(v)) : Value(nullptr); }
};

inline constexpr char string_text[] = "a string";
inline constexpr char path_text[] = "path string";

template <>
struct Codec<std::string> {
  static void write(Writer& w, const std::string& v) { w.string(v); }
  // The view from read_string() lasts only until the next read, so its bytes are copied into the
  // member at once.
  static void read(TextReader& r, std::string& v) { v.assign(r.read_string(string_text)); }
  static void read(const Value& value, std::string& v) {
    if (!value.is_string()) throw ReadError{invalid_type(found_text(value), string_text)};
    v = value.get<std::string>();
  }
  static Value to_value(const std::string& v) { return Value(v); }
};

template <>
struct Codec<std::filesystem::path> {
  // A path that is not valid UTF-8 throws WriteError here and makes the whole write fail, with no
  // replacement characters put in.
  static void write(Writer& w, const std::filesystem::path& v) { w.string(checked_path_text(v)); }
  static void read(TextReader& r, std::filesystem::path& v) { v = std::string(r.read_string(path_text)); }
  static void read(const Value& value, std::filesystem::path& v) {
    if (!value.is_string()) throw ReadError{invalid_type(found_text(value), path_text)};
    v = value.get<std::string>();
  }
  static Value to_value(const std::filesystem::path& v) { return Value(checked_path_text(v)); }
};

template <>
struct Codec<core::Uuid> {
  // Shared by both readers so that text and tree input give the same message for a value of the
  // wrong kind.
  static constexpr std::string_view expected = "a formatted UUID string";
  static void write(Writer& w, const core::Uuid& v) { w.string(v.to_string()); }
  static void read(TextReader& r, core::Uuid& v) { v = parse(r.read_string(expected)); }
  static void read(const Value& value, core::Uuid& v) {
    if (!value.is_string()) throw ReadError{invalid_type(found_text(value), expected)};
    // Borrows the string inside the tree instead of copying it, since it is needed only while
    // parsing.
    v = parse(value.get_ref<const std::string&>());
  }
  static Value to_value(const core::Uuid& v) { return Value(v.to_string()); }

 private:
  static core::Uuid parse(std::string_view text) {
    auto parsed = core::Uuid::parse(text);
    // Thrown directly rather than through the reader, because this helper also serves the tree
    // form. For text input, read_from_bytes still adds the position.
    if (!parsed) throw ReadError{"UUID parsing failed: " + parsed.error()};
    return *parsed;
  }
};

// A member holding any JSON value.
template <>
struct Codec<Value> {
  static void write(Writer& w, const Value& v) { w.value(v); }
  static void read(TextReader& r, Value& v) { v = r.read_value(); }
  static void read(const Value& value, Value& v) { v = value; }
  static Value to_value(const Value& v) { return v; }
};

// Absent and null are one state here: an empty optional is written as null, and null reads back as
// empty. A member of type optional<Value> therefore never holds a JSON null after reading, only an
// absent value.
template <class T>
struct Codec<std::optional<T>> {
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
  static void read(TextReader& r, std::optional<T>& v) {
    if (r.take_null()) {
      v.reset();
      return;
    }
    // Creates a fresh inner object for the codec to fill; whatever the optional held before is
    // dropped, so nothing old shows through.
    v.emplace();
    Codec<T>::read(r, *v);
  }
  static void read(const Value& value, std::optional<T>& v) {
    if (value.is_null()) {
      v.reset();
      return;
    }
    v.emplace();
    Codec<T>::read(value, *v);
  }
  static Value to_value(const std::optional<T>& v) { return v ? Codec<T>::to_value(*v) : Value(nullptr); }
};

// Lists, each element by its own codec (a Codec override for the elements may be given).
template <class T, class ElementCodec = Codec<T>>
struct ListCodec {
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& element : v) {
      w.element();
      ElementCodec::write(w, element);
    }
    w.end_array();
  }
  static void read(TextReader& r, std::vector<T>& v) {
    // The found text is taken from the reader before failing, so the message can name what stood
    // in place of the list.
    if (r.peek() != '[') r.fail(invalid_type(r.take_found(), "a sequence"));
    r.advance();
    r.enter();
    v.clear();
    // Each element is added empty and then read in place. The element's codec must take exactly
    // one value, since read_elements next looks for a comma or the closing bracket, which it takes
    // itself.
    r.read_elements([&] { ElementCodec::read(r, v.emplace_back()); });
    // Pairs with enter() on the normal path only. An exception skips it, which leaves the level
    // count too high, so a reader is not to be used further after a failure.
    r.leave();
  }
  static void read(const Value& value, std::vector<T>& v) {
    if (!value.is_array()) throw ReadError{invalid_type(found_text(value), "a sequence")};
    v.clear();
    v.reserve(value.size());
    for (const auto& element : value) ElementCodec::read(element, v.emplace_back());
  }
  static Value to_value(const std::vector<T>& v) {
    // Starting from an array rather than a default Value makes an empty list come out as [] and
    // not null.
    Value array = Value::array();
    for (const auto& element : v) array.push_back(ElementCodec::to_value(element));
    return array;
  }
};

template <class T>
struct Codec<std::vector<T>> : ListCodec<T> {};

// ---- enumerations -------------------------------------------------------------------
// An enumeration without data declares its names, in declared order, with a
// function found by argument-dependent lookup:
//   constexpr std::array<std::string_view, 3> enum_names(SyncState) { return {...}; }
// The enumerators must be 0, 1, 2... in that order.

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  enum_names(E{});
};

// Uses the enumerator's number as an index without a range check, so the value must be one of the
// declared enumerators. The text behind the returned view must outlive the call, as string
// literals do.
template <NamedEnum E>
std::string_view enum_name(E value) {
  return enum_names(E{})[static_cast<std::size_t>(value)];
}

// The position of the matching name becomes the enumerator, so reordering the names without the
// enumerators would change what stored text means. The comparison is exact, including case.
template <NamedEnum E>
std::optional<E> enum_from_name(std::string_view name) {
  const auto names = enum_names(E{});
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

template <NamedEnum E>
struct Codec<E> {
  static void write(Writer& w, E v) { w.string(enum_name(v)); }

  // Takes either "name" or {"name": null}; writing produces only the plain string. The object form
  // is parsed by hand because exactly one member with a null value is allowed.
  static void read(TextReader& r, E& v) {
    const char c = r.peek();
    if (c == '"') {
      v = lookup(r.read_string("variant identifier"));
      return;
    }
    // Numbers, lists and other values get this syntax message, not the type message that the tree
    // reader below gives for the same input.
    if (c != '{') r.fail(c == 0 ? "EOF while parsing a value" : "expected value");
    // The one-member object form: {"name": null}.
    r.advance();
    r.enter();
    // An empty object has no name to look up and gets "expected value"; anything else that is not
    // a quote is reported as a bad key.
    if (r.peek() != '"') r.fail(r.peek() == '}' ? "expected value" : "key must be a string");
    v = lookup(r.read_string("variant identifier"));
    if (r.peek() != ':') r.fail(r.peek() == 0 ? "EOF while parsing an object" : "expected `:`");
    r.advance();
    if (!r.take_null()) r.fail(invalid_type(r.take_found(), "unit"));
    // A comma here means a second member, which is refused as well.
    if (r.peek() != '}') r.fail("expected value");
    r.advance();
    r.leave();
  }

  static void read(const Value& value, E& v) {
    if (value.is_string()) {
      v = lookup(value.get_ref<const std::string&>());
      return;
    }
    if (!value.is_object()) throw ReadError{invalid_type(found_text(value), "string or map")};
    // Refuses both {} and an object with two members, since neither names a single enumerator.
    if (value.size() != 1) throw ReadError{invalid_value("map", "map with a single key")};
    const auto member = value.items().begin();
    v = lookup(member.key());
    if (!member.value().is_null()) throw ReadError{invalid_type(found_text(member.value()), "unit")};
  }

  static Value to_value(E v) { return Value(std::string(enum_name(v))); }

 private:
  static E lookup(std::string_view name) {
    if (auto found = enum_from_name<E>(name)) return *found;
    // Held in a local so that begin() and end() below belong to the same array. The views are used
    // only to build the message, which lists every accepted name.
    const auto names = enum_names(E{});
    throw ReadError{unknown_variant(name, std::vector<std::string_view>(names.begin(), names.end()))};
  }
};

// ---- records ------------------------------------------------------------------------

template <class T>
struct is_optional : std::false_type {};
// Lets Field tell optional members from others at compile time.
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Describes one member: its name in JSON, where it sits in the record, its codec and what to do
// when it is missing. The modifiers below return changed copies, so they can be chained inside a
// declaration.
template <class Rec, class M, class C>
struct Field {
  using Member = M;
  using MemberCodec = C;

  // Only a view, so the text must live as long as the record declaration; string literals do.
  std::string_view name;
  M Rec::*member;
  std::optional<M> fallback;  // taken when the member is left out, in either form
  bool may_end_array = false;

  // Left out in either form, the member takes its empty value.
  Field or_default() const { return or_value(M{}); }
  // Example: with members a and b, where b has or_value(3), both {"a": 1} and [1] give b = 3. An
  // explicit null is not a missing member, so it goes to the codec instead of the fallback.
  Field or_value(M value) const {
    Field f = *this;
    f.fallback = std::move(value);
    f.may_end_array = true;
    return f;
  }
  // An optional member that may be left off the end of the array form.
  Field trailing() const {
    static_assert(is_optional<M>::value, "only optional members may be left off the array");
    Field f = *this;
    f.may_end_array = true;
    return f;
  }

  // Gives the member its value when it was left out; false when it must stand.
  bool settle(Rec& rec, bool array_form) const {
    // Being optional is not enough in the array form: without trailing() or a fallback, a short
    // array is an error even for an optional member.
    if (array_form && !may_end_array) return false;
    // Comes before the optional case, so an optional member with a fallback takes that value
    // rather than becoming absent.
    if (fallback) {
      rec.*member = *fallback;
      return true;
    }
    if constexpr (is_optional<M>::value) {
      (rec.*member).reset();
      return true;
    }
    // An initializer in the record's class, such as start_ms = 0, does not count as a fallback;
    // the member is still required.
    return false;
  }
};

// The codec comes first among the template parameters so that it can be given alone, as in
// field<UsizeCodec>(...), while the record and member types are deduced. With none given, the
// member's type decides.
template <class ExplicitCodec = void, class Rec, class M>
auto field(std::string_view name, M Rec::*member) {
  using C = std::conditional_t<std::is_void_v<ExplicitCodec>, Codec<M>, ExplicitCodec>;
  return Field<Rec, M, C>{name, member, std::nullopt, false};
}

template <class Rec, class... Fields>
struct RecordSpec {
  // The readers mark the members they have met in one 64-bit mask, one bit for each field.
  static_assert(sizeof...(Fields) <= 64);
  std::string name;
  std::string expected;     // "struct Name"
  std::string length_text;  // "struct Name with N elements"
  std::tuple<Fields...> fields;
  bool refuses_unknown = false;

  std::vector<std::string_view> names() const {
    return std::apply([](const auto&... f) { return std::vector<std::string_view>{f.name...}; }, fields);
  }
};

// Only the record type is named by the caller. For a Chapter with two fields the texts become
// "struct Chapter" and "struct Chapter with 2 elements"; they are built once here and reused in
// messages.
template <class Rec, class... Fields>
RecordSpec<Rec, Fields...> record(std::string_view name, Fields... fields) {
  const std::string count = std::to_string(sizeof...(Fields));
  return {std::string(name), "struct " + std::string(name),
          "struct " + std::string(name) + " with " + count + (sizeof...(Fields) == 1 ? " element" : " elements"),
          std::tuple<Fields...>(std::move(fields)...), false};
}

// For the few records that refuse members they do not know.
template <class Rec, class... Fields>
RecordSpec<Rec, Fields...> strict_record(std::string_view name, Fields... fields) {
  // Differs from record() in the flag alone, so fallbacks and the array form work the same way.
  auto spec = record<Rec>(name, std::move(fields)...);
  spec.refuses_unknown = true;
  return spec;
}

template <class T>
concept Declared = requires {
  T::record();
};

namespace detail {

// Passes each index as its own type, so f must be generic and is compiled separately for each
// field. The comma fold runs strictly left to right, which keeps written members and array
// elements in declared order.
template <class Tuple, class F, std::size_t... I>
void for_each_indexed(const Tuple& t, F&& f, std::index_sequence<I...>) {
  (f(std::integral_constant<std::size_t, I>{}, std::get<I>(t)), ...);
}

template <class Tuple, class F>
void for_each_field(const Tuple& t, F&& f) {
  for_each_indexed(t, f, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Calls f(index, field) for the field named `name`; false when there is none.
template <class Tuple, class F, std::size_t... I>
bool visit_named(const Tuple& t, std::string_view name, F&& f, std::index_sequence<I...>) {
  // The fold stops at the first match. The trailing true makes a visited field count as found
  // whatever f returns, so false means that f was not called.
  return ((std::get<I>(t).name == name && (f(std::integral_constant<std::size_t, I>{}, std::get<I>(t)), true)) || ...);
}

template <class Tuple, class F>
bool visit_named(const Tuple& t, std::string_view name, F&& f) {
  return visit_named(t, name, f, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

}  // namespace detail

template <Declared Rec>
struct Codec<Rec> {
  static void write(Writer& w, const Rec& rec) {
    w.begin_object();
    // Every declared member is written, with absent optionals as null, so the output always shows
    // the full set of names.
    detail::for_each_field(Rec::record().fields, [&](auto, const auto& f) {
      using F = std::decay_t<decltype(f)>;
      w.key(f.name);
      // Looks at the member's own type, so a float, an optional double or a double inside a list
      // becomes null without a log entry. Writing goes on after the log.
      if constexpr (std::is_same_v<typename F::Member, double>) {
        // Only optional floats may be absent; a required one should always be finite.
        if (!std::isfinite(rec.*f.member))
          core::log_warn("quesk_desktop::records", "writing a float that is not finite as null",
                         {{"member", std::string(f.name)}});
      }
      F::MemberCodec::write(w, rec.*f.member);
    });
    w.end_object();
  }

  // The tree sorts its members by name, so declared order survives only in text written directly
  // from the record.
  static Value to_value(const Rec& rec) {
    Value object = Value::object();
    detail::for_each_field(Rec::record().fields, [&](auto, const auto& f) {
      using F = std::decay_t<decltype(f)>;
      object[std::string(f.name)] = F::MemberCodec::to_value(rec.*f.member);
    });
    return object;
  }

  static void read(TextReader& r, Rec& rec) {
    const auto& spec = Rec::record();
    const char c = r.peek();
    if (c == '{') {
      r.advance();
      r.enter();
      // The body functions take the closing bracket themselves, so leave() runs with the reader
      // just past it.
      read_object(r, rec, spec);
      r.leave();
    } else if (c == '[') {
      r.advance();
      r.enter();
      read_array(r, rec, spec);
      r.leave();
    } else {
      r.fail(invalid_type(r.take_found(), spec.expected));
    }
  }

  static void read(const Value& value, Rec& rec) {
    const auto& spec = Rec::record();
    if (value.is_object()) {
      std::uint64_t seen = 0;
      // An object value is visited in name order.
      for (const auto& [name, member] : value.items()) {
        const bool known = detail::visit_named(spec.fields, name, [&](auto index, const auto& f) {
          using F = std::decay_t<decltype(f)>;
          // There is no check for repeats as in the text form, because an object in the tree
          // cannot hold the same name twice.
          seen |= std::uint64_t{1} << index;
          F::MemberCodec::read(member, rec.*f.member);
        });
        if (!known && spec.refuses_unknown) throw ReadError{unknown_field(name, spec.names())};
      }
      // Runs after the whole object has been visited, so a member that is present but wrong is
      // reported before one that is missing.
      settle_missing(rec, spec, seen, [](std::string message) { throw ReadError{std::move(message)}; });
    } else if (value.is_array()) {
      const std::size_t length = value.size();
      detail::for_each_field(spec.fields, [&](auto index, const auto& f) {
        using F = std::decay_t<decltype(f)>;
        // Example: with three members of which only the last is trailing(), [1, 2] leaves index 2
        // to settle() and succeeds, while [1] fails at index 1 with an invalid length of 1.
        if (index < length) {
          F::MemberCodec::read(value[index], rec.*f.member);
        } else if (!f.settle(rec, true)) {
          throw ReadError{invalid_length(index, spec.length_text)};
        }
      });
      constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(spec.fields)>>;
      // Surplus elements are refused, not ignored like unknown names in an object. The check comes
      // last, so a bad element among the declared ones is reported first.
      if (length > count) throw ReadError{invalid_length(length, "fewer elements in array")};
    } else {
      throw ReadError{invalid_type(found_text(value), spec.expected)};
    }
  }

 private:
  // Goes through the fields in declared order and gives those without a bit in seen their fallback
  // or absent state. The fail callable must throw, as both callers' do; otherwise the record would
  // pass with a required member unset.
  template <class Spec, class Fail>
  static void settle_missing(Rec& rec, const Spec& spec, std::uint64_t seen, Fail&& fail) {
    detail::for_each_field(spec.fields, [&](auto index, const auto& f) {
      // Leaves only the lambda, so the walk goes on with the next field.
      if (seen & (std::uint64_t{1} << index)) return;
      if (!f.settle(rec, false)) fail(missing_field(f.name));
    });
  }

  template <class Spec>
  static void read_object(TextReader& r, Rec& rec, const Spec& spec) {
    std::uint64_t seen = 0;
    // The name points into a string owned by read_members, not into the reader's scratch buffer,
    // so it stays valid while the member's value is read.
    r.read_members([&](std::string_view name) {
      const bool known = detail::visit_named(spec.fields, name, [&](auto index, const auto& f) {
        using F = std::decay_t<decltype(f)>;
        const std::uint64_t bit = std::uint64_t{1} << index;
        // Tested before the codec runs, so a repeated name fails at once instead of overwriting
        // the first value.
        if (seen & bit) r.fail(duplicate_field(f.name));
        seen |= bit;
        F::MemberCodec::read(r, rec.*f.member);
      });
      if (known) return;
      if (spec.refuses_unknown) r.fail(unknown_field(name, spec.names()));
      // The value of an unknown member must still be taken, or read_members would find it where it
      // expects a comma or closing brace.
      r.skip_value();
    });
    settle_missing(rec, spec, seen, [&](std::string message) { r.fail(std::move(message)); });
  }

  template <class Spec>
  static void read_array(TextReader& r, Rec& rec, const Spec& spec) {
    bool ended = false;
    detail::for_each_field(spec.fields, [&](auto index, const auto& f) {
      using F = std::decay_t<decltype(f)>;
      // Once the end is seen the reader is not asked again; it stays at the bracket while the
      // remaining fields are settled. The first index tells next_element that no comma comes
      // before the element.
      if (!ended) ended = !r.next_element(index == 0);
      if (!ended) {
        F::MemberCodec::read(r, rec.*f.member);
      } else if (!f.settle(rec, true)) {
        r.fail(invalid_length(index, spec.length_text));
      }
    });
    if (ended) {
      // next_element reports the closing bracket without taking it, so it is taken here.
      r.advance();  // the closing bracket
    } else {
      // Every field got an element, so the end of the array has not been looked for yet.
      r.end_fixed_array();
    }
  }
};

// ---- entry points ---------------------------------------------------------------------

template <class T>
Result<std::string> write_pretty(const T& value) {
  // The writer keeps a reference to this buffer, so the buffer is declared before it. On failure
  // the partial text is discarded with it.
  std::string out;
  Writer writer(out, Style::pretty);
  try {
    Codec<T>::write(writer, value);
  } catch (const WriteError& error) {
    return Error{error.message};
  }
  return out;
}

// Appends the compact form; on failure the buffer is left as it was.
template <class T>
Status write_compact(const T& value, std::string& out) {
  // Remembers where this value starts, so text already in the buffer survives a failure: with 10
  // bytes present, a failed write cuts the buffer back to those 10.
  const std::size_t mark = out.size();
  Writer writer(out, Style::compact);
  try {
    Codec<T>::write(writer, value);
  } catch (const WriteError& error) {
    out.resize(mark);
    return Error{error.message};
  }
  return {};
}

template <class T>
Result<Value> to_json_value(const T& value) {
  try {
    // The tree form can fail like a text write, for example on a path that is not valid UTF-8.
    return Codec<T>::to_value(value);
  } catch (const WriteError& error) {
    return Error{error.message};
  }
}

// Reads one value of T from JSON text; only white space may follow it.
template <class T>
Result<T> read_from_bytes(std::string_view bytes) {
  // Stands outside the try block because the handler asks it how far reading had got. It holds
  // only a view, so the bytes must outlive the call.
  TextReader reader(bytes);
  try {
    // T must be default constructible, since codecs fill an object that already exists.
    T value{};
    Codec<T>::read(reader, value);
    // Catches leftovers after a complete value, such as a second object in the same text.
    reader.finish();
    return value;
  } catch (const ReadError& error) {
    return Error{error.message + reader.position()};
  }
}

// Strings are bytes here: the same reader, the same checks.
template <class T>
Result<T> read_from_text(std::string_view text) {
  return read_from_bytes<T>(text);
}

template <class T>
Result<T> read_from_value(const Value& value) {
  try {
    T out{};
    Codec<T>::read(value, out);
    return out;
  } catch (const ReadError& error) {
    // A tree has no lines or columns, so the message stands without a position.
    return Error{error.message};
  }
}

}  // namespace quesk::json
