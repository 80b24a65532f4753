/*
 * Answers the commands the shell handles itself, on the page's behalf. `handle` looks the name up
 * in a fixed table and runs the matching method, which reads its arguments through `argument`,
 * calls the dialogs, the opener or the folder functions, and settles the reply. An unreadable
 * argument rejects the reply before any of that work starts. Dialog answers arrive through
 * callbacks; the other commands settle the reply before `handle` returns.
 */
#include "shell/shell_commands.h"

#include <array>
#include <string_view>
#include <utility>

#include "command/args.h"
#include "core/json_record.h"

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

// The member `key` of the arguments, with the texts the page receives for a
// missing or unreadable one. A member that need not be there defaults when absent.
template <class T>
Result<T> argument(const std::string& command, const json::Value& args, const std::string& key, bool required) {
  // Captures by reference, which is sound because it is only called while `argument` runs.
  const auto failure = [&](const std::string& reason) {
    return Error{quesk::command::invalid_args_text(command, key, reason)};
  };
  // `find` is only asked of an object. Arguments that are null or a list count as having no
  // members, so a command whose members are all optional still runs.
  const auto member = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || member == args.end()) {
    if (required) return failure(quesk::command::missing_key_text(command, key));
    // For an options struct this is its defaults; for a `std::optional` it is empty, which lets
    // the caller tell an absent member from an empty text.
    return T{};
  }
  // A member that is present but unreadable fails even when it is optional: the default stands in
  // for absence, not for a wrong type.
  auto value = json::read_from_value<T>(*member);
  if (!value) return failure(value.error());
  return value;
}

// Success carries no data, so the page receives null.
void answer_status(const Reply& reply, const Status& status) {
  if (!status) return reply.reject(status.error());
  reply.resolve(json::Value(nullptr));
}

// Writing the value as JSON can itself fail; the page then gets that error as a rejection instead
// of being left without an answer.
template <class T>
void answer_value(const Reply& reply, const T& value) {
  auto written = json::to_json_value(value);
  if (!written) return reply.reject(written.error());
  reply.resolve(*written);
}

}  // namespace

// True means the name was known, not that the command succeeded: a handler that rejects its reply
// still gives true.
bool ShellCommands::handle(const std::string& name, const json::Value& args, const Reply& reply) {
  using Handler = void (ShellCommands::*)(const std::string&, const json::Value&, const Reply&);
  // The 12 must match the number of entries. A thirteenth entry would not compile, while too high
  // a number would leave entries with an empty name and a null handler.
  static constexpr std::array<std::pair<std::string_view, Handler>, 12> commands = {{
      {"plugin:dialog|open", &ShellCommands::open_dialog},
      {"plugin:dialog|save", &ShellCommands::save_dialog},
      {"plugin:dialog|message", &ShellCommands::message_dialog},
      {"plugin:opener|open_url", &ShellCommands::open_url},
      {"plugin:opener|open_path", &ShellCommands::open_path},
      {"plugin:opener|reveal_item_in_dir", &ShellCommands::reveal},
      {"plugin:dialog|list", &ShellCommands::list},
      {"plugin:dialog|check", &ShellCommands::check},
      {"plugin:app|version", &ShellCommands::version},
      {"plugin:app|facilities", &ShellCommands::facilities},
      {"plugin:window|dropped", &ShellCommands::dropped},
      {"plugin:window|set_focus", &ShellCommands::set_focus},
  }};
  for (const auto& [command, handler] : commands) {
    if (command == name) {
      (this->*handler)(name, args, reply);
      return true;
    }
  }
  return false;
}

void ShellCommands::open_dialog(const std::string& name, const json::Value& args, const Reply& reply) {
  auto options = argument<OpenDialogOptions>(name, args, "options", false);
  if (!options) return reply.reject(options.error());
  // The callback keeps its own copies of the reply and of `multiple`, because `options` is gone
  // once this method returns.
  dialogs_.open(*options, [reply, multiple = options->multiple](Result<std::vector<fs::path>> chosen) {
    if (!chosen) return reply.reject(chosen.error());
    // The page gets the shape it asked for: one chosen path is a list of one with `multiple` and
    // the bare path without it. Choosing nothing gives an empty list with it and null without.
    if (multiple) return answer_value(reply, *chosen);
    if (chosen->empty()) return reply.resolve(json::Value(nullptr));
    answer_value(reply, chosen->front());
  });
}

void ShellCommands::save_dialog(const std::string& name, const json::Value& args, const Reply& reply) {
  auto options = argument<SaveDialogOptions>(name, args, "options", false);
  if (!options) return reply.reject(options.error());
  dialogs_.save(*options, [reply](Result<std::optional<fs::path>> chosen) {
    if (!chosen) return reply.reject(chosen.error());
    answer_value(reply, *chosen);
  });
}

void ShellCommands::message_dialog(const std::string& name, const json::Value& args, const Reply& reply) {
  MessageDialogOptions options;
  // Pairs each key the page sends with the place in `options` it fills. The pointers refer to the
  // local above, so the table must not outlive it.
  const std::array<std::pair<const char*, std::optional<std::string>*>, 4> optional_members = {{
      {"title", &options.title},
      {"kind", &options.kind},
      {"okLabel", &options.ok_label},
      {"cancelLabel", &options.cancel_label},
  }};
  auto message = argument<std::string>(name, args, "message", true);
  if (!message) return reply.reject(message.error());
  options.message = std::move(*message);
  // Stops at the first unreadable member, so the reply is rejected once and no dialog opens.
  for (const auto& [key, member] : optional_members) {
    auto value = argument<std::optional<std::string>>(name, args, key, false);
    if (!value) return reply.reject(value.error());
    *member = std::move(*value);
  }
  dialogs_.message(options, [reply](Result<bool> confirmed) {
    // Tests whether the dialog worked, not what the user said: declining is a successful answer
    // and resolves to false.
    if (!confirmed) return reply.reject(confirmed.error());
    reply.resolve(json::Value(*confirmed));
  });
}

void ShellCommands::open_url(const std::string& name, const json::Value& args, const Reply& reply) {
  auto url = argument<std::string>(name, args, "url", true);
  if (!url) return reply.reject(url.error());
  answer_status(reply, opener_.open_url(*url));
}

void ShellCommands::open_path(const std::string& name, const json::Value& args, const Reply& reply) {
  auto path = argument<std::string>(name, args, "path", true);
  if (!path) return reply.reject(path.error());
  answer_status(reply, opener_.open_path(*path));
}

void ShellCommands::reveal(const std::string& name, const json::Value& args, const Reply& reply) {
  auto path = argument<std::string>(name, args, "path", true);
  if (!path) return reply.reject(path.error());
  answer_status(reply, opener_.reveal(*path));
}

void ShellCommands::version(const std::string&, const json::Value&, const Reply& reply) {
  reply.resolve(json::Value(version_));
}

void ShellCommands::list(const std::string& name, const json::Value& args, const Reply& reply) {
  // Without a path, `list_folder` receives an empty optional and settles the starting folder
  // itself.
  auto path = argument<std::optional<std::string>>(name, args, "path", false);
  if (!path) return reply.reject(path.error());
  auto options = argument<OpenDialogOptions>(name, args, "options", false);
  if (!options) return reply.reject(options.error());
  auto listing = list_folder(*path, *options);
  if (!listing) return reply.reject(listing.error());
  answer_value(reply, *listing);
}

void ShellCommands::check(const std::string& name, const json::Value& args, const Reply& reply) {
  auto paths = argument<std::vector<std::string>>(name, args, "paths", true);
  if (!paths) return reply.reject(paths.error());
  auto options = argument<OpenDialogOptions>(name, args, "options", false);
  if (!options) return reply.reject(options.error());
  // The same check that `dropped` applies, so paths typed or picked in the page and files dropped
  // on the window meet the same rules.
  auto chosen = check_chosen(*paths, *options);
  if (!chosen) return reply.reject(chosen.error());
  answer_value(reply, *chosen);
}

void ShellCommands::facilities(const std::string&, const json::Value&, const Reply& reply) {
  answer_value(reply, facilities_);
}

void ShellCommands::dropped(const std::string& name, const json::Value& args, const Reply& reply) {
  // Read before the files are taken: taking makes the window forget them, so unreadable options
  // must fail while they are still there.
  auto options = argument<OpenDialogOptions>(name, args, "options", false);
  if (!options) return reply.reject(options.error());
  std::vector<std::string> paths;
  // The function is empty by default, and calling an empty `std::function` throws. Without one the
  // list stays empty and the page is told that nothing was found.
  if (take_dropped_) {
    for (const auto& path : take_dropped_()) paths.push_back(path.string());
  }
  if (paths.empty()) return reply.reject(std::string(nothing_dropped_text));
  auto chosen = check_chosen(paths, *options);
  if (!chosen) return reply.reject(chosen.error());
  answer_value(reply, *chosen);
}

void ShellCommands::set_focus(const std::string&, const json::Value&, const Reply& reply) {
  // The order matters: the first test keeps an empty function from being called. Having no
  // function and having one that answers false end in the same rejection.
  if (!bring_to_front_ || !bring_to_front_()) return reply.reject("QueskCut shows its page in a browser, not a window of its own.");
  reply.resolve(json::Value(nullptr));
}

}  // namespace quesk::shell
