#pragma once
// The page's TypeScript form of the JSON types: records declared with
// `json::record` become interfaces under their record names, named
// enumerations string unions, so that the page reads exactly what is written.
//
// A named enumeration declares its page name next to its names:
//   constexpr std::string_view enum_type_name(JobState) { return "JobState"; }
// one without a page name is written as its union where it is used.
// A member with a codec of its own is described by its member type unless
// the codec says otherwise with `static std::string type_script(TypeScript&)`.

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json_record.h"
#include "core/uuid.h"

namespace quesk::json {

class TypeScript;

template <class T, class = void>
struct TypeScriptOf;

template <class E>
concept PageNamedEnum = NamedEnum<E> && requires {
  enum_type_name(E{});
};

// The declarations gathered while types are described, each once under its name.
class TypeScript {
 public:
  // The TypeScript expression for T; named records and enumerations are
  // declared on the way.
  template <class T>
  std::string type() {
    return TypeScriptOf<T>::expression(*this);
  }

  // True the first time `owner` (one address per C++ type) asks for `name`;
  // another owner asking for a taken name means two types claim one page name.
  bool begin(const std::string& name, const void* owner) {
    auto [at, added] = owners_.try_emplace(name, owner);
    if (!added && at->second != owner) throw std::logic_error("two types are declared for the page as " + name);
    return added;
  }
  void declare(const std::string& name, std::string text) { declarations_[name] = std::move(text); }

  // Every declaration, in name order.
  std::string declarations() const {
    std::string out;
    for (const auto& [name, text] : declarations_) out += text + "\n";
    return out;
  }

 private:
  std::map<std::string, const void*> owners_;
  std::map<std::string, std::string> declarations_;
};

namespace detail {

inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

inline bool is_union(const std::string& expression) { return expression.find(" | ") != std::string::npos; }

template <class Codec, class Member, class = void>
struct CodecTypeScript {
  static std::string expression(TypeScript& ts) { return ts.type<Member>(); }
};
template <class Codec, class Member>
struct CodecTypeScript<Codec, Member, std::void_t<decltype(Codec::type_script(std::declval<TypeScript&>()))>> {
  static std::string expression(TypeScript& ts) { return Codec::type_script(ts); }
};

}  // namespace detail

#define QUESK_TYPE_SCRIPT_AS(Type, Text)                        \
  template <>                                                   \
  struct TypeScriptOf<Type> {                                   \
    static std::string expression(TypeScript&) { return Text; } \
  }

QUESK_TYPE_SCRIPT_AS(bool, "boolean");
QUESK_TYPE_SCRIPT_AS(std::uint8_t, "number");
QUESK_TYPE_SCRIPT_AS(std::uint32_t, "number");
QUESK_TYPE_SCRIPT_AS(std::uint64_t, "number");
QUESK_TYPE_SCRIPT_AS(std::int64_t, "number");
QUESK_TYPE_SCRIPT_AS(double, "number");
QUESK_TYPE_SCRIPT_AS(float, "number");
QUESK_TYPE_SCRIPT_AS(std::string, "string");
QUESK_TYPE_SCRIPT_AS(std::filesystem::path, "string");
QUESK_TYPE_SCRIPT_AS(core::Uuid, "string");
QUESK_TYPE_SCRIPT_AS(Value, "unknown");

#undef QUESK_TYPE_SCRIPT_AS

template <class T>
struct TypeScriptOf<std::optional<T>> {
  static std::string expression(TypeScript& ts) { return ts.type<T>() + " | null"; }
};

template <class T>
struct TypeScriptOf<std::vector<T>> {
  static std::string expression(TypeScript& ts) {
    const std::string element = ts.type<T>();
    return detail::is_union(element) ? "(" + element + ")[]" : element + "[]";
  }
};

template <NamedEnum E>
struct TypeScriptOf<E> {
  static std::string names_union() {
    std::string out;
    for (std::string_view name : enum_names(E{})) out += (out.empty() ? "" : " | ") + detail::quoted(name);
    return out;
  }
  static std::string expression(TypeScript& ts) {
    if constexpr (PageNamedEnum<E>) {
      const std::string name(enum_type_name(E{}));
      static const char owner = 0;
      if (!ts.begin(name, &owner)) return name;
      std::string list;
      for (std::string_view each : enum_names(E{})) list += (list.empty() ? "" : ", ") + detail::quoted(each);
      ts.declare(name, "export const " + name + "Names = [" + list + "] as const;\nexport type " + name +
                           " = (typeof " + name + "Names)[number];");
      return name;
    } else {
      return names_union();
    }
  }
};

template <Declared Rec>
struct TypeScriptOf<Rec> {
  static std::string expression(TypeScript& ts) {
    const auto& spec = Rec::record();
    if (!ts.begin(spec.name, &spec)) return spec.name;
    std::string body = "export interface " + spec.name + " {\n";
    detail::for_each_field(spec.fields, [&](auto, const auto& f) {
      using F = std::decay_t<decltype(f)>;
      // Every member is written; an optional one, written as null, is one the page may also leave out.
      const bool may_be_left_out = is_optional<typename F::Member>::value;
      body += "  " + std::string(f.name) + (may_be_left_out ? "?: " : ": ") +
              detail::CodecTypeScript<typename F::MemberCodec, typename F::Member>::expression(ts) + ";\n";
    });
    ts.declare(spec.name, body + "}");
    return spec.name;
  }
};

}  // namespace quesk::json
