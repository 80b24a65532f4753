/*
 * Builds the page's TypeScript in one pass over the commands and events. The helpers return pieces
 * of text and, on the way, register the record types they mention in one shared json::TypeScript.
 * Its declarations are therefore asked for last, once the wrappers, member list and payloads are
 * complete, although they stand near the top of the finished text.
 */
#include "app/page_contract.h"

#include <cctype>

#include "records/job_options.h"

namespace quesk::app {

namespace {

using command::ArgKind;

std::string argument_type(const command::ArgSpec& arg, json::TypeScript& types) {
  switch (arg.kind) {
    case ArgKind::uuid:
    case ArgKind::text:
      return "string";
    case ArgKind::optional_text:
      return "string | null";
    case ArgKind::integer:
    case ArgKind::integer32:
    case ArgKind::signed_integer:
      return "number";
    case ArgKind::optional_integer:
      return "number | null";
    case ArgKind::boolean:
      return "boolean";
    case ArgKind::optional_boolean:
      return "boolean | null";
    case ArgKind::text_list:
      return "string[]";
    case ArgKind::json:
      return "unknown";
    case ArgKind::record:
      // The call gives the type's name and lets types collect its declaration. A record argument
      // without a type is written as unknown.
      return arg.type ? arg.type(types) : "unknown";
    case ArgKind::optional_record:
      return arg.type ? arg.type(types) + " | null" : "unknown";
  }
  return "unknown";
}

bool may_be_left_out(ArgKind kind) {
  return kind == ArgKind::optional_text || kind == ArgKind::optional_integer || kind == ArgKind::optional_boolean ||
         kind == ArgKind::optional_record;
}

// get_project -> getProject
std::string wrapper_name(std::string_view command) {
  std::string out;
  bool upper = false;
  for (char c : command) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // toupper is undefined for negative values, hence the cast to unsigned char. An underscore is
    // dropped even when nothing follows it, and a__b gives aB like a_b.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

// One wrapper: the arguments in declared order, each named by its key. A
// command whose answer is not declared yet lets its caller name the type.
std::string wrapper(const command::Entry& command, json::TypeScript& types) {
  std::string parameters;
  std::string object;
  // An argument that may be left out can only stand behind the ones that must be there.
  bool optional_tail = true;
  // Walked from the last argument to the first, since one required argument makes all before it
  // required too. For id (uuid), note (optional_text), count (integer), after (optional_integer),
  // only after gets "?:". count ends the tail, so note becomes "note: string | null" and the
  // caller must pass null for none.
  for (auto arg = command.args.rbegin(); arg != command.args.rend(); ++arg) {
    optional_tail = optional_tail && may_be_left_out(arg->kind);
    const std::string key(arg->key);
    parameters = key + (optional_tail ? "?: " : ": ") + argument_type(*arg, types) + (parameters.empty() ? "" : ", ") +
                 parameters;
    // Shorthand properties: the parameter's name is also the key sent, so keys must be valid
    // TypeScript names.
    object = key + (object.empty() ? "" : ", ") + object;
  }
  const std::string name = wrapper_name(command.name);
  // The call keeps the native name, not the wrapper's: ("retry_project", { id }), or just
  // ("disk_space") when there are no arguments.
  const std::string call =
      "(\"" + std::string(command.name) + "\"" + (object.empty() ? "" : ", { " + object + " }") + ")";
  if (!command.answer)
    return "export const " + name + " = <T = unknown>(" + parameters + ") => invokeCommand<T>" + call + ";\n";
  return "export const " + name + " = (" + parameters + ") => invokeCommand<" + command.answer(types) + ">" + call +
         ";\n";
}

// The members of a record in their declared order, for a page that needs the
// order itself (the run options are sent whole, member by member).
template <class Rec>
std::string member_names(json::TypeScript& types) {
  const std::string name = types.type<Rec>();
  std::string list;
  for (std::string_view member : Rec::record().names())
    list += (list.empty() ? "\"" : ", \"") + std::string(member) + "\"";
  return "// The members of " + name + " in the order the program declares them.\nexport const " + name +
         "Members = [" + list + "] as const;\n";
}

}  // namespace

std::string page_contract(const command::Surface& surface, std::span<const command::EventDeclaration> events) {
  json::TypeScript types;
  std::string wrappers;
  std::string names;
  for (const auto& command : surface.entries()) {
    wrappers += wrapper(command, types);
    names += "  \"" + std::string(command.name) + "\",\n";
  }
  const std::string members = member_names<records::JobOptions>(types);
  std::string payloads;
  for (const auto& event : events) payloads += "  \"" + std::string(event.name) + "\": " + event.payload(types) + ";\n";
  return "// Written by quesk-contract from the program's own declarations; the build keeps it current.\n"
         "import { invokeCommand } from \"./ipc\";\n\n" +
         types.declarations() +
         "\n// Every command the program answers, in its order.\nexport const COMMAND_NAMES = [\n" + names +
         "] as const;\nexport type CommandName = (typeof COMMAND_NAMES)[number];\n\n" + members + "\n" +
         "// What each event the program sends carries.\nexport interface PageEvents {\n" + payloads + "}\n\n" +
         wrappers;
}

}  // namespace quesk::app
