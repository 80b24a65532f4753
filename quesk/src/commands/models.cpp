// `models list` and `models pull`: the application downloads the models, never the engine.

#include <algorithm>
#include <array>

#include "commands/commands.h"
#include "pipeline/analysis.h"
#include "pipeline/model_report.h"
#include "runtime/answer.h"
#include "runtime/models.h"

namespace quesk::commands {

using namespace runtime;

namespace {

// Answers the two forms of the models command and prints the result as JSON. models() looks at the
// first word and hands the whole argument list to list() or pull(), together with the environment
// taken from the process. Both describe a model through model_entry(), so one pulled model has the
// same members as an entry of the list. The size shown for a model comes from walking its folder,
// or from the single file it consists of.
std::uint64_t bytes_on_disk(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return std::filesystem::file_size(path, error);
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
    if (entry.is_regular_file(error)) total += entry.file_size(error);
  return total;
}

}  // namespace

json::Value model_entry(const Model& model) {
  const bool present = model.present();
  // The application reads the members in this order; the rest it skips.
  json::Value entry = json::Value::object();
  entry["name"] = model.name;
  entry["present"] = present;
  entry["english_only"] = model.english_only;
  // A model that is present shows its measured size; one that is absent has nothing to measure, so
  // its expected size stands in.
  entry["approximate_size"] = size_text(present ? bytes_on_disk(model.path) : model.expected_bytes);
  entry["path"] = model.path.string();
  entry["role"] = model.role;
  entry["in_use"] = model.in_use;
  entry["loads"] = model.loads;
  entry["why"] = model.why;
  entry["fault"] = model.fault;
  return entry;
}

namespace {

int list(std::span<const std::string> args, const Environment& env) {
  constexpr std::array<std::string_view, 1> positionals{"list"};
  parse_with_format_option("models list", args, positionals);
  json::Value answer = json::Value::array();
  pipeline::set_up_picture_library();
  for (const auto& model : pipeline::assess_models(env)) answer.push_back(model_entry(model));
  print_answer(answer);
  return 0;
}

int pull(std::span<const std::string> args, const Environment& env) {
  constexpr std::array<std::string_view, 2> positionals{"pull", "the name of the model to fetch"};
  const auto parsed = parse_with_format_option("models pull", args, positionals);
  // Position 0 holds the word "pull" itself, so the model's name is at position 1.
  const std::string& name = parsed.positional(1);
  const auto table = model_table(env);
  const auto model = std::find_if(table.begin(), table.end(), [&](const Model& m) { return m.name == name; });
  if (model == table.end()) {
    std::string names;
    // The separator goes in front of every name but the first: "a" and "b" give "a, b".
    for (const auto& m : table) names += (names.empty() ? "" : ", ") + m.name;
    fail("There is no model called " + in_quotes(name) + "; the models are " + names + ".");
  }
  // Nothing is fetched here: a present model is described, an absent one ends in this message.
  // Reading model at all relies on fail() above not returning, since it would be the end iterator.
  if (!model->present())
    fail("The engine downloads no models: install " + model->path.filename().string() +
         " with Install components on the setup screen of QueskCut.");
  print_answer(model_entry(*model));
  return 0;
}

}  // namespace

int models(std::span<const std::string> args) {
  // Help for the command as a whole is considered only when neither form is named; arguments after
  // list or pull are left to that form's own parsing.
  if (args.empty() || (args[0] != "list" && args[0] != "pull")) {
    constexpr std::array<std::string_view, 2> forms{"list or pull", "the model's name, for pull"};
    answer_help_if_asked("models", args, forms, std::array{format_option});
  }
  const auto env = Environment::from_process();
  if (!args.empty() && args[0] == "list") return list(args, env);
  if (!args.empty() && args[0] == "pull") return pull(args, env);
  fail("quesk models needs list or pull.");
}

}  // namespace quesk::commands
